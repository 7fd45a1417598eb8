// A UI text label drawn with the game font inside its rectangle. The picture
// of the text is rebuilt only when the text or its look changes.
#pragma once

#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/render/drawable.h"
#include "platform/render/render_backend.h"

namespace tessoro::platform {

class Text : public Component, public Drawable {
 public:
  enum class HAlign { Left, Center, Right };
  enum class VAlign { Top, Middle, Bottom };

  ~Text() override;
  void Bind(Fields& f) override;
  void Draw(Renderer& r, const Affine& toScreen) override;
  bool drawsSomething() const override { return !text_.empty() && color.a > 0; }

  const std::string& text() const { return text_; }
  void SetText(std::string t);

  // Width of the text at its size, in design pixels.
  float preferredWidth();

  float fontSize = 28;
  Color color{};
  Color outlineColor{0, 0, 0, 0.6f};
  float outline = 0;  // design pixels; 0 for none
  Vec2 shadowOffset{0, 0};
  Color shadowColor{0, 0, 0, 0.35f};
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Middle;
  bool wrap = false;
  // Shrinks the size until the text fits the rectangle's width.
  bool shrinkToFit = true;

 private:
  void Rebuild(Renderer& r, float scale);
  void Free();
  std::string text_;
  std::unique_ptr<Texture> fill_, stroke_;
  int texW_ = 0, texH_ = 0;        // output pixels
  int strokeW_ = 0, strokeH_ = 0;
  std::string builtFor_;
  float builtScale_ = 0, builtWidth_ = -1;
  int builtGeneration_ = 0;
  // The last measure, for a layout that asks every frame.
  std::string measuredFor_;
  int measuredPx_ = -1;
  int measuredW_ = 0;
};

}  // namespace tessoro::platform
