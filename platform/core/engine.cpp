/*
 * Drives the running game. Frame advances the clock, then runs starts, input, updates, routines
 * and tweens over the current scene in a fixed order, and at its end swaps in a scene that a
 * worker thread has prepared. Render walks the same object tree to draw the world through the main
 * camera and the UI over it. FrameDemand sums up what the scene, tweens, input and loading still
 * want, so the loop knows whether to run on or how long to sleep.
 */
#include "platform/core/engine.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/tween.h"
#include "platform/render/drawable.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/services/activity_bridge.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"

namespace tessoro::platform {

void RegisterBuiltinComponents(ComponentRegistry& reg);

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      random_(config_.seed),
      resources_(std::make_unique<Resources>(config_.assetDir)),
      audio_(std::make_unique<AudioSystem>(config_.assetDir / "sounds")),
      store_(std::make_unique<SettingsStore>(config_.dataDir / "settings.json")),
      activity_(std::make_unique<DesktopActivityBridge>()) {
  RegisterBuiltinComponents(registry_);
  // An empty scene stands in until the first load, because Frame and the broadcasts use scene_
  // without a null check.
  scene_ = std::make_unique<Scene>(*this, "empty");
  std::string error;
  if (!resources_->LoadManifest(&error)) log::Error("{}", error);
}

void Engine::SetActivity(std::unique_ptr<ActivityBridge> bridge) { activity_ = std::move(bridge); }

Engine::~Engine() {
  // The worker uses resources_ and audio_ through `this`, so it must end before the members are
  // destroyed. The scene goes next, while the services its components reach are still there.
  if (loading_ && loading_->worker.joinable()) loading_->worker.join();
  scene_.reset();
  if (store_) store_->CommitIfDirty();
}

// The file is parsed before anything is replaced, so a bad index or an unreadable scene leaves the
// current one running. A failure in Build comes later: it returns false with the new scene already
// in place.
bool Engine::LoadScene(int buildIndex, std::string* error) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.buildScenes.size())) {
    if (error) *error = fmt::format("no scene with build index {}", buildIndex);
    return false;
  }
  SceneData data;
  if (!SceneLoader::Parse(config_.assetDir / "scenes" / config_.buildScenes[buildIndex], data, error)) return false;
  auto next = std::make_unique<Scene>(*this, data.name);
  // Persistent objects must move before the reset below, or they would be destroyed with the old
  // scene. The camera pointer is cleared because it may point into that scene.
  if (scene_) scene_->MovePersistentTo(*next);
  mainCamera_ = nullptr;
  scene_.reset();
  scene_ = std::move(next);
  return SceneLoader::Build(*scene_, data, registry_, error);
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex) {
  auto load = std::make_shared<SceneLoad>();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.buildScenes.size())) {
    load->error_ = fmt::format("no scene with build index {}", buildIndex);
    log::Error("{}", load->error_);
    return load;
  }
  const auto file = config_.assetDir / "scenes" / config_.buildScenes[buildIndex];
  if (loading_ && loading_->worker.joinable()) loading_->worker.join();
  loading_ = load;
  // The worker reads the scene and decodes every image and sound; textures and
  // objects are made on the main thread when activation is allowed.
  load->worker = std::thread([this, load, file] {
    std::string error;
    // A failed parse still sets ready_, so that FinishLoad picks the load up and reports the
    // error. Here and below ready_ is stored last: the main thread reads error_ and data only
    // after seeing it.
    if (!SceneLoader::Parse(file, load->data, &error)) {
      load->error_ = error;
      load->progress_ = 0.9f;
      load->ready_ = true;
      return;
    }
    const auto sprites = resources_->SpriteNames();
    const auto clips = audio_->ClipNames();
    // The extra 1 counts the parsed scene file. With 6 sprites and 3 clips the total is 10:
    // progress is 0.09 after parsing and 0.9 after the last clip, and FinishLoad adds the rest. An
    // image that fails to decode is logged and still counted.
    const std::size_t total = sprites.size() + clips.size() + 1;
    std::size_t done = 1;
    load->progress_ = 0.9f * done / total;
    for (auto& s : sprites) {
      std::string e;
      if (!resources_->Decode(s, &e)) log::Error("{}", e);
      load->progress_ = 0.9f * ++done / total;
    }
    for (auto& c : clips) {
      audio_->Preload(c);
      load->progress_ = 0.9f * ++done / total;
    }
    load->progress_ = 0.9f;
    load->ready_ = true;
  });
  return load;
}

// Asked every frame; does nothing until the worker is ready and activation is allowed, so a
// held-back load waits at 0.9. A load that failed to parse ends here with the current scene
// untouched.
void Engine::FinishLoad() {
  if (!loading_ || !loading_->ready_ || !loading_->allowSceneActivation || loading_->done_) return;
  if (loading_->worker.joinable()) loading_->worker.join();
  auto load = loading_;
  // Cleared before the scene is built, so a load started during Build is not wiped out afterwards;
  // the local pointer keeps this one alive.
  loading_.reset();
  if (!load->error_.empty()) {
    log::Error("scene load failed: {}", load->error_);
    load->done_ = true;
    return;
  }
  auto next = std::make_unique<Scene>(*this, load->data.name);
  scene_->MovePersistentTo(*next);
  mainCamera_ = nullptr;
  scene_.reset();
  scene_ = std::move(next);
  std::string error;
  if (!SceneLoader::Build(*scene_, load->data, registry_, &error)) {
    log::Error("{}", error);
    load->error_ = error;
  }
  // Reached after a failed Build too, so isDone() alone does not mean success: error() tells.
  load->progress_ = 1.f;
  load->done_ = true;
}

Object* Engine::Instantiate(const Template& t, Object* parent) {
  return SceneLoader::Instantiate(*scene_, t, registry_, parent);
}

void Engine::Frame(double realDt, double gameDt) {
  clock_.Advance(realDt, gameDt);
  // Components made last frame start before they can see any input.
  scene_->RunStarts();
  input_.Dispatch(*scene_, *this);
  scene_->RunUpdate();
  scene_->RunRoutines(clock_.routineClock());
  scene_->tweens().Step(clock_.deltaTime);
  scene_->RunLateUpdate();
  // Objects destroyed during the frame are flushed only after the update passes. The scene swap
  // comes later still, when no pass is walking the old scene.
  scene_->FlushDestroyed(clock_.gameTime);
  input_.EndFrame();
  FinishLoad();
  if (quit_) SendQuit();
}

namespace {

// An inactive or destroyed object hides its whole subtree. Parents are added before their
// children, and this order decides what lies on top.
void CollectDrawables(Object& o, std::vector<std::pair<Drawable*, Object*>>& out) {
  if (!o.activeSelf() || o.destroyed()) return;
  for (auto& c : o.components())
    if (auto* d = dynamic_cast<Drawable*>(c.get()); d && c->enabled() && d->drawsSomething())
      out.emplace_back(d, &o);
  for (auto& ch : o.children()) CollectDrawables(*ch, out);
}

}  // namespace

bool Engine::Render(bool full) {
  if (!renderer_) return false;
  Camera* cam = mainCamera_;
  renderer_->Clear(cam ? cam->background : Color{0, 0, 0, 1});
  std::vector<std::pair<Drawable*, Object*>> world, ui;
  for (auto& top : scene_->root().children()) {
    // A canvas at the top holds the UI, drawn over the world in canvas pixels.
    CollectDrawables(*top, top->GetComponent<Canvas>() ? ui : world);
  }
  if (cam) {
    // Stable, so equal sorting orders keep tree order: orders 0, 1, 0 draw as first, third,
    // second. The UI list is not sorted and draws in plain tree order. Without a camera the world
    // is skipped but the UI still draws.
    std::stable_sort(world.begin(), world.end(),
                     [](auto& a, auto& b) { return a.first->sortingOrder() < b.first->sortingOrder(); });
    const Affine toScreen = cam->WorldToScreen();
    for (auto& [d, o] : world) d->Draw(*renderer_, toScreen);
  }
  for (auto& [d, o] : ui) d->Draw(*renderer_, Affine{});
  return renderer_->EndFrame(full);
}

// True when the object or anything active below it draws something, so a bare container with a
// visible child counts. activeInHierarchy covers the ancestors; the recursion then needs only
// activeSelf.
bool Engine::VisibleForFrames(const Object& o) const {
  if (!o.activeInHierarchy() || o.destroyed()) return false;
  std::function<bool(const Object&)> shows = [&](const Object& x) {
    if (!x.activeSelf()) return false;
    for (auto& c : x.components())
      if (auto* d = dynamic_cast<Drawable*>(c.get()); d && c->enabled() && d->drawsSomething()) return true;
    for (auto& ch : x.children())
      if (shows(*ch)) return true;
    return false;
  };
  return shows(o);
}

Engine::Demand Engine::FrameDemand() const {
  const auto visible = [this](const Object& o) { return VisibleForFrames(o); };
  const Scene::Wants w = scene_->FrameWants();
  const TweenManager::Demand t = scene_->tweens().Wants(visible);
  Demand d;
  d.moving = w.moving || t.moving;
  d.ambient = w.ambient || t.ambient;
  d.polling = w.polling;
  d.interacting = input_.HasPending() || input_.pointerHeld() || loading_ != nullptr;
  const double scale = std::max(1e-6, clock_.timeScale);
  // nextGame is a point in game time while nextChange is already a time left; both are divided by
  // the scale to give real seconds. A wait due in 3 game seconds at timeScale 0.5 is 6 real
  // seconds away. The floor on the scale keeps a paused game from dividing by zero, and the max
  // below turns overdue waits into 0.
  const double game = std::min(w.nextGame - clock_.gameTime, t.nextChange) / scale;
  d.wake = std::max(0.0, std::min(game, w.nextReal - clock_.realTime));
  return d;
}

bool Engine::NeedsFrame() const {
  const Demand d = FrameDemand();
  return d.moving || d.ambient || d.polling || d.interacting;
}

bool Engine::Animating() const {
  if (scene_->tweens().AnyVisible([this](const Object& o) { return VisibleForFrames(o); }, true)) return true;
  return scene_->FrameWants().moving;
}

double Engine::SecondsUntilWake() const { return FrameDemand().wake; }

void Engine::SendPause(bool paused) {
  scene_->Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
}

// Frame calls this on every frame after a quit request; quitSent_ lets the broadcast through once.
// The store is committed after the handlers, so settings they change are written too.
void Engine::SendQuit() {
  if (quitSent_) return;
  quitSent_ = true;
  scene_->Broadcast([](Component& c) { c.OnApplicationQuit(); });
  store_->CommitIfDirty();
}

}  // namespace tessoro::platform
