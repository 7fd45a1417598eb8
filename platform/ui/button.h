// A UI button: a click calls the handler the scene binds to it. While held it
// shrinks a little; while not interactable it is dimmed and ignores clicks.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/object.h"

namespace tessoro::platform {

class Button : public Component {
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

 private:
  void ApplyTint();
  Fields::BoundHandler handler_;
  bool interactable_ = true;
  bool held_ = false;
  Vec3 restScale_{1, 1, 1};
  Color restColor_{};
  bool haveRest_ = false;
};

}  // namespace tessoro::platform
