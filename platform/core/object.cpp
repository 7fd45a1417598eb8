/*
 * Keeps the object tree and its components in step through activation, reparenting, routines and
 * transforms. A component gets Awake once, then OnEnable, and its Start is queued with the scene;
 * while the scene's lifecycleHeld() is true, SetActive, SetParent and AddComponent record the
 * change without making these calls. World transforms are not cached: each query walks the parent
 * chain, so a moved parent needs no update of its children.
 */
#include "platform/core/object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace tessoro::platform {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && !object_->destroyed() && object_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  // A component that has not had Awake, or whose object is inactive, only gets its flag changed;
  // PropagateActivation reads the flag when the object becomes active.
  const bool live = awoken_ && object_->activeInHierarchy() && !object_->destroyed();
  enabled_ = on;
  scene().Changed();
  if (!live) return;
  if (on) {
    OnEnable();
    if (!started_) scene().QueueStart(*this);
  } else {
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  if (!routine.valid() || !isActiveAndEnabled()) return 0;
  const RoutineId id = engine().TakeRoutineId();
  // The slot goes in before the first run, so the routine can already be stopped by its id while
  // it runs.
  routines_.push_back({id, std::move(routine)});
  // Run the first stretch at once, as a started routine does.
  const std::size_t index = routines_.size() - 1;
  // While this count is above zero, StopRoutine and StopAllRoutines only mark slots and erase
  // nothing.
  ++runningRoutines_;
  // Moved to a local because a nested StartRoutine may grow the vector and relocate its slots.
  Routine r = std::move(routines_[index].routine);
  r.Resume(engine().routineClock());
  --runningRoutines_;
  // The vector may have grown while the routine ran; find the slot by id.
  for (auto& slot : routines_) {
    if (slot.id == id) {
      slot.routine = std::move(r);
      break;
    }
  }
  return id;
}

void Component::StopRoutine(RoutineId id) {
  for (auto& slot : routines_)
    if (slot.id == id) slot.stopped = true;
  if (runningRoutines_ == 0)
    std::erase_if(routines_, [](const RoutineSlot& s) { return s.stopped; });
}

void Component::StopAllRoutines() {
  for (auto& slot : routines_) slot.stopped = true;
  if (runningRoutines_ == 0) routines_.clear();
}

bool Component::RoutineRunning(RoutineId id) const {
  // A slot whose routine is not valid() still counts as running unless stopped; an unknown id
  // gives false.
  for (auto& slot : routines_)
    if (slot.id == id) return !slot.stopped && !(slot.routine.valid() && slot.routine.done());
  return false;
}

// ---------------------------------------------------------------- Object

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}
Object::~Object() = default;

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void Object::SetActive(bool on) {
  if (on == active_ || destroyed_) return;
  // Under an inactive parent the subtree's effective state does not change, so only the flag is
  // kept.
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  active_ = on;
  scene_->Changed();
  // Passing isRoot as true gets past the check of active_, which is already false here when
  // switching off.
  if (parentActive && !scene_->lifecycleHeld()) PropagateActivation(on, true);
}

void Object::PropagateActivation(bool becameActive, bool isRoot) {
  // A child that is inactive itself sees no change from its parent.
  if (!isRoot && !active_) return;
  scene_->Changed();  // components wake
  // Walked by index because Awake and OnEnable may add components and reallocate the vector.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (becameActive) {
      if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
        // Awake may have switched off or destroyed this object; the remaining components and
        // children are then left alone.
        if (destroyed_ || !activeInHierarchy()) return;
      }
      if (c->enabled_) {
        c->OnEnable();
        if (!c->started_) scene_->QueueStart(*c);
      }
    } else if (c->awoken_) {
      // Routines stop with their object, whether or not the component is enabled.
      if (c->enabled_) c->OnDisable();
      c->StopAllRoutines();
    }
  }
  // Children may change while the calls run; walk a copy.
  auto kids = children_;
  // The copy keeps each child alive, and the parent check skips those moved elsewhere by the
  // calls.
  for (auto& ch : kids)
    if (ch->parent_ == this && !ch->destroyed_) ch->PropagateActivation(becameActive, false);
}

// A null parent means the scene root. With keepWorldPosition, a non-UI object keeps its world
// position and rotation, but its local scale is untouched, so its world size can change with the
// new parent's scale.
void Object::SetParent(Object* parent, bool keepWorldPosition) {
  if (!parent) parent = &scene_->root();
  if (parent == parent_ || parent == this) return;
  // The world values must be read before parent_ changes, since they are computed through the
  // parent chain.
  const Vec3 world = position();
  const float worldRot = rotation();
  const bool wasActive = activeInHierarchy();
  // Holds the object alive between leaving the old parent's list and joining the new one.
  std::shared_ptr<Object> self = shared_from_this();
  if (parent_) std::erase(parent_->children_, self);
  parent_ = parent;
  parent->children_.push_back(self);
  scene_->Changed();
  if (keepWorldPosition && !isUI()) {
    SetPosition(world);
    SetRotation(worldRot);
  }
  const bool nowActive = activeInHierarchy();
  if (wasActive != nowActive && !scene_->lifecycleHeld()) {
    // Activation follows the new parent.
    PropagateActivation(nowActive, false);
  }
}

// Empty parts are skipped, so "a//b" equals "a/b" and an empty path returns this object. The first
// live child with a matching name is taken with no backtracking: if it lacks the next part, a
// later sibling of the same name is not tried.
Object* Object::Find(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Object* next = nullptr;
    for (auto& ch : cur->children_)
      if (!ch->destroyed_ && ch->name_ == part) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Object*>(cur);
}

// An object without a parent adds nothing, so paths start below it: a child "A" holding "B" gives
// "A/B" for the latter.
std::string Object::Path() const {
  if (!parent_) return "";
  const std::string up = parent_->Path();
  return up.empty() ? name_ : up + "/" + name_;
}

// Valid only for a UI element; check isUI() first, as rect_ is null otherwise.
RectLayout& Object::rect() { return *rect_; }
const RectLayout& Object::rect() const { return *rect_; }
// Replaces any earlier layout, which leaves references taken from rect() dangling.
void Object::MakeUI(RectLayout layout) { rect_ = std::make_unique<RectLayout>(layout); }

Vec2 Object::ParentSize() const {
  if (parent_ && parent_->isUI()) return parent_->Size();
  return {0, 0};
}

Vec2 Object::Size() const {
  if (!rect_) return {0, 0};
  const Vec2 ps = ParentSize();
  // Anchors 0 and 1 in a parent 400 wide with sizeDelta -20 give 380; equal anchors give sizeDelta
  // itself.
  return (rect_->anchorMax - rect_->anchorMin) * ps + rect_->sizeDelta;
}

Rect Object::LocalRect() const {
  const Vec2 s = Size();
  return {-rect_->pivot.x * s.x, -rect_->pivot.y * s.y, s.x, s.y};
}

// With a centred pivot, a parent 400 wide starts at x -200. Both anchors at 1 put the anchor box
// at 200 with no width, and anchoredPosition -10 then gives 190.
Vec3 Object::localPosition() const {
  if (!rect_ || !parent_ || !parent_->isUI()) return position_;
  const Rect pr = parent_->LocalRect();
  const Vec2 ps{pr.w, pr.h};
  const Vec2 boxMin = Vec2{pr.x, pr.y} + rect_->anchorMin * ps;
  const Vec2 boxSize = (rect_->anchorMax - rect_->anchorMin) * ps;
  const Vec2 p = boxMin + boxSize * rect_->pivot + rect_->anchoredPosition;
  return {p.x, p.y, position_.z};
}

void Object::SetLocalPosition(Vec3 p) {
  if (!rect_ || !parent_ || !parent_->isUI()) {
    position_ = p;
    return;
  }
  // The layout adds a fixed offset to anchoredPosition, so shifting by the difference is enough:
  // from 190 to 150 turns -10 into -50.
  const Vec3 cur = localPosition();
  rect_->anchoredPosition = rect_->anchoredPosition + Vec2{p.x - cur.x, p.y - cur.y};
  position_.z = p.z;
}

Affine Object::LocalMatrix() const {
  const Vec3 p = localPosition();
  return Affine::Trs({p.x, p.y}, rotation_, {scale_.x, scale_.y});
}

Affine Object::WorldMatrix() const {
  Affine m = LocalMatrix();
  // Each parent multiplies from the left, so a point passes through the innermost matrix first.
  for (const Object* o = parent_; o; o = o->parent_) m = o->LocalMatrix() * m;
  return m;
}

Vec3 Object::position() const {
  const Affine m = WorldMatrix();
  // The z is the local one; parents' z values are not added.
  return {m.tx, m.ty, localPosition().z};
}

void Object::SetPosition(Vec3 p) {
  Affine parentM;
  if (parent_) parentM = parent_->WorldMatrix();
  // A parent chain scaled to zero on an axis has no inverse; Inverse() then returns the identity
  // and p is taken as local.
  const Vec2 local = parentM.Inverse().Apply({p.x, p.y});
  SetLocalPosition({local.x, local.y, p.z});
}

// A plain sum of degrees that is not wrapped: 270 under 180 gives 450.
float Object::rotation() const {
  float r = rotation_;
  for (const Object* o = parent_; o; o = o->parent_) r += o->rotation_;
  return r;
}

void Object::SetRotation(float degrees) {
  float parentRot = 0;
  for (const Object* o = parent_; o; o = o->parent_) parentRot += o->rotation_;
  // For 90 degrees under parents that sum to 30, the local rotation becomes 60.
  rotation_ = degrees - parentRot;
}

Component& Object::AddComponent(std::unique_ptr<Component> c) {
  c->object_ = this;
  components_.push_back(std::move(c));
  scene_->Changed();
  // Refers to the component itself, not its slot, so it stays valid if Awake adds more components
  // and the vector grows.
  Component& added = *components_.back();
  if (!scene_->lifecycleHeld() && activeInHierarchy() && !destroyed_) {
    added.awoken_ = true;
    added.Awake();
    // Checked again because Awake may have disabled the component or switched off or destroyed the
    // object.
    if (added.enabled_ && activeInHierarchy() && !destroyed_) {
      added.OnEnable();
      scene_->QueueStart(added);
    }
  }
  return added;
}

void Object::RemoveComponent(Component* c) { scene_->Destroy(c); }

// Marks the whole subtree at once, which makes Ref handles to these objects and their components
// read as empty while the objects still exist.
void Object::MarkDestroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  for (auto& ch : children_) ch->MarkDestroyed();
}

}  // namespace tessoro::platform
