// The scene: owns the object tree, runs the component calls in frame order,
// resumes timed routines, steps tweens and animators, and flushes deferred
// destruction at the end of each frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace tessoro::platform {

class TweenManager;
class Template;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  // The invisible root; top-level objects are its children.
  Object& root() const { return *root_; }
  Object* Find(std::string_view path) const { return root_->Find(path); }

  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Deferred destruction: the object (or component) is gone for every handle
  // at once, removed at the end of the frame (or after delay seconds of game time).
  void Destroy(Object* o, double delay = 0);
  void Destroy(Component* c, double delay = 0);

  // Templates the scene data defines (cells, pieces, effects).
  void AddTemplate(std::string name, std::shared_ptr<const Template> t);
  std::shared_ptr<const Template> FindTemplate(std::string_view name) const;

  TweenManager& tweens() const { return *tweens_; }

  // While > 0, components added to objects are neither awoken nor enabled;
  // the loader binds fields first and then calls Awaken.
  struct LifecycleHold {
    explicit LifecycleHold(Scene& s) : s_(s) { ++s_.hold_; }
    ~LifecycleHold() { --s_.hold_; }
    Scene& s_;
  };
  bool lifecycleHeld() const { return hold_ > 0; }
  void Awaken(Object& subtree);

  // Frame steps, in the engine's order.
  void RunStarts();
  void RunUpdate();
  void RunRoutines(const RoutineClock& clock);
  void RunLateUpdate();
  void FlushDestroyed(double gameTime);
  void Broadcast(const std::function<void(Component&)>& call);

  // What the scene asks of the frame loop, in one walk: components that
  // animate (`moving`, or `ambient` when the motion only draws the eye),
  // routines or queued work that need the next frame (`polling`), and the
  // earliest timed wait in game and real time (infinite when none).
  struct Wants {
    bool moving = false;
    bool ambient = false;
    bool polling = false;
    double nextGame;
    double nextReal;
  };
  Wants FrameWants() const;

  // Moves the objects that survive scene loads into another scene.
  void MovePersistentTo(Scene& other);

  // Which tree this is and how far it has changed: equal stamps mean the same
  // objects, components, parents and activation (not the same transforms or
  // fields). What is worked out from the tree alone can be kept under one.
  struct Stamp {
    std::uint64_t scene = 0, version = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stamp() const { return {serial_, version_}; }

 private:
  friend class Object;
  friend class Component;
  void QueueStart(Component& c);
  void CollectActive(Object& o, std::vector<Ref<Component>>& out) const;
  void FinalizeDestroy(Object& o);

  // Every frame asks which components run and which animate; the tree is
  // walked for that only after it changed (an object made, moved, shown,
  // hidden or destroyed, a component added, enabled or removed), not for
  // each question. Pointers stay good until the end of the frame: what is
  // destroyed is freed only then, and that is a change too.
  void Changed() { ++version_; }
  struct Entry {
    Component* component;
    bool active;  // its object is active in the hierarchy
  };
  struct Lists {
    std::vector<Entry> all;           // components of objects not destroyed, in tree order
    std::vector<Component*> running;  // those awoken, enabled and active
  };
  // Shared so that a step walking them keeps its own even if a component's
  // call changes the tree and the lists are made again.
  std::shared_ptr<const Lists> CurrentLists() const;
  void CollectLists(const Object& o, bool parentActive, Lists& out) const;

  Engine* engine_;
  const std::uint64_t serial_;  // never given to another scene of this engine, even at the same address
  std::string name_;
  std::shared_ptr<Object> root_;
  std::unique_ptr<TweenManager> tweens_;
  std::vector<std::pair<std::string, std::shared_ptr<const Template>>> templates_;
  std::vector<Ref<Component>> startQueue_;
  std::vector<std::shared_ptr<Object>> pendingDestroy_;
  struct Delayed {
    double at;
    std::weak_ptr<Object> object;
    Component* component;  // null: the whole object
  };
  std::vector<Delayed> delayed_;
  std::vector<std::pair<std::weak_ptr<Object>, Component*>> pendingComponentRemoval_;
  int hold_ = 0;
  std::uint64_t version_ = 0;
  mutable std::uint64_t listsVersion_ = 0;
  // The version whose components the last Update ran over: an object shown
  // since then has components that have not run yet.
  std::uint64_t updatedVersion_ = 0;
  mutable std::shared_ptr<const Lists> lists_;
};

}  // namespace tessoro::platform
