/*
 * Turns pointer events into a call of the bound handler and shows the button's state by colour,
 * scale and an overlay. Start stores the image's colour, from which later tints are computed;
 * pressing and releasing both go through ApplyScale. Draw adds the glow and the ring from flags
 * that are set from outside.
 */
#include "platform/ui/button.h"

#include "platform/core/engine.h"
#include "platform/ui/input.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/ui/image.h"

namespace tessoro::platform {

void Button::Bind(Fields& f) {
  handler_ = f.HandlerAt("onClick");
  interactable_ = f.BoolOr("interactable", true);
}

void Button::Start() {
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
  // Before Start there is no rest colour to tint from. SetInteractable then only records the flag,
  // and Start applies it.
  if (!haveRest_) return;
  if (auto* img = object().GetComponent<Image>()) {
    // Scales the stored colour, not the current one, so repeated calls do not darken it further: a
    // red of 0.8 becomes 0.44 when dimmed and 0.8 again after. Alpha stays.
    const float k = interactable_ ? 1.f : 0.55f;
    img->color = {restColor_.r * k, restColor_.g * k, restColor_.b * k, restColor_.a};
  }
}

void Button::ApplyScale() {
  const Vec3 now = object().localScale();
  // With a rest of 1, a press shows 0.94 and the release returns to 1. If something else sets 1.2
  // in between, the release takes 1.2 as the new rest.
  if (!scaled_ || !(now == shownScale_)) restScale_ = now;
  const float k = held_ ? kHeldScale : 1.f;
  shownScale_ = restScale_ * k;
  scaled_ = true;
  object().SetLocalScale(shownScale_);
}

void Button::OnPointerDown() {
  if (!interactable_) return;
  held_ = true;
  ApplyScale();
}

void Button::OnPointerUp() {
  // Tests held_, not interactable_, so a button disabled during a press still grows back.
  if (!held_) return;
  held_ = false;
  ApplyScale();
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

void Button::Draw(Renderer& r, const Affine& toScreen) {
  if (!object().isUI()) return;
  const Affine m = toScreen * object().WorldMatrix();
  const Rect l = object().LocalRect();
  auto around = [&](float pad) { return Rect{l.x - pad, l.y - pad, l.w + 2 * pad, l.h + 2 * pad}; };
  auto sprite = [&](const std::string& name) { return name.empty() ? nullptr : engine().resources().GetSprite(name); };
  if (Sprite* glow = hovered_ ? sprite(engine().config().hoverGlowSprite) : nullptr)
    r.DrawSliced(*glow, m, around(9), {1, 1, 1, 1}, glow->ppu / 100.f);
  if (!focused_) return;
  // The ring sits just outside the button, so it hides none of its face.
  const Rect ring = around(7);
  if (Sprite* s = sprite(engine().config().focusRingSprite)) {
    r.DrawSliced(*s, m, ring, {1, 1, 1, 1}, s->ppu / 100.f);
    return;
  }
  // Without its picture, a plain frame of a light line on a dark one.
  constexpr float kLine = 3;
  for (const auto& [inset, c] : {std::pair{0.f, Color{0.14f, 0.05f, 0.27f, 1}}, std::pair{1.5f, Color{1, 0.88f, 0.4f, 1}}}) {
    const Rect f{ring.x + inset, ring.y + inset, ring.w - 2 * inset, ring.h - 2 * inset};
    // The dark line is 3 thick; the light one starts 1.5 further in and is 1.5 thick, which leaves
    // dark outside and light inside.
    const float t = kLine - inset;
    r.DrawRect(m, {f.x, f.y, f.w, t}, c);
    r.DrawRect(m, {f.x, f.yMax() - t, f.w, t}, c);
    r.DrawRect(m, {f.x, f.y, t, f.h}, c);
    r.DrawRect(m, {f.xMax() - t, f.y, t, f.h}, c);
  }
}

}  // namespace tessoro::platform
