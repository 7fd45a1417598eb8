// Scene objects, their transforms and the component base class.
//
// The scene owns its objects (shared ownership inside the tree only); game code
// keeps Ref<T> handles, which turn empty once their object is destroyed, so a
// reference to a gone object is never a dangling pointer. Destroy is deferred:
// the object is marked at once and removed at the end of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace tessoro::platform {

class Object;
class Component;
class Scene;
class Engine;
class Fields;

// Weak handle to a component (or to an object when T is Object). It turns
// empty when the object is destroyed, and for a component also when the
// component alone is removed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(std::weak_ptr<Object> owner, T* ptr);
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : owner_(other.owner()), life_(other.life()), ptr_(other.raw()) {}

  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    owner_.reset();
    life_.reset();
    ptr_ = nullptr;
  }

  const std::weak_ptr<Object>& owner() const { return owner_; }
  const std::weak_ptr<void>& life() const { return life_; }
  T* raw() const { return ptr_; }

 private:
  std::weak_ptr<Object> owner_;
  std::weak_ptr<void> life_;  // the component's own lifetime (empty for objects)
  T* ptr_ = nullptr;
};

using ObjectRef = Ref<Object>;

// Layout data of a UI element (anchored rectangle inside its parent's rectangle).
struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};
};

// Handlers a component exposes to buttons and animation events by name.
using Handler = std::function<void(Component&, int arg)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  // A component belongs to one object and may own what it draws with.
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  Scene& scene() const;
  Engine& engine() const;
  template <class T>
  Ref<T> ref(T* self) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Active object and enabled component.
  bool isActiveAndEnabled() const;

  // Engine calls. Awake runs when the object is first active, Start before the
  // component's first frame, OnEnable/OnDisable with activation changes.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationQuit() {}
  // True while the component animates something and needs every frame.
  virtual bool NeedsFrames() const { return false; }
  // Motion that only draws the eye (a gift bobbing until tapped) and may go
  // on for ever; waiting for the game to settle does not wait for it.
  virtual bool AmbientMotion() const { return false; }

  // Reads the fields the scene data sets on this component.
  virtual void Bind(Fields&) {}
  // Handlers callable by name (buttons, animation events).
  virtual const HandlerTable* Handlers() const { return nullptr; }

  // Pointer events; PointerMask says which of them the component takes
  // (a mask of PointerWants); 0 keeps it out of pointer dispatch.
  virtual int PointerMask() const { return 0; }
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  virtual void OnPointerClick() {}
  virtual void OnBeginDrag() {}
  virtual void OnDrag() {}
  virtual void OnEndDrag() {}
  virtual void OnDrop() {}

  // Timed routines run on this component and die with it.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool RoutineRunning(RoutineId id) const;
  std::size_t RoutineCount() const { return routines_.size(); }

 private:
  friend class Object;
  friend class Scene;
  Object* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  struct RoutineSlot {
    RoutineId id;
    Routine routine;
    bool stopped = false;
  };
  std::vector<RoutineSlot> routines_;
  int runningRoutines_ = 0;  // > 0 while the scene is resuming one of them
  std::shared_ptr<char> life_ = std::make_shared<char>();
  template <class T>
  friend class Ref;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object(Scene& scene, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  Scene& scene() const { return *scene_; }
  ObjectRef ref() { return ObjectRef(weak_from_this(), this); }

  // Activation.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);
  bool destroyed() const { return destroyed_; }

  // Hierarchy.
  Object* parent() const { return parent_; }
  const std::vector<std::shared_ptr<Object>>& children() const { return children_; }
  void SetParent(Object* parent, bool keepWorldPosition = true);
  // A descendant by a path of names separated by '/'; nullptr when absent.
  Object* Find(std::string_view path) const;
  std::string Path() const;

  // Transform. For UI elements positions are canvas pixels (y up) and the
  // local position follows from the rectangle layout.
  Vec3 localPosition() const;
  void SetLocalPosition(Vec3 p);
  Vec3 position() const;
  void SetPosition(Vec3 p);
  float localRotation() const { return rotation_; }  // degrees about z
  void SetLocalRotation(float degrees) { rotation_ = degrees; }
  float rotation() const;
  void SetRotation(float degrees);
  Vec3 localScale() const { return scale_; }
  void SetLocalScale(Vec3 s) { scale_ = s; }
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;

  // UI layout.
  bool isUI() const { return rect_ != nullptr; }
  RectLayout& rect();
  const RectLayout& rect() const;
  void MakeUI(RectLayout layout = {});
  // The element's rectangle in its own local space (pivot at origin).
  Rect LocalRect() const;
  // Parent rectangle size a UI element lays out in.
  Vec2 ParentSize() const;
  Vec2 Size() const;

  // Components.
  template <class T, class... A>
  T& AddComponent(A&&... args);
  Component& AddComponent(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void RemoveComponent(Component* c);

  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  void SetDontDestroyOnLoad() { dontDestroyOnLoad_ = true; }

 private:
  friend class Scene;
  friend class Component;
  void PropagateActivation(bool becameActive, bool isRoot);
  void MarkDestroyed();

  Scene* scene_;
  std::string name_;
  bool active_ = true;
  bool destroyed_ = false;
  bool dontDestroyOnLoad_ = false;
  Object* parent_ = nullptr;
  std::vector<std::shared_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 position_{};
  float rotation_ = 0;
  Vec3 scale_{1, 1, 1};
  std::unique_ptr<RectLayout> rect_;
};

template <class T>
Ref<T>::Ref(std::weak_ptr<Object> owner, T* ptr) : owner_(std::move(owner)), ptr_(ptr) {
  if constexpr (!std::is_same_v<std::remove_cv_t<T>, Object>) {
    if (ptr) life_ = static_cast<const Component*>(ptr)->life_;
  }
}

template <class T>
T* Ref<T>::get() const {
  auto o = owner_.lock();
  if (!o || o->destroyed()) return nullptr;
  if constexpr (!std::is_same_v<std::remove_cv_t<T>, Object>) {
    if (life_.expired()) return nullptr;
  }
  return ptr_;
}

template <class T>
Ref<T> Component::ref(T* self) const {
  return Ref<T>(object_->weak_from_this(), self);
}

template <class T, class... A>
T& Object::AddComponent(A&&... args) {
  return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
}

template <class T>
T* Object::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& ch : children_)
    if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (auto& ch : children_) ch->GetComponentsInChildren(out, includeInactive);
}

}  // namespace tessoro::platform
