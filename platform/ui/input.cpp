#include "platform/ui/input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/collider.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"

namespace tessoro::platform {

namespace {

bool TakesRaycastUI(const Object& o) {
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (c->PointerMask() != 0) return true;
    if (auto* img = dynamic_cast<Image*>(c.get()); img && img->raycastTarget) return true;
  }
  return false;
}

bool InsideUI(const Object& o, Vec2 screen) {
  const Vec2 local = o.WorldMatrix().Inverse().Apply(screen);
  return o.LocalRect().Contains(local);
}

// Topmost UI element under the point: later siblings and children draw over.
Object* HitUI(Object& o, Vec2 screen) {
  if (!o.activeSelf() || o.destroyed()) return nullptr;
  const auto& kids = o.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Object* hit = HitUI(**it, screen)) return hit;
  if (o.isUI() && TakesRaycastUI(o) && InsideUI(o, screen)) return &o;
  return nullptr;
}

void CollectColliders(Object& o, std::vector<BoxCollider*>& out) {
  if (!o.activeSelf() || o.destroyed()) return;
  // An object whose picture is switched off is not there for the pointer.
  auto* sprite = o.GetComponent<SpriteRenderer>();
  if (auto* c = o.GetComponent<BoxCollider>(); c && c->enabled() && (!sprite || sprite->enabled())) out.push_back(c);
  for (auto& ch : o.children()) CollectColliders(*ch, out);
}

Component* HandlerFor(Object* hit, int wants) {
  for (Object* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->enabled() && (c->PointerMask() & wants)) return c.get();
  return nullptr;
}

Object* HitObject(Scene& scene, Engine& engine, Vec2 screen) {
  const auto& tops = scene.root().children();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if ((*it)->GetComponent<Canvas>())
      if (Object* hit = HitUI(**it, screen)) return hit;
  Camera* cam = engine.mainCamera();
  if (!cam) return nullptr;
  const Vec3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  std::vector<BoxCollider*> colliders;
  for (auto& top : tops)
    if (!top->GetComponent<Canvas>()) CollectColliders(*top, colliders);
  for (auto it = colliders.rbegin(); it != colliders.rend(); ++it)
    if ((*it)->ContainsWorld({w.x, w.y})) return &(*it)->object();
  return nullptr;
}

Ref<Component> RefOf(Component* c) {
  return c ? Ref<Component>(c->object().weak_from_this(), c) : Ref<Component>{};
}

}  // namespace

Object* Input::HitObjectAt(Scene& scene, Engine& engine, Vec2 screen) const { return HitObject(scene, engine, screen); }

Component* Input::HitTest(Scene& scene, Engine& engine, Vec2 screen, int wants) const {
  return HandlerFor(HitObject(scene, engine, screen), wants);
}

namespace {

bool OnScreen(const Engine& engine, Vec2 p) {
  const Vec2 s = engine.screenSize();
  return p.x >= 0 && p.y >= 0 && p.x <= s.x && p.y <= s.y;
}

}  // namespace

bool Input::OfferHover(Scene& scene, Engine& engine, Vec2 screen) {
  if (buttonRectsStale_) {
    buttonRects_ = ButtonFocus::Rects(scene);
    buttonRectsStale_ = false;
  }
  const bool nearButton = std::any_of(buttonRects_.begin(), buttonRects_.end(),
                                      [&](const Rect& r) { return r.Contains(screen); });
  Button* under = nearButton && OnScreen(engine, screen) ? ButtonFocus::At(scene, engine, screen) : nullptr;
  const Component* now = hoverQueued_ ? hoverQueuedFor_.get() : focus_.hovered();
  if (under == now) {
    // Nothing to draw, but the place is kept for when the screen changes.
    if (!hoverQueued_) hoverAt_ = OnScreen(engine, screen) ? std::optional<Vec2>(screen) : std::nullopt;
    return false;
  }
  queue_.push_back({PointerEvent::Type::Hover, screen});
  hoverQueued_ = true;
  hoverQueuedFor_ = RefOf(under);
  return true;
}

bool Input::OfferHoverAlong(Scene& scene, Engine& engine, const std::vector<Vec2>& way, bool* passed) {
  *passed = false;
  if (way.empty()) return false;
  if (buttonRectsStale_) {
    buttonRects_ = ButtonFocus::Rects(scene);
    buttonRectsStale_ = false;
  }
  auto rectAt = [&](Vec2 p) {
    const auto it = std::find_if(buttonRects_.begin(), buttonRects_.end(), [&](const Rect& r) { return r.Contains(p); });
    return it - buttonRects_.begin();
  };
  auto at = [&](Vec2 p) { return OnScreen(engine, p) ? ButtonFocus::At(scene, engine, p) : nullptr; };
  const Vec2 end = way.back();
  const auto none = static_cast<std::ptrdiff_t>(buttonRects_.size()), endRect = rectAt(end);
  const Component* lit = hoverQueued_ ? hoverQueuedFor_.get() : focus_.hovered();
  // Hit tests only where the way is on a button's bounds and off the end's.
  for (auto p = way.rbegin() + 1; p != way.rend(); ++p) {
    const auto r = rectAt(*p);
    if (r == none || r == endRect) continue;
    Button* b = at(*p);
    if (b && b != lit && b != at(end)) {
      *passed = true;
      return OfferHover(scene, engine, *p);
    }
  }
  return OfferHover(scene, engine, end);
}

bool Input::LeaveHover(Scene& scene, Engine& engine) {
  const Vec2 off{-1, -1};
  return OfferHover(scene, engine, off);
}

void Input::Settle(Scene& scene, Engine& engine) {
  buttonRectsStale_ = true;
  if (!focus_.focused() && !focus_.hovered() && !hoverAt_) return;
  Button* under = hoverAt_ && !pressed_ ? ButtonFocus::At(scene, engine, *hoverAt_) : focus_.hovered();
  focus_.Settle(scene, engine, under);
}

void Input::Dispatch(Scene& scene, Engine& engine) {
  keysThisFrame_ = std::exchange(keysPending_, 0u);
  auto events = std::move(queue_);
  queue_.clear();
  hoverQueued_ = false;
  hoverQueuedFor_.reset();
  for (const PointerEvent& e : events) {
    if (e.type == PointerEvent::Type::Hover) {
      // A mouse with no button held: the pointer's place for the game is
      // where it was pressed or dragged last, not where it wanders.
      if (pressed_) continue;
      hoverAt_ = OnScreen(engine, e.screen) ? std::optional<Vec2>(e.screen) : std::nullopt;
      focus_.Hover(hoverAt_ ? ButtonFocus::At(scene, engine, *hoverAt_) : nullptr);
      continue;
    }
    pointer_ = e.screen;
    ++pointerEvents_;
    switch (e.type) {
      case PointerEvent::Type::Hover: break;
      case PointerEvent::Type::Down: {
        // The pointer takes over from the keyboard.
        focus_.Focus(nullptr);
        pressed_ = true;
        mouse_ = e.mouse;
        dragging_ = false;
        pressAt_ = e.screen;
        Object* hit = HitObject(scene, engine, e.screen);
        pressTarget_ = RefOf(HandlerFor(hit, kWantsClick));
        dragTarget_ = RefOf(HandlerFor(hit, kWantsDrag));
        if (touchCount_ < 1) touchCount_ = 1;
        if (Component* c = pressTarget_.get()) c->OnPointerDown();
        break;
      }
      case PointerEvent::Type::Move: {
        if (!pressed_) break;
        if (!dragging_ && dragTarget_ &&
            std::hypot(e.screen.x - pressAt_.x, e.screen.y - pressAt_.y) >= kDragThreshold) {
          dragging_ = true;
          if (Component* c = dragTarget_.get()) c->OnBeginDrag();
        }
        if (dragging_)
          if (Component* c = dragTarget_.get()) c->OnDrag();
        break;
      }
      case PointerEvent::Type::Up: {
        if (!pressed_) break;
        if (Component* c = pressTarget_.get()) c->OnPointerUp();
        if (dragging_) {
          if (Component* drop = HitTest(scene, engine, e.screen, kWantsDrop)) drop->OnDrop();
          if (Component* c = dragTarget_.get()) c->OnEndDrag();
        } else if (Component* c = pressTarget_.get()) {
          if (HitTest(scene, engine, e.screen, kWantsClick) == c) c->OnPointerClick();
        }
        pressed_ = false;
        dragging_ = false;
        pressTarget_.reset();
        dragTarget_.reset();
        if (touchCount_ <= 1) touchCount_ = 0;
        break;
      }
    }
  }
  // The arrows and Space are the board's: the keyboard goes back to it, and
  // its Enter with it.
  if (keyDown(Key::Left) || keyDown(Key::Right) || keyDown(Key::Up) || keyDown(Key::Down) || keyDown(Key::Space))
    focus_.Focus(nullptr);
  if (keyDown(Key::Tab)) focus_.Move(scene, engine, +1);
  if (keyDown(Key::BackTab)) focus_.Move(scene, engine, -1);
  // Enter belongs to the focused button; without one it is left to the
  // components (the board places its piece with it).
  if (keyDown(Key::Enter) && focus_.PressFocused(scene, engine)) TakeKey(Key::Enter);
}

}  // namespace tessoro::platform
