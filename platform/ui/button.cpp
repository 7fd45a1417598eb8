#include "platform/ui/button.h"

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"

namespace tessoro::platform {

void Button::Bind(Fields& f) {
  handler_ = f.HandlerAt("onClick");
  interactable_ = f.BoolOr("interactable", true);
}

void Button::Start() {
  restScale_ = object().localScale();
  if (auto* img = object().GetComponent<Image>()) restColor_ = img->color;
  haveRest_ = true;
  ApplyTint();
}

int Button::PointerMask() const { return kWantsClick; }

void Button::SetInteractable(bool on) {
  if (on == interactable_) return;
  interactable_ = on;
  ApplyTint();
}

void Button::ApplyTint() {
  if (!haveRest_) return;
  if (auto* img = object().GetComponent<Image>()) {
    const float k = interactable_ ? 1.f : 0.55f;
    img->color = {restColor_.r * k, restColor_.g * k, restColor_.b * k, restColor_.a};
  }
}

void Button::OnPointerDown() {
  if (!interactable_) return;
  held_ = true;
  restScale_ = object().localScale();
  object().SetLocalScale(restScale_ * 0.94f);
}

void Button::OnPointerUp() {
  if (!held_) return;
  held_ = false;
  object().SetLocalScale(restScale_);
}

void Button::OnPointerClick() {
  if (interactable_) Invoke();
}

void Button::Invoke() {
  Component* target = handler_.target.get();
  if (!target) return;
  const HandlerTable* table = target->Handlers();
  if (!table) return;
  auto it = table->find(handler_.name);
  if (it == table->end()) return;
  it->second(*target, handler_.arg);
}

}  // namespace tessoro::platform
