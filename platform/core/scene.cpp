#include "platform/core/scene.h"

#include <algorithm>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"

namespace tessoro::platform {

Scene::Scene(Engine& engine, std::string name)
    : engine_(&engine),
      serial_(engine.TakeSceneSerial()),
      name_(std::move(name)),
      tweens_(std::make_unique<TweenManager>()) {
  root_ = std::make_shared<Object>(*this, "");
}

Scene::~Scene() {
  // Let components see their destruction while the scene is still whole.
  std::vector<Ref<Component>> all;
  std::function<void(Object&)> collect = [&](Object& o) {
    for (auto& c : o.components_) all.push_back(Ref<Component>(o.weak_from_this(), c.get()));
    for (auto& ch : o.children_) collect(*ch);
  };
  collect(*root_);
  for (auto& r : all) {
    Component* c = r.raw();
    if (c->awoken_) {
      if (c->enabled_ && c->object().activeInHierarchy()) c->OnDisable();
      c->OnDestroy();
    }
    c->routines_.clear();
  }
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  auto obj = std::make_shared<Object>(*this, std::move(name));
  Object* p = parent ? parent : root_.get();
  obj->parent_ = p;
  p->children_.push_back(obj);
  Changed();
  return *obj;
}

void Scene::Destroy(Object* o, double delay) {
  if (!o || o == root_.get() || o->destroyed_) return;
  if (delay > 0) {
    delayed_.push_back({engine_->clock().gameTime + delay, o->weak_from_this(), nullptr});
    return;
  }
  const bool wasActive = o->activeInHierarchy();
  o->MarkDestroyed();
  Changed();
  // Disable calls happen now, in the order a deactivation would make them.
  if (wasActive) {
    std::function<void(Object&)> disable = [&](Object& x) {
      if (!x.active_) return;
      for (auto& c : x.components_)
        if (c->awoken_ && c->enabled_) c->OnDisable();
      for (auto& ch : x.children_) disable(*ch);
    };
    disable(*o);
  }
  pendingDestroy_.push_back(o->shared_from_this());
}

void Scene::Destroy(Component* c, double delay) {
  if (!c) return;
  Object& o = c->object();
  if (delay > 0) {
    delayed_.push_back({engine_->clock().gameTime + delay, o.weak_from_this(), c});
    return;
  }
  if (!c->life_) return;  // already on its way out
  if (c->awoken_ && c->enabled_ && o.activeInHierarchy() && !o.destroyed_) c->OnDisable();
  c->enabled_ = false;
  Changed();
  c->StopAllRoutines();
  // Handles to the component empty at once; the memory goes at the end of the frame.
  c->life_.reset();
  pendingComponentRemoval_.emplace_back(o.weak_from_this(), c);
}

void Scene::AddTemplate(std::string name, std::shared_ptr<const Template> t) {
  templates_.emplace_back(std::move(name), std::move(t));
}

std::shared_ptr<const Template> Scene::FindTemplate(std::string_view name) const {
  for (auto& [n, t] : templates_)
    if (n == name) return t;
  return nullptr;
}

void Scene::Awaken(Object& subtree) {
  if (subtree.activeInHierarchy()) subtree.PropagateActivation(true, true);
}

void Scene::QueueStart(Component& c) { startQueue_.push_back(Ref<Component>(c.object().weak_from_this(), &c)); }

void Scene::CollectActive(Object& o, std::vector<Ref<Component>>& out) const {
  if (!o.active_ || o.destroyed_) return;
  for (auto& c : o.components_)
    if (c->enabled_ && c->awoken_) out.push_back(Ref<Component>(o.weak_from_this(), c.get()));
  for (auto& ch : o.children_) CollectActive(*ch, out);
}

void Scene::RunStarts() {
  while (!startQueue_.empty()) {
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& r : queue) {
      Component* c = r.get();
      if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::CollectLists(const Object& o, bool parentActive, Lists& out) const {
  if (o.destroyed_) return;
  const bool active = parentActive && o.active_;
  for (auto& c : o.components_) {
    if (!c->life_) continue;  // removed, freed at the end of the frame
    out.all.push_back({c.get(), active});
    if (active && c->enabled_ && c->awoken_) out.running.push_back(c.get());
  }
  for (auto& ch : o.children_) CollectLists(*ch, active, out);
}

std::shared_ptr<const Scene::Lists> Scene::CurrentLists() const {
  if (!lists_ || listsVersion_ != version_) {
    auto lists = std::make_shared<Lists>();
    CollectLists(*root_, true, *lists);
    lists_ = std::move(lists);
    listsVersion_ = version_;
  }
  return lists_;
}

void Scene::RunUpdate() {
  RunStarts();
  const auto lists = CurrentLists();
  const std::uint64_t made = listsVersion_;
  updatedVersion_ = made;
  // A component destroyed by an earlier one's call is still in memory (freed
  // at the end of the frame) and no longer enabled, so it is skipped.
  // While the tree is as the lists were made from, every running component
  // is still active and enabled; only a change made by an earlier call needs
  // each one asked again.
  for (Component* c : lists->running)
    if (c->started_ && (version_ == made || c->isActiveAndEnabled())) c->Update();
}

void Scene::RunLateUpdate() {
  const auto lists = CurrentLists();
  const std::uint64_t made = listsVersion_;
  for (Component* c : lists->running)
    if (c->started_ && (version_ == made || c->isActiveAndEnabled())) c->LateUpdate();
}

void Scene::RunRoutines(const RoutineClock& clock) {
  std::vector<Ref<Component>> list;
  for (const Entry& e : CurrentLists()->all)
    if (!e.component->routines_.empty())
      list.push_back(Ref<Component>(e.component->object().weak_from_this(), e.component));
  for (auto& r : list) {
    Component* c = r.get();
    if (!c) continue;
    // Routines started during this step wait for the next frame.
    const std::size_t count = c->routines_.size();
    for (std::size_t i = 0; i < count && i < c->routines_.size(); ++i) {
      if (c->routines_[i].stopped) continue;
      const RoutineId id = c->routines_[i].id;
      Routine routine = std::move(c->routines_[i].routine);
      ++c->runningRoutines_;
      try {
        routine.Step(clock);
      } catch (const std::exception& e) {
        log::Error("routine on {} ended with an error: {}", c->object().Path(), e.what());
        routine = Routine();
      }
      if (!r.get()) break;  // the routine destroyed its own object
      --c->runningRoutines_;
      for (auto& slot : c->routines_)
        if (slot.id == id) {
          slot.routine = std::move(routine);
          break;
        }
    }
    if (r.get() && c->runningRoutines_ == 0)
      std::erase_if(c->routines_, [](const Component::RoutineSlot& s) {
        return s.stopped || !s.routine.valid() || s.routine.done();
      });
  }
}

void Scene::Broadcast(const std::function<void(Component&)>& call) {
  std::vector<Ref<Component>> list;
  CollectActive(*root_, list);
  for (auto& r : list)
    if (Component* c = r.get()) call(*c);
}

void Scene::FinalizeDestroy(Object& o) {
  for (auto& ch : o.children_) FinalizeDestroy(*ch);
  for (auto& c : o.components_) {
    if (c->awoken_) c->OnDestroy();
    c->routines_.clear();
  }
}

void Scene::FlushDestroyed(double gameTime) {
  // Timed destruction that is due.
  for (std::size_t i = 0; i < delayed_.size();) {
    if (delayed_[i].at <= gameTime) {
      Delayed d = delayed_[i];
      delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
      if (auto o = d.object.lock(); o && !o->destroyed_) {
        if (d.component) Destroy(d.component);
        else Destroy(o.get());
      }
    } else {
      ++i;
    }
  }
  auto removals = std::move(pendingComponentRemoval_);
  pendingComponentRemoval_.clear();
  for (auto& [weak, comp] : removals) {
    auto o = weak.lock();
    if (!o) continue;
    auto it = std::find_if(o->components_.begin(), o->components_.end(),
                           [c = comp](auto& p) { return p.get() == c; });
    if (it == o->components_.end()) continue;
    if ((*it)->awoken_) (*it)->OnDestroy();
    o->components_.erase(it);
    Changed();
  }
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (auto& o : batch) {
      FinalizeDestroy(*o);
      if (o->parent_) std::erase(o->parent_->children_, o);
      o->parent_ = nullptr;
    }
    Changed();  // the batch is freed now
  }
}

Scene::Wants Scene::FrameWants() const {
  Wants w{false, false, false, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  const auto lists = CurrentLists();
  for (const auto& [c, active] : lists->all) {
    if (active && c->awoken_ && c->enabled_ && c->NeedsFrames()) (c->AmbientMotion() ? w.ambient : w.moving) = true;
    for (auto& slot : c->routines_) {
      if (slot.stopped) continue;
      // Routines of inactive objects keep their time, as they always have.
      if (active && slot.routine.NeedsEveryFrame()) w.polling = true;
      w.nextGame = std::min(w.nextGame, slot.routine.GameDeadline());
      w.nextReal = std::min(w.nextReal, slot.routine.RealDeadline());
    }
  }
  for (auto& d : delayed_) w.nextGame = std::min(w.nextGame, d.at);
  if (!startQueue_.empty() || !pendingDestroy_.empty() || !pendingComponentRemoval_.empty()) w.polling = true;
  // Something shown or added after this frame's Update began (a view opened
  // by a press) runs its Update in the next frame, even on a still screen.
  if (version_ != updatedVersion_) w.polling = true;
  return w;
}

void Scene::MovePersistentTo(Scene& other) {
  Changed();
  other.Changed();
  std::vector<std::shared_ptr<Object>> keep;
  for (auto& ch : root_->children_)
    if (ch->dontDestroyOnLoad_ && !ch->destroyed_) keep.push_back(ch);
  for (auto& o : keep) {
    std::erase(root_->children_, o);
    std::function<void(Object&)> rehome = [&](Object& x) {
      x.scene_ = &other;
      for (auto& ch : x.children_) rehome(*ch);
    };
    rehome(*o);
    o->parent_ = other.root_.get();
    other.root_->children_.push_back(o);
  }
}

}  // namespace tessoro::platform
