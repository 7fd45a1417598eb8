/*
 * Keeps track of which button has the keyboard focus and which is under the mouse, and works out
 * which buttons can be pressed at all. CanPress is the common test: Order uses it to build the
 * reading order that Move steps through, PressFocused repeats it just before the call, and Settle
 * drops a focus that no longer passes. Focus and Hover move the flag from the old button to the
 * new one, so at most one holds each.
 */
#include "platform/ui/button_focus.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/input.h"
#include "platform/ui/button.h"

namespace tessoro::platform {

namespace {

// The button's rectangle on screen (design pixels, y up).
Rect ScreenRect(const Object& o) {
  const Affine m = o.WorldMatrix();
  const Rect l = o.LocalRect();
  const Vec2 a = m.Apply({l.x, l.y}), b = m.Apply({l.xMax(), l.yMax()});
  // Minimum and absolute value keep the size positive when a negative scale swaps the corners.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The reference is tied to the object's weak pointer, so a stored button reads as null once its
// object is gone.
Ref<Component> RefTo(Button* b) { return b ? Ref<Component>(b->object().weak_from_this(), b) : Ref<Component>{}; }

}  // namespace

bool ButtonFocus::CanPress(Scene& scene, Engine& engine, const Button& b) {
  const Object& o = b.object();
  if (!b.isActiveAndEnabled() || !b.interactable() || !o.isUI() || o.destroyed()) return false;
  const Rect r = ScreenRect(o);
  const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  const Vec2 screen = engine.screenSize();
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return false;
  // Only the topmost hit at the centre counts, so a button covered there by something else that
  // takes clicks fails, even if its edges show.
  return engine.input().HitTest(scene, engine, centre, kWantsClick) == &b;
}

Button* ButtonFocus::At(Scene& scene, Engine& engine, Vec2 screen) {
  // The hit may be another kind of component that wants clicks; the cast then gives null.
  auto* b = dynamic_cast<Button*>(engine.input().HitTest(scene, engine, screen, kWantsClick));
  return b && b->interactable() ? b : nullptr;
}

std::vector<Button*> ButtonFocus::Order(Scene& scene, Engine& engine) {
  // A copy: the input makes its list again whenever the tree changes.
  const std::vector<Button*> all = engine.input().Buttons(scene);
  struct Place {
    Button* b;
    Rect r;
  };
  std::vector<Place> shown;
  for (Button* b : all)
    if (CanPress(scene, engine, *b)) shown.push_back({b, ScreenRect(b->object())});
  auto cy = [](const Rect& r) { return r.y + r.h / 2; };
  // The y axis points up, so the larger middle comes first: top to bottom.
  std::stable_sort(shown.begin(), shown.end(), [&](const Place& a, const Place& b) { return cy(a.r) > cy(b.r); });
  // A row: buttons whose middles sit within half a button's height of the
  // row's first.
  std::vector<Button*> out;
  for (std::size_t i = 0; i < shown.size();) {
    std::size_t j = i + 1;
    // Compares with the row's first button, not the previous one, so a slowly falling line cannot
    // grow into one row. With heights of 40, middles at 300 and 290 share a row; 300 and 270 do
    // not.
    while (j < shown.size() &&
           cy(shown[i].r) - cy(shown[j].r) <= std::min(shown[i].r.h, shown[j].r.h) / 2)
      ++j;
    std::stable_sort(shown.begin() + static_cast<std::ptrdiff_t>(i), shown.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const Place& a, const Place& b) { return a.r.x < b.r.x; });
    for (std::size_t k = i; k < j; ++k) out.push_back(shown[k].b);
    i = j;
  }
  return out;
}

std::vector<Rect> ButtonFocus::Rects(Scene& scene) {
  std::vector<Rect> out;
  // Does not use CanPress, so covered and off-screen buttons are included.
  for (Button* b : scene.engine().input().Buttons(scene))
    if (b->enabled() && b->interactable() && b->object().isUI()) out.push_back(ScreenRect(b->object()));
  return out;
}

Button* ButtonFocus::Bound(Scene& scene, Engine& engine, std::string_view handler) {
  const std::vector<Button*> all = engine.input().Buttons(scene);
  for (Button* b : all)
    if (b->handlerName() == handler && CanPress(scene, engine, *b)) return b;
  return nullptr;
}

Button* ButtonFocus::focused() const { return static_cast<Button*>(focused_.get()); }
Button* ButtonFocus::hovered() const { return static_cast<Button*>(hovered_.get()); }

void ButtonFocus::Focus(Button* b) {
  if (b == focused()) return;
  if (Button* old = focused()) old->SetFocused(false);
  focused_ = RefTo(b);
  if (b) b->SetFocused(true);
}

void ButtonFocus::Hover(Button* b) {
  if (b == hovered()) return;
  if (Button* old = hovered()) old->SetHovered(false);
  hovered_ = RefTo(b);
  if (b) b->SetHovered(true);
}

void ButtonFocus::Move(Scene& scene, Engine& engine, int step) {
  const std::vector<Button*> order = Order(scene, engine);
  if (order.empty()) {
    Focus(nullptr);
    return;
  }
  const auto n = static_cast<std::ptrdiff_t>(order.size());
  const auto at = std::find(order.begin(), order.end(), focused());
  std::ptrdiff_t next;
  // With no focus in the order, a forward step enters at the first button and a backward one at
  // the last.
  if (at == order.end()) next = step > 0 ? 0 : n - 1;
  else next = ((at - order.begin() + step) % n + n) % n;
  Focus(order[static_cast<std::size_t>(next)]);
}

bool ButtonFocus::PressFocused(Scene& scene, Engine& engine) {
  Button* b = focused();
  // Invoke does not check interactable itself, so the test has to happen here.
  if (!b || !CanPress(scene, engine, *b)) return false;
  b->Invoke();
  return true;
}

void ButtonFocus::Settle(Scene& scene, Engine& engine, Button* underMouse) {
  if (Button* f = focused(); f && !CanPress(scene, engine, *f)) Focus(nullptr);
  else if (!f) focused_.reset();  // the button went with its object
  Hover(underMouse);
}

}  // namespace tessoro::platform
