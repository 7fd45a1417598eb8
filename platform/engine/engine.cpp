/*
 * Ties the subsystems together: it owns the current scene, loads the next one, runs the frame
 * phases, draws, and tells the frame loop how soon it is needed again. A scene is loaded either in
 * one blocking call or through background jobs that parse and decode while the main thread keeps
 * running frames; FinishLoad, at the end of a frame, then swaps the result in. Persistent objects
 * are moved across before the old scene is destroyed. The jobs use the engine's resources and
 * audio, so they must be waited for before those go away.
 */
#include "platform/core/engine.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/audio/audio.h"
#include "platform/core/background_jobs.h"
#include "platform/core/log.h"
#include "platform/engine/platform_backends.h"
#include "platform/core/tween.h"
#include "platform/render/drawable.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/app/application.h"
#include "platform/services/activity_bridge.h"
#include "platform/services/crash_reporting.h"
#include "platform/store/files.h"
#include "platform/store/settings_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/input.h"

namespace tessoro::platform {

// Defined in builtins.cpp.
void RegisterBuiltinComponents(ComponentRegistry& reg);

namespace {
// Fills in the default asset backend before the config is stored, because the resources, the sound
// listing and scene reading all use config_.assets without checking it for null.
EngineConfig WithAssetFiles(EngineConfig config) {
  if (!config.assets) config.assets = PlatformAssets();
  return config;
}

// A shipped scene file's text, through the assets' backend.
bool ReadSceneText(Files& assets, const std::filesystem::path& file, std::string* text, std::string* error) {
  std::string why;
  switch (assets.Read(file, text, &why, kDefaultMaxFileBytes)) {
    case ReadResult::Ok:
      return true;
    case ReadResult::Missing:
      if (error) *error = fmt::format("{}: cannot be opened", file.string());
      return false;
    case ReadResult::Failed:
      break;
  }
  if (error) *error = fmt::format("{}: cannot be opened: {}", file.string(), why);
  return false;
}

bool ReadScene(Files& assets, const std::filesystem::path& file, SceneData& data, std::string* error) {
  std::string text;
  return ReadSceneText(assets, file, &text, error) && SceneLoader::ParseText(file, text, data, error);
}
}  // namespace

// The activity bridge's lambda looks up app_ only when a URL is opened, so it may be made before
// the application exists.
Engine::Engine(EngineConfig config)
    : config_(WithAssetFiles(std::move(config))),
      random_(config_.seed),
      input_(std::make_unique<Input>()),
      resources_(std::make_unique<Resources>(config_.assetDir, config_.images, config_.fonts, config_.assets)),
      audio_(std::make_unique<AudioSystem>(config_.audioBackend ? config_.audioBackend() : PlatformAudio(),
                                           config_.assetDir / "sounds",
                                           config_.assets->List(config_.assetDir / "sounds"), config_.musicClips)),
      files_(config_.files ? config_.files() : PlatformFiles()),
      store_(std::make_unique<SettingsStore>(config_.dataDir / "settings.json", *files_)),
      activity_(std::make_unique<DesktopActivityBridge>([this](std::string_view url) { return app_->OpenUrl(url); })),
      app_(std::make_unique<Application>(PlatformAppServices())),
      crashes_(PlatformCrashReporting(*files_, config_.dataDir / "crashes", ApplicationInfo{}.version)) {
  jobs_ = config_.jobs ? config_.jobs() : PlatformBackgroundJobs();
  RegisterBuiltinComponents(registry_);
  scene_ = std::make_unique<Scene>(*this, "empty");
  std::string error;
  // Construction goes on after a bad manifest; both ways of loading a scene check the stored error
  // and refuse then.
  if (!resources_->LoadManifest(&error)) log::Error("{}", error);
}

void Engine::SetActivity(std::unique_ptr<ActivityBridge> bridge) { activity_ = std::move(bridge); }

void Engine::SetCrashReporting(std::unique_ptr<CrashReporting> crashes) { crashes_ = std::move(crashes); }

// A configured clock takes precedence over the system's. Either way this is wall time, which can
// jump, so durations are measured with steady_clock elsewhere.
std::int64_t Engine::WallSeconds() const {
  if (config_.wallClock) return config_.wallClock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Engine::~Engine() {
  // Running jobs reach resources_ and audio_ through this engine, so they finish before anything
  // is torn down. The scene goes before the commit so that settings written during its teardown
  // are still saved.
  jobs_->Wait();
  scene_.reset();
  if (store_) store_->CommitIfDirty();
}

// Blocking load. A bad index, manifest or scene file returns false with the current scene
// untouched. After the swap there is no way back: a build fault returns false with the new scene
// already current.
bool Engine::LoadScene(int buildIndex, std::string* error, const std::function<void(Color)>& shown) {
  const auto started = std::chrono::steady_clock::now();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.buildScenes.size())) {
    if (error) *error = fmt::format("no scene with build index {}", buildIndex);
    return false;
  }
  // A faulty sprite list would leave every image missing: refuse instead.
  if (!resources_->manifestError().empty()) {
    if (error) *error = resources_->manifestError();
    return false;
  }
  SceneData data;
  if (!ReadScene(*config_.assets, config_.assetDir / "scenes" / config_.buildScenes[buildIndex], data, error)) return false;
  // Reported before the slow build, so the caller can already show the right colour.
  if (shown)
    if (const auto colour = SceneLoader::CameraBackground(data)) shown(*colour);
  auto next = std::make_unique<Scene>(*this, data.name);
  if (scene_) scene_->MovePersistentTo(*next);
  // The pointer may lead into the scene about to be destroyed; Render accepts null as having no
  // camera.
  mainCamera_ = nullptr;
  scene_.reset();
  scene_ = std::move(next);
  const bool ok = SceneLoader::Build(*scene_, data, registry_, error);
  firstScene_ = {data.name, started, std::chrono::steady_clock::now()};
  return ok;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex) {
  auto load = std::make_shared<SceneLoad>();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.buildScenes.size())) {
    load->error_ = fmt::format("no scene with build index {}", buildIndex);
    log::Error("{}", load->error_);
    return load;
  }
  const auto file = config_.assetDir / "scenes" / config_.buildScenes[buildIndex];
  // Lets an earlier batch finish before a new one is set up.
  jobs_->Wait();
  loading_ = load;
  const std::string manifestError = resources_->manifestError();
  // The scene is read first, then every image and sound is decoded as jobs
  // of their own (in parallel where there are threads); textures and
  // objects are made on the main thread when activation is allowed. A fault
  // ends the load at once, with the bar where it was.
  struct Work {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::vector<std::string> sprites, clips;
    std::size_t total = 1;
    std::atomic<std::size_t> done{1};
    std::atomic<int> spritesDecoded{0}, clipsDecoded{0};
  };
  auto work = std::make_shared<Work>();
  work->sprites = resources_->SpriteNames();
  work->clips = audio_->ClipNames();
  // The extra one is the scene file itself, which done already counts. With 60 sprites and 39
  // clips the total is 100, and the first decoded item publishes 0.9 * 2 / 100 = 0.018.
  work->total = work->sprites.size() + work->clips.size() + 1;
  auto publish = [load, work](std::size_t d) {
    // Jobs finish out of order; the bar only moves forward.
    const float p = 0.9f * static_cast<float>(d) / static_cast<float>(work->total);
    float cur = load->progress_.load();
    // A failed exchange reloads cur, so the loop also ends when another thread has already
    // published p or more.
    while (cur < p && !load->progress_.compare_exchange_weak(cur, p)) {
    }
  };
  JobBatch batch;
  // Read here, parsed on a worker: the assets' backend need not be shared between threads.
  std::string sceneText, readError;
  const bool sceneRead = ReadSceneText(*config_.assets, file, &sceneText, &readError);
  batch.first = [load, file, manifestError, publish, sceneRead, text = std::move(sceneText),
                 readError = std::move(readError)] {
    // Captures are const in this lambda, and ParseText needs a string it can write to.
    std::string error = readError;
    if (!manifestError.empty() || !sceneRead || !SceneLoader::ParseText(file, text, load->data, &error)) {
      // The error is stored before ready_ is set, because FinishLoad reads it as soon as it sees
      // ready_.
      load->error_ = manifestError.empty() ? error : manifestError;
      load->ready_ = true;
      return false;
    }
    publish(1);
    return true;
  };
  batch.count = work->total - 1;
  batch.job = [this, work, publish](std::size_t i) {
    bool decoded = false;
    // One index range covers both lists: with 60 sprites, job 60 is the first clip. An image that
    // fails to decode is logged and the load continues.
    if (i < work->sprites.size()) {
      std::string e;
      if (!resources_->Decode(work->sprites[i], &e, &decoded)) log::Error("{}", e);
      work->spritesDecoded += decoded;
    } else {
      audio_->Preload(work->clips[i - work->sprites.size()], &decoded);
      work->clipsDecoded += decoded;
    }
    // The atomic increment gives each job its own count to publish.
    publish(++work->done);
  };
  batch.last = [load, work](unsigned threads) {
    load->stats_ = {work->spritesDecoded.load(), work->clipsDecoded.load(), static_cast<int>(threads),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - work->started).count()};
    load->progress_ = 0.9f;
    load->ready_ = true;
  };
  jobs_->Start(std::move(batch));
  return load;
}

// Runs at the end of each frame and does nothing until the jobs report ready. A successful load
// also waits for allowSceneActivation, while a failed one is reported without it.
void Engine::FinishLoad() {
  if (!loading_ || !loading_->ready_ || loading_->done_) return;
  const bool failed = !loading_->error_.empty();
  if (!failed && !loading_->allowSceneActivation) return;
  // ready_ can be set from inside a job that has not returned yet.
  jobs_->Wait();
  auto load = loading_;
  // Cleared before any component wakes, so a load started from an Awake is not wiped out here.
  loading_.reset();
  if (failed) {
    log::Error("scene load failed: {}", load->error_);
    load->done_ = true;
    return;
  }
  // Built whole before it replaces the current scene, so a refused scene
  // leaves the loading screen up to show why.
  auto next = std::make_unique<Scene>(*this, load->data.name);
  scene_->MovePersistentTo(*next);
  std::vector<Object*> top;
  std::string error;
  if (!SceneLoader::Assemble(*next, load->data, registry_, top, &error)) {
    // The current scene stays, so it gets its persistent objects back.
    next->MovePersistentTo(*scene_);
    log::Error("scene load failed: {}", error);
    load->error_ = error;
    load->done_ = true;
    return;
  }
  mainCamera_ = nullptr;
  scene_.reset();
  scene_ = std::move(next);
  // Woken only now that the scene is current: Instantiate builds into scene_, so objects created
  // by an Awake land in the new scene.
  for (Object* o : top) scene_->Awaken(*o);
  load->progress_ = 1.f;
  load->done_ = true;
  if (!startupLogged_) {
    startupLogged_ = true;
    const auto now = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const SceneLoad::Stats& st = load->stats_;
    log::Info("scene {} ready {:.1f} ms after scene {} began loading (built in {:.1f} ms); {} workers decoded {} "
              "sprites and {} clips in {:.1f} ms",
              scene_->name(), ms(firstScene_.started, now), firstScene_.name, ms(firstScene_.started, firstScene_.built),
              st.threads, st.sprites, st.clips, st.decodeMs);
  }
}

Object* Engine::Instantiate(const Template& t, Object* parent) {
  return SceneLoader::Instantiate(*scene_, t, registry_, parent);
}

// The order matters: the clock moves first, input arrives before updates, and tweens run before
// late updates, which therefore see final positions. Loads finish after all phases, so FinishLoad
// never swaps the scene under a running one.
void Engine::Frame(double realDt, double gameDt) {
  clock_.Advance(realDt, gameDt);
  // Components made last frame start before they can see any input.
  scene_->RunStarts();
  input_->Dispatch(*scene_, *this);
  scene_->RunUpdate();
  scene_->RunRoutines(clock_.routineClock());
  scene_->tweens().Step(clock_.deltaTime);
  scene_->RunLateUpdate();
  scene_->FlushDestroyed(clock_.gameTime);
  input_->Settle(*scene_, *this);
  input_->EndFrame();
  jobs_->Pump();
  FinishLoad();
  if (quit_) SendQuit();
}

namespace {

// Parents come before children and earlier siblings before later ones, which becomes the drawing
// order. An inactive object hides its whole subtree.
void CollectDrawables(Object& o, std::vector<Drawable*>& out) {
  if (!o.activeSelf() || o.destroyed()) return;
  for (auto& c : o.components())
    if (auto* d = dynamic_cast<Drawable*>(c.get()); d && c->enabled()) out.push_back(d);
  for (auto& ch : o.children()) CollectDrawables(*ch, out);
}

}  // namespace

const Engine::Drawables& Engine::CurrentDrawables() {
  // The lists hold bare pointers and are reused while the stamp is unchanged, so any change to the
  // tree or to what is active or enabled has to change the stamp. Whether a drawable has anything
  // to draw is not cached; Render asks every time.
  if (!drawables_.made || drawables_.stamp != scene_->stamp()) {
    drawables_.world.clear();
    drawables_.ui.clear();
    // A canvas at the top holds the UI, drawn over the world in canvas pixels.
    for (auto& top : scene_->root().children())
      CollectDrawables(*top, top->GetComponent<Canvas>() ? drawables_.ui : drawables_.world);
    drawables_.stamp = scene_->stamp();
    drawables_.made = true;
  }
  return drawables_;
}

bool Engine::Render(bool full) {
  input_->SceneChanged();
  if (!renderer_) return false;
  Camera* cam = mainCamera_;
  // Without a camera the screen is cleared to black and the world is skipped, but the UI is still
  // drawn.
  renderer_->Clear(cam ? cam->background : Color{0, 0, 0, 1});
  const Drawables& all = CurrentDrawables();
  auto shown = [](const std::vector<Drawable*>& from, std::vector<Drawable*>& out) {
    for (Drawable* d : from)
      if (d->drawsSomething()) out.push_back(d);
  };
  std::vector<Drawable*> world, ui;
  shown(all.world, world);
  shown(all.ui, ui);
  if (cam) {
    // Stable, so drawables with equal sorting order keep their tree order.
    std::stable_sort(world.begin(), world.end(),
                     [](Drawable* a, Drawable* b) { return a->sortingOrder() < b->sortingOrder(); });
    const Affine toScreen = cam->WorldToScreen();
    for (Drawable* d : world) d->Draw(*renderer_, toScreen);
  }
  // Two passes put the drawables marked as on top over the rest of the UI, keeping tree order
  // within each pass.
  for (const bool top : {false, true})
    for (Drawable* d : ui)
      if (d->drawnOnTop() == top) d->Draw(*renderer_, Affine{});
  return renderer_->EndFrame(full);
}

// Ancestors are checked once through activeInHierarchy, so the walk down needs only each object's
// own flag. Position is not considered: an object off the screen still counts as visible.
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
  d.interacting = input_->HasPending() || input_->pointerHeld() || loading_ != nullptr;
  // The floor avoids dividing by zero when game time is stopped; a game wait then becomes so long
  // that real-time waits decide.
  const double scale = std::max(1e-6, clock_.timeScale);
  // nextGame is a point on the game clock while nextChange is already a remaining time, so only
  // the first has the clock subtracted. At a time scale of 0.5, 2 game seconds are 4 real ones.
  const double game = std::min(w.nextGame - clock_.gameTime, t.nextChange) / scale;
  // An overdue wait gives 0, never a negative time.
  d.wake = std::max(0.0, std::min(game, w.nextReal - clock_.realTime));
  return d;
}

bool Engine::NeedsFrame() const {
  const Demand d = FrameDemand();
  return d.moving || d.ambient || d.polling || d.interacting;
}

// Unlike NeedsFrame, this ignores endless tweens, polling and input, and answers only whether
// something finite is in motion.
bool Engine::Animating() const {
  if (scene_->tweens().AnyVisible([this](const Object& o) { return VisibleForFrames(o); }, true)) return true;
  return scene_->FrameWants().moving;
}

double Engine::SecondsUntilWake() const { return FrameDemand().wake; }

void Engine::SendPause(bool paused) {
  scene_->Broadcast([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Engine::SendQuit() {
  // Frame calls this on every frame once quit_ is set, but components must hear of it once. The
  // commit follows the broadcast so that whatever they save on quitting reaches the file.
  if (quitSent_) return;
  quitSent_ = true;
  scene_->Broadcast([](Component& c) { c.OnApplicationQuit(); });
  store_->CommitIfDirty();
}

}  // namespace tessoro::platform
