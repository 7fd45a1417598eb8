// A UI image: a sprite stretched over the element's rectangle, nine-sliced
// when the sprite has borders, or filled from the left by fillAmount.
#pragma once

#include "platform/core/object.h"
#include "platform/render/drawable.h"

namespace tessoro::platform {

struct Sprite;

class Image : public Component, public Drawable {
 public:
  enum class Type { Simple, Sliced, Filled };
  Sprite* sprite = nullptr;
  Color color{};
  Type type = Type::Simple;
  float fillAmount = 1;
  bool preserveAspect = false;
  bool raycastTarget = true;  // catches the pointer even without a handler

  void Bind(Fields& f) override;
  void Draw(Renderer& r, const Affine& toScreen) override;
  // Without a sprite the image is a plain tinted rectangle (dim overlays).
  bool drawsSomething() const override { return color.a > 0; }
  // Sets the rectangle's size to the sprite's own size in design pixels.
  void SetNativeSize();
};

}  // namespace tessoro::platform
