// A UI button: a click calls the handler the scene binds to it. While held it
// shrinks a little; under the mouse it glows; with the keyboard focus it
// wears a ring; while not interactable it is dimmed and ignores clicks.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/object.h"
#include "platform/render/drawable.h"

namespace tessoro::platform {

struct Sprite;

class Button : public Component, public Drawable {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);

  void Bind(Fields& f) override;
  void Start() override;
  int PointerMask() const override;
  void OnPointerDown() override;
  void OnPointerUp() override;
  void OnPointerClick() override;

  const std::string& handlerName() const { return handler_.name; }
  bool hasArg() const { return handler_.hasArg; }
  int arg() const { return handler_.arg; }
  // Calls the bound handler (what a click does).
  void Invoke();

  // Set by the engine's ButtonFocus.
  void SetFocused(bool on) { focused_ = on; }
  void SetHovered(bool on) { hovered_ = on; }
  bool focused() const { return focused_; }
  bool hovered() const { return hovered_; }

  // The hover glow and the focus ring, drawn round the button over the
  // whole UI, so that they come and go without redrawing what lies under
  // them. Neither changes its size: a button drawn once at a new size is
  // not yet smooth on the software renderer.
  void Draw(Renderer& r, const Affine& toScreen) override;
  bool drawsSomething() const override { return focused_ || hovered_; }
  bool drawnOnTop() const override { return true; }

  static constexpr float kHeldScale = 0.94f;

 private:
  void ApplyTint();
  void ApplyScale();
  Fields::BoundHandler handler_;
  bool interactable_ = true;
  bool held_ = false;
  bool hovered_ = false;
  bool focused_ = false;
  // The scale the layout (or a tween) gives the button, and the one it
  // last set itself: a scale it did not set is the new rest.
  Vec3 restScale_{1, 1, 1};
  Vec3 shownScale_{1, 1, 1};
  bool scaled_ = false;
  Color restColor_{};
  bool haveRest_ = false;
};

}  // namespace tessoro::platform
