// The engine: one frame function that never blocks, the current scene and
// background scene loading, and the services components reach through it
// (clock, random source, input, assets, renderer, audio, settings store).
// Backends (desktop window, headless console) own an Engine and call Frame.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/scene_loader.h"

namespace tessoro::platform {

class Renderer;
class Drawable;
class Resources;
class AudioSystem;
class AudioBackend;
class SettingsStore;
class Files;
class Camera;
class Input;
class ActivityBridge;
class ImageDecoder;
class FontRasteriser;
class Application;
class CrashReporting;
class BackgroundJobs;

struct EngineConfig {
  std::filesystem::path assetDir;
  std::filesystem::path dataDir;
  std::uint64_t seed = 0;
  Vec2 designSize{540, 960};
  // Scene files by build index, below assetDir/scenes.
  std::vector<std::string> buildScenes{"loading.json", "game.json"};
  // Clips played as music: decoded once when they first play, not with the
  // effects at load.
  std::vector<std::string> musicClips{"bgmusic"};
  // The data files' backend; empty: the platform's (the disk on the desktop).
  std::function<std::unique_ptr<Files>()> files;
  // The shipped files (sprites, locale, service settings), only ever read;
  // empty: the disk. Apart from the data files because a port keeps the two
  // in different places (a page's packaged files, its local storage).
  std::shared_ptr<Files> assets;
  // The sound's backend; empty: the platform's (SDL_mixer on the desktop).
  std::function<std::unique_ptr<AudioBackend>()> audioBackend;
  // Where a background scene load decodes; empty: the platform's (a few
  // threads on the desktop).
  std::function<std::unique_ptr<BackgroundJobs>()> jobs;
  // Seconds since the epoch, for what counts calendar time across runs (the
  // rating prompt); empty: the system clock.
  std::function<std::int64_t()> wallClock;
  // The sprites of the keyboard focus ring (a plain frame without it) and
  // of the glow round a button under the mouse (none without it).
  std::string focusRingSprite{"focus_ring"};
  std::string hoverGlowSprite{"hover_glow"};
  // How image files and the font become pixels; without them, the null
  // ones: sizes right, no pixels (for runs that never look at the picture).
  std::shared_ptr<const ImageDecoder> images;
  std::shared_ptr<FontRasteriser> fonts;
};

// A background scene load whose activation can be held back.
class SceneLoad {
 public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_.load(); }
  bool allowSceneActivation = false;
  // Why the load was refused (once done); empty when it succeeded.
  const std::string& error() const { return error_; }

 private:
  friend class Engine;
  struct Stats {
    int sprites = 0, clips = 0, threads = 0;
    double decodeMs = 0;
  };
  Stats stats_;
  std::atomic<float> progress_{0};
  std::atomic<bool> ready_{false};
  std::atomic<bool> done_{false};
  std::string error_;
  SceneData data;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineConfig& config() const { return config_; }
  Clock& clock() { return clock_; }
  RoutineClock routineClock() const { return clock_.routineClock(); }
  Random& random() { return random_; }
  Input& input() { return *input_; }
  Resources& resources() { return *resources_; }
  AudioSystem& audio() { return *audio_; }
  SettingsStore& store() { return *store_; }
  Files& files() { return *files_; }
  Files& assets() { return *config_.assets; }
  ComponentRegistry& registry() { return registry_; }
  ActivityBridge& activity() { return *activity_; }
  // Another bridge in place of the desktop's (a test's, a port's).
  void SetActivity(std::unique_ptr<ActivityBridge> bridge);
  // Links, the network and the system language, and their stand-ins.
  Application& app() { return *app_; }
  // Crash capture (the crash manager arms it), and another in its place.
  CrashReporting& crashes() { return *crashes_; }
  void SetCrashReporting(std::unique_ptr<CrashReporting> crashes);
  std::int64_t WallSeconds() const;
  // A routine's id, never given twice by this engine (0 means none).
  RoutineId TakeRoutineId() { return nextRoutineId_++; }
  // A scene's serial, never given twice by this engine (see Scene::Stamp).
  std::uint64_t TakeSceneSerial() { return ++sceneSerials_; }
  Scene& scene() { return *scene_; }
  // State of the layers above that lives as long as this engine, one of
  // each type, made on first use (the outside services' settings).
  template <class T>
  T& Owned() {
    std::shared_ptr<void>& slot = owned_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  Vec2 screenSize() const { return config_.designSize; }

  Camera* mainCamera() const { return mainCamera_; }
  void SetMainCamera(Camera* c) { mainCamera_ = c; }

  void AttachRenderer(Renderer* r) { renderer_ = r; }
  Renderer* renderer() const { return renderer_; }

  // Loads a scene by build index at once (start-up), replacing the current one.
  // `shown`, when given, is called with the scene's camera colour once the
  // scene is read and before its images are decoded, so a window can show it.
  bool LoadScene(int buildIndex, std::string* error, const std::function<void(Color)>& shown = {});
  std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
  Object* Instantiate(const Template& t, Object* parent = nullptr);

  // One frame: realDt seconds of wall time, of which gameDt count as play
  // (the frame driver caps gameDt after a stall). Never blocks.
  void Frame(double realDt, double gameDt);
  void Frame(double dt) { Frame(dt, dt); }
  // Records the current frame and draws what changed since the last one
  // (everything when `full`). False when the picture did not change, so
  // nothing needs presenting.
  bool Render(bool full = false);

  // What the frame loop must do next (see FrameDriver).
  struct Demand {
    bool moving = false;       // something shown moves: tick and draw every frame
    bool ambient = false;      // only endless motion that draws the eye is shown
    bool polling = false;      // a routine waits for the next frame or a condition
    bool interacting = false;  // input waiting, a pointer held, a scene loading
    double wake;               // real seconds until a timed wait or tween is due
  };
  Demand FrameDemand() const;
  // Whether the next frame should come at once; otherwise the loop may sleep
  // until an event or for SecondsUntilWake().
  bool NeedsFrame() const;
  // Something shown is moving: a tween on a visible object or a component
  // that animates. Timed waits, idle routines and endless loops (a spinning
  // hint) do not count: they never settle.
  bool Animating() const;
  double SecondsUntilWake() const;

  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Application paused / resumed and quitting, broadcast to components.
  void SendPause(bool paused);
  void SendQuit();

 private:
  void FinishLoad();
  bool VisibleForFrames(const Object& o) const;
  // What could draw, found by walking the tree once for each change of it;
  // whether each draws something this frame is asked as it is drawn.
  struct Drawables {
    Scene::Stamp stamp;
    bool made = false;
    std::vector<Drawable*> world, ui;  // in tree order
  };
  const Drawables& CurrentDrawables();

  EngineConfig config_;
  Clock clock_;
  Random random_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<Files> files_;  // outlives the store
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<ActivityBridge> activity_;
  std::unique_ptr<Application> app_;
  std::unique_ptr<CrashReporting> crashes_;
  std::unique_ptr<BackgroundJobs> jobs_;
  RoutineId nextRoutineId_ = 1;
  std::uint64_t sceneSerials_ = 0;
  ComponentRegistry registry_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> owned_;  // outlives the scene
  std::unique_ptr<Scene> scene_;
  Camera* mainCamera_ = nullptr;
  Renderer* renderer_ = nullptr;
  Drawables drawables_;
  std::shared_ptr<SceneLoad> loading_;
  // The last scene loaded at once (the loading scene), for the start-up log.
  struct {
    std::string name;
    std::chrono::steady_clock::time_point started, built;
  } firstScene_;
  bool startupLogged_ = false;
  bool quit_ = false;
  bool quitSent_ = false;
};

}  // namespace tessoro::platform
