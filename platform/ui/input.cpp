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

bool InsideUI(const Object& o, Vec2 screen) {
  const Vec2 local = o.WorldMatrix().Inverse().Apply(screen);
  return o.LocalRect().Contains(local);
}

Component* HandlerFor(Object* hit, int wants) {
  for (Object* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->enabled() && (c->PointerMask() & wants)) return c.get();
  return nullptr;
}

Ref<Component> RefOf(Component* c) {
  return c ? Ref<Component>(c->object().weak_from_this(), c) : Ref<Component>{};
}

}  // namespace

// What the pointer can reach, in the order a hit test asks: UI elements
// topmost first (later canvases, later siblings and children draw over),
// then the world's colliders in tree order. Kept while the tree is as it
// was; what may change without changing the tree (enabled pictures, the
// raycast flag, handlers' masks, transforms) is asked at each test.
struct Input::Targets {
  Scene::Stamp stamp;
  bool made = false;
  struct Ui {
    Object* object;
    std::size_t firstImage, images;
  };
  std::vector<Ui> ui;
  std::vector<Image*> images;
  struct World {
    BoxCollider* collider;
    SpriteRenderer* sprite;  // an object whose picture is switched off is not there for the pointer
  };
  std::vector<World> world;
  std::vector<Button*> buttons;  // every button of a shown object, in tree order

  void Make(Object& root) {
    ui.clear();
    images.clear();
    world.clear();
    buttons.clear();
    const auto& tops = root.children();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
      if ((*it)->GetComponent<Canvas>()) AddUi(**it);
    for (auto& top : tops)
      if (!top->GetComponent<Canvas>()) AddWorld(*top);
    AddButtons(root);
  }
  void AddUi(Object& o) {
    if (!o.activeSelf() || o.destroyed()) return;
    const auto& kids = o.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) AddUi(**it);
    if (!o.isUI() || o.components().empty()) return;
    const std::size_t first = images.size();
    for (auto& c : o.components())
      if (auto* img = dynamic_cast<Image*>(c.get())) images.push_back(img);
    ui.push_back({&o, first, images.size() - first});
  }
  void AddWorld(Object& o) {
    if (!o.activeSelf() || o.destroyed()) return;
    if (auto* c = o.GetComponent<BoxCollider>()) world.push_back({c, o.GetComponent<SpriteRenderer>()});
    for (auto& ch : o.children()) AddWorld(*ch);
  }
  void AddButtons(Object& o) {
    if (!o.activeSelf() || o.destroyed()) return;
    for (auto& c : o.components())
      if (auto* b = dynamic_cast<Button*>(c.get())) buttons.push_back(b);
    for (auto& ch : o.children()) AddButtons(*ch);
  }
  bool TakesPointer(const Ui& u) const {
    for (auto& c : u.object->components())
      if (c->enabled() && c->PointerMask() != 0) return true;
    for (std::size_t i = u.firstImage; i < u.firstImage + u.images; ++i)
      if (images[i]->enabled() && images[i]->raycastTarget) return true;
    return false;
  }
};

Input::Input() = default;
Input::~Input() = default;

const Input::Targets& Input::TargetsOf(Scene& scene) const {
  if (!targets_) targets_ = std::make_unique<Targets>();
  if (!targets_->made || targets_->stamp != scene.stamp()) {
    targets_->Make(scene.root());
    targets_->stamp = scene.stamp();
    targets_->made = true;
  }
  return *targets_;
}

const std::vector<Button*>& Input::Buttons(Scene& scene) const { return TargetsOf(scene).buttons; }

Object* Input::HitObjectAt(Scene& scene, Engine& engine, Vec2 screen) const {
  const Targets& t = TargetsOf(scene);
  for (const Targets::Ui& u : t.ui)
    if (t.TakesPointer(u) && InsideUI(*u.object, screen)) return u.object;
  Camera* cam = engine.mainCamera();
  if (!cam) return nullptr;
  const Vec3 w = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  for (auto it = t.world.rbegin(); it != t.world.rend(); ++it)
    if (it->collider->enabled() && (!it->sprite || it->sprite->enabled()) && it->collider->ContainsWorld({w.x, w.y}))
      return &it->collider->object();
  return nullptr;
}

Component* Input::HitTest(Scene& scene, Engine& engine, Vec2 screen, int wants) const {
  return HandlerFor(HitObjectAt(scene, engine, screen), wants);
}

namespace {

bool OnScreen(const Engine& engine, Vec2 p) {
  const Vec2 s = engine.screenSize();
  return p.x >= 0 && p.y >= 0 && p.x <= s.x && p.y <= s.y;
}

}  // namespace

bool Input::NearButton(Scene& scene, Vec2 screen) {
  if (buttonRectsStale_) {
    buttonRects_ = ButtonFocus::Rects(scene);
    buttonRectsStale_ = false;
  }
  return std::any_of(buttonRects_.begin(), buttonRects_.end(), [&](const Rect& r) { return r.Contains(screen); });
}

bool Input::OfferHover(Scene& scene, Engine& engine, Vec2 screen) {
  Button* under = NearButton(scene, screen) && OnScreen(engine, screen) ? ButtonFocus::At(scene, engine, screen) : nullptr;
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
  NearButton(scene, way.back());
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
  // A still mouse over no button's rectangle (the board, during a chain)
  // needs no hit test to know it lights nothing.
  Button* under = focus_.hovered();
  if (hoverAt_ && !pressed_) under = NearButton(scene, *hoverAt_) ? ButtonFocus::At(scene, engine, *hoverAt_) : nullptr;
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
        Object* hit = HitObjectAt(scene, engine, e.screen);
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
