// The desktop front end: a portrait window (the largest 9:16 that fits the
// screen, or where the player left it; resizable, F11 for fullscreen, the
// picture scaled and letterboxed, HiDPI aware) on SDL2. The frame driver
// decides when to tick and draw; between its wake-ups the loop sleeps on
// events, so an idle screen costs no CPU.
#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/app_setup.h"
#include "app/game_window.h"
#include "app/headless.h"
#include "app/motion_hints.h"
#include "app/quit_signals.h"
#include "app/sdl_session.h"
#include "app/window_state.h"
#include "game/game_mng.h"
#include "platform/core/allocator.h"
#include "platform/engine/frame_driver.h"
#include "platform/core/log.h"
#include "platform/render/draw_libraries.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "platform/render/sdl_render_backend.h"
#include "platform/store/files.h"
#include "platform/ui/input.h"
#include "services/ads_manager.h"

using namespace tessoro::platform;

namespace {

// Start-up is timed from here, before SDL and the engine are set up.
const auto gProcessStart = std::chrono::steady_clock::now();

double MsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart).count();
}

Vec2 ToScreen(const Engine& e, float x, float y) { return {x, e.screenSize().y - y}; }

ScreenRect FromSdl(const SDL_Rect& r) { return {r.x, r.y, r.w, r.h}; }

// The window's size, place and fullscreen state: chosen before it opens,
// followed while the player moves and resizes it, written back on F11 and
// at the end.
class WindowKeeper {
 public:
  WindowKeeper(Files& files, std::filesystem::path dataDir) : files_(files), dataDir_(std::move(dataDir)) {}

  ScreenRect Choose() {
    WindowState saved;
    restored_ = LoadWindowState(files_, dataDir_, &saved, &canSave_);
    if (restored_) {
      for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect u;
        if (SDL_GetDisplayUsableBounds(i, &u) == 0 && FitsIn(saved.rect, {}, FromSdl(u))) {
          state_ = saved;
          return state_.rect;
        }
      }
      log::Info("window: the saved {} x {} at {}, {} fits no display now; opening at the size that fits",
                saved.rect.w, saved.rect.h, saved.rect.x, saved.rect.y);
      restored_ = false;
      state_.fullscreen = saved.fullscreen;
    }
    state_.rect = FitOn(0, {});
    return state_.rect;
  }

  void Opened(SDL_Window* w) {
    window_ = w;
    SDL_SetWindowMinimumSize(w, kMinWindowWidth, kMinWindowHeight);
    if (state_.fullscreen) SetFullscreen(true);
  }

  void ToggleFullscreen() {
    SetFullscreen(!state_.fullscreen);
    Save();
  }

  void OnWindowEvent(const SDL_WindowEvent& e) {
    // The frame is known once the window manager has mapped the window: a
    // fresh fit is made again to leave room for it.
    if (e.event == SDL_WINDOWEVENT_SHOWN && !restored_ && !refitted_) {
      refitted_ = true;
      Borders b;
      if (SDL_GetWindowBordersSize(window_, &b.top, &b.left, &b.bottom, &b.right) == 0 &&
          b.top + b.left + b.bottom + b.right > 0 && !state_.fullscreen) {
        const ScreenRect r = FitOn(SDL_GetWindowDisplayIndex(window_), b);
        SDL_SetWindowSize(window_, r.w, r.h);
        SDL_SetWindowPosition(window_, r.x, r.y);
        state_.rect = r;
      }
    }
    if (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      // Fullscreen and maximised sizes are not the window's own: the size
      // kept is the one it returns to.
      const Uint32 flags = SDL_GetWindowFlags(window_);
      if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) && !state_.fullscreen) {
        SDL_GetWindowPosition(window_, &state_.rect.x, &state_.rect.y);
        SDL_GetWindowSize(window_, &state_.rect.w, &state_.rect.h);
      }
    }
  }

  void Save() {
    if (!canSave_) return;
    std::string error;
    if (!SaveWindowState(files_, dataDir_, state_, &error)) log::Warn("window: cannot save its size and place: {}", error);
  }

  // For the console's `window` line.
  nlohmann::json Json() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return {{"ok", true},
            {"fullscreen", (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0},
            {"x", x}, {"y", y}, {"w", w}, {"h", h},
            {"windowed", {{"x", state_.rect.x}, {"y", state_.rect.y}, {"w", state_.rect.w}, {"h", state_.rect.h}}}};
  }

 private:
  ScreenRect FitOn(int display, const Borders& b) const {
    SDL_Rect u;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &u) != 0) {
      log::Warn("window: the display's usable area is unknown ({}); opening at 540 x 960", SDL_GetError());
      return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960};
    }
    return FitPortrait(FromSdl(u), b);
  }

  void SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      log::Warn("window: cannot {} fullscreen: {}", on ? "enter" : "leave", SDL_GetError());
      return;
    }
    state_.fullscreen = on;
  }

  Files& files_;
  std::filesystem::path dataDir_;
  SDL_Window* window_ = nullptr;
  WindowState state_;
  bool restored_ = false, refitted_ = false, canSave_ = true;
};

// Mouse motion with no button held is offered as a hover while SDL reads
// it from the window system, and dropped there unless it moves onto or off
// a button: motion that changes nothing does not even wake the loop. Touch
// never hovers. Where the window system sends motion hints (MotionHints),
// the pointer's place is also asked for when they say so, with the way it
// went since: a button it crossed between two asks glows for an ask's
// interval before the pointer is asked again.
struct HoverTarget {
  Engine* engine;
  SDL_Renderer* renderer;
  SDL_Point lastMove;  // window pixels of the last motion with the button held
  MotionHints* hints;
  double holdUntil;    // a crossed button glows until then
};
Vec2 DesignPoint(const HoverTarget& t, SDL_Point window) {
  // Window pixels: the renderer maps events to the picture's own only after
  // the filter.
  float x = 0, y = 0;
  SDL_RenderWindowToLogical(t.renderer, window.x, window.y, &x, &y);
  return ToScreen(*t.engine, x, y);
}
bool OfferHoverAt(HoverTarget& t, SDL_Point at, const std::vector<SDL_Point>& way = {}) {
  Input& in = t.engine->input();
  const double now = SteadySeconds();
  // The ask that ends the glow brings the way the pointer went meanwhile.
  if (now < t.holdUntil) return false;
  if (way.size() < 2 || !t.hints) return in.OfferHover(t.engine->scene(), *t.engine, DesignPoint(t, at));
  std::vector<Vec2> along;
  along.reserve(way.size());
  for (const SDL_Point& p : way) along.push_back(DesignPoint(t, p));
  bool passed = false;
  const bool queued = in.OfferHoverAlong(t.engine->scene(), *t.engine, along, &passed);
  if (passed) {
    t.holdUntil = now + MotionHints::kRearmSeconds;
    t.hints->AskBy(t.holdUntil);
  }
  return queued;
}
int HoverFilter(void* data, SDL_Event* ev) {
  auto& t = *static_cast<HoverTarget*>(data);
  // A press, a touch or the pointer leaving ends a crossed button's glow.
  if (ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP || ev->type == SDL_FINGERDOWN ||
      (ev->type == SDL_WINDOWEVENT && ev->window.event == SDL_WINDOWEVENT_LEAVE))
    t.holdUntil = 0;
  // A click takes the place the window system gave it, not the last motion
  // SDL passed on: with hints that can be up to an ask behind.
  if ((ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP) && ev->button.button == SDL_BUTTON_LEFT &&
      ev->button.which != SDL_TOUCH_MOUSEID && t.hints)
    if (const auto at = t.hints->LastLeftButton(ev->type == SDL_MOUSEBUTTONDOWN)) {
      ev->button.x = at->x;
      ev->button.y = at->y;
    }
  if (ev->type != SDL_MOUSEMOTION || ev->motion.which == SDL_TOUCH_MOUSEID)
    return ev->type != SDL_MOUSEMOTION || (ev->motion.state & SDL_BUTTON_LMASK) ? 1 : 0;
  if (ev->motion.state & SDL_BUTTON_LMASK) {
    t.lastMove = {ev->motion.x, ev->motion.y};
    return 1;
  }
  if (!t.engine || !t.renderer) return 1;
  return OfferHoverAt(t, {ev->motion.x, ev->motion.y}) ? 1 : 0;
}

// The pointer's place, asked for when a motion hint is due: a drag's move,
// or a hover.
void FollowPointer(HoverTarget& t, const PointerAt& p) {
  if (!t.engine || !t.renderer) return;
  if (!p.leftHeld) {
    OfferHoverAt(t, {p.x, p.y}, p.way);
    return;
  }
  if (t.lastMove.x == p.x && t.lastMove.y == p.y) return;
  t.lastMove = {p.x, p.y};
  float x = 0, y = 0;
  SDL_RenderWindowToLogical(t.renderer, p.x, p.y, &x, &y);
  t.engine->input().Push({PointerEvent::Type::Move, ToScreen(*t.engine, x, y)});
}

// The keys of play on the board. Only the arrows repeat while held: a held
// D or B must not pay for a second tool use.
std::optional<Key> BoardKey(SDL_Keycode sym, bool repeat) {
  switch (sym) {
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    default: break;
  }
  if (repeat) return std::nullopt;
  switch (sym) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_d: return Key::D;
    case SDLK_b: return Key::B;
    default: return std::nullopt;
  }
}

void HandleEvent(Engine& engine, FrameDriver& driver, Renderer& renderer, WindowKeeper& keeper, const SDL_Event& ev,
                 int& fingers, bool& running) {
  Input& in = engine.input();
  switch (ev.type) {
    case SDL_QUIT: running = false; break;
    case SDL_KEYDOWN:
      if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) in.PressKey(Key::Back);
      if (ev.key.keysym.sym == SDLK_F3) in.PressKey(Key::Events);
      if (ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) keeper.ToggleFullscreen();
      if (auto k = BoardKey(ev.key.keysym.sym, ev.key.repeat != 0)) in.PressKey(*k);
      // Tab repeats while held, as it does everywhere; a held P pauses once.
      if (ev.key.keysym.sym == SDLK_TAB) in.PressKey(ev.key.keysym.mod & KMOD_SHIFT ? Key::BackTab : Key::Tab);
      if (ev.key.keysym.sym == SDLK_p && !ev.key.repeat) in.PressKey(Key::Pause);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        in.Push({PointerEvent::Type::Down, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)),
                 ev.button.which != SDL_TOUCH_MOUSEID});
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT)
        in.Push({PointerEvent::Type::Up, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)),
                 ev.button.which != SDL_TOUCH_MOUSEID});
      break;
    case SDL_MOUSEMOTION:
      // Motion with no button held has been offered as a hover already
      // (HoverFilter); what reaches here changed the hovered button.
      if (ev.motion.state & SDL_BUTTON_LMASK)
        in.Push({PointerEvent::Type::Move, ToScreen(engine, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))});
      break;
    case SDL_FINGERDOWN:
      in.SetTouchCount(++fingers);
      in.LeaveHover(engine.scene(), engine);
      break;
    case SDL_FINGERUP:
      fingers = std::max(0, fingers - 1);
      in.SetTouchCount(fingers);
      break;
    case SDL_WINDOWEVENT:
      keeper.OnWindowEvent(ev.window);
      if (ev.window.event == SDL_WINDOWEVENT_LEAVE) in.LeaveHover(engine.scene(), engine);
      // A window the player left, by focus or by minimising, pauses a game
      // in play; coming back leaves it to the player to resume.
      if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        engine.SendPause(true);
      if (ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
        engine.SendPause(false);
      // A new size gets a new surface; an uncovered window shows it whole again.
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) renderer.Invalidate();
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
          ev.window.event == SDL_WINDOWEVENT_RESTORED)
        driver.Invalidate();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      engine.resources().DropTextures();
      renderer.Invalidate();
      driver.Invalidate();
      break;
    default: break;
  }
}

// Wakes the loop from another thread where it waits on file descriptors
// itself rather than in SDL. Open for the whole run: the line reader,
// blocked on a read at exit, may still write to it.
class Waker {
 public:
  Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  int fd() const { return fd_; }
  void Wake() const {
    const std::uint64_t one = 1;
    // A full counter already says what this write would.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
  void Drain() const {
    std::uint64_t n = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd_, &n, sizeof n);
  }

 private:
  int fd_;
};

// A sleep in whole milliseconds, at least one; -1 for no end.
int WaitMs(double seconds) {
  return std::isinf(seconds) ? -1 : std::max(1, static_cast<int>(std::min(3.6e6, std::ceil(seconds * 1000))));
}

// Sleeps up to `seconds` (infinity: until something comes) on the window
// system's connection, the console's lines and the quit signals, then lets
// SDL read what came, once. SDL's own wait pumps the connection two or three
// times a wake-up, each pump several reads that find nothing. A wait that
// ends for the pointer's ask alone, with nothing come, skips the pump too:
// the flush before it took in what was read, and the ask reads the rest.
void WaitOnConnection(MotionHints& hints, const Waker& waker, double seconds, bool forAskAlone) {
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && !hints.FlushAndLookQueued()) {
    pollfd fds[3] = {{hints.ConnectionFd(), POLLIN, 0}, {waker.fd(), POLLIN, 0}, {QuitSignalFd(), POLLIN, 0}};
    const int ready = ::poll(fds, QuitSignalFd() >= 0 ? 3 : 2, WaitMs(seconds));
    if (fds[1].revents & POLLIN) waker.Drain();
    if (ready == 0 && forAskAlone) return;
  }
  SDL_PumpEvents();
}

// Console lines read from standard input on a thread of their own and run on
// the main thread between frames; each arrival wakes the sleeping loop.
class StdinLines {
 public:
  explicit StdinLines(const Waker& waker) : shared_(std::make_shared<Shared>()), wake_(SDL_RegisterEvents(1)) {
    std::thread([shared = shared_, wake = wake_, waker = &waker] {
      std::string line;
      while (std::getline(std::cin, line)) {
        {
          std::lock_guard lock(shared->mutex);
          shared->lines.push_back(line);
        }
        SDL_Event ev{};
        ev.type = wake;
        SDL_PushEvent(&ev);
        waker->Wake();
      }
    }).detach();  // blocked on a read at exit; the process ends it
  }
  std::deque<std::string> Take() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->lines, {});
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::deque<std::string> lines;
  };
  std::shared_ptr<Shared> shared_;
  Uint32 wake_;
};

}  // namespace

int RunDesktop(const Options& o) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  const bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
  if (!asked || !*asked) {
    if (!x11 && !wayland) {
      std::fputs("tessoro: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
                 "use --headless to play on the console\n", stderr);
      return 1;
    }
    // A compositor that is not there would only complain on the terminal.
    // SDL refuses a hint whose variable is set, even to nothing.
    if (asked) unsetenv("SDL_VIDEODRIVER");
    if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  SdlSession sdl;
  if (!sdl.ok()) {
    std::fprintf(stderr, "tessoro: cannot open a window: %s\n", sdl.error().c_str());
    return 1;
  }
  // Without a display SDL falls back to drivers that draw nowhere: a window
  // nobody sees, waiting for input that never comes.
  const std::string video = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((video == "offscreen" || video == "dummy" || video == "evdev") && !(asked && video == asked)) {
    std::fprintf(stderr, "tessoro: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are %s); "
                         "use --headless to play on the console\n",
                 x11 || wayland ? "set, but none answers" : "unset");
    return 1;
  }
  std::string error;
  auto engine = MakeEngine(o, &error);
  if (!engine) {
    log::Error("{}", error);
    return 1;
  }
  if (!sdl.audioNote().empty()) log::Info("{}", sdl.audioNote());
  log::Info("video driver: {}", video);
  const Vec2 design = engine->screenSize();
  WindowKeeper keeper(engine->files(), engine->config().dataDir);
  const ScreenRect at = keeper.Choose();
  // Setting a filter discards the events already queued, the window's first
  // ones among them: it is set before the window opens and aimed later.
  HoverTarget hover{};
  SDL_SetEventFilter(HoverFilter, &hover);
  struct FilterOff {
    ~FilterOff() { SDL_SetEventFilter(nullptr, nullptr); }
  } filterOff;
  GameWindow window;
  if (!OpenGameWindow(o.renderer, "Tessoro Block", at, window, &error)) {
    log::Error("{}", error);
    return 1;
  }
  keeper.Opened(window.window.get());
  log::Info("renderer: {} ({}); window {} x {} at {}, {}", window.name, window.reason, at.w, at.h, at.x, at.y);
  int rc = 0;
  {
    auto backend = std::make_unique<SdlRenderBackend>(window.renderer.get(), design);
    backend->SetWindowSurface(window.window.get());
    Renderer renderer(std::move(backend), engine->resources(), design);
    renderer.SetLetterboxSprite("bg");
    engine->AttachRenderer(&renderer);
    // Images are decoded at the size the window shows them.
    engine->resources().SetTargetScale(renderer.outputScale());
    FrameDriver driver(*engine, SteadySeconds);
    bool firstPresented = false;
    // The window shows the loading scene's colour as soon as it is mapped,
    // not an empty window while the loading screen's images decode; the
    // image and font libraries are opened after it.
    auto showColour = [&](Color c) {
      renderer.Clear(c);
      renderer.EndFrame(true);
      renderer.Present();
      firstPresented = true;
      log::Info("first frame presented after {:.1f} ms", MsSinceStart());
      OpenDrawLibraries(nullptr);
    };
    const bool loaded = engine->LoadScene(0, &error, showColour);
    // A missing library is the cause to name, before the images it failed.
    if (!OpenDrawLibraries(&error) || !loaded) {
      log::Error("{}", error);
      rc = 1;
    } else {
      bool running = true, homeReady = false, adsApplied = false;
      int fingers = 0;
      std::unique_ptr<ConsoleCommands> console;
      std::unique_ptr<StdinLines> lines;
      static const Waker waker;
      if (o.console) {
        console = std::make_unique<ConsoleCommands>(*engine, renderer, driver);
        lines = std::make_unique<StdinLines>(waker);
      }
      std::string noHints;
      const Uint32 pointerWake = SDL_RegisterEvents(1);
      const std::unique_ptr<MotionHints> hints = MakeX11MotionHints(
          window.window.get(), SteadySeconds,
          [pointerWake] {
            SDL_Event wake{};
            wake.type = pointerWake;
            SDL_PushEvent(&wake);
          },
          &noHints);
      if (hints)
        log::Info("pointer: motion hints, the pointer asked for at most every {:.0f} ms while no button is held ({})",
                  MotionHints::kRearmSeconds * 1000, noHints);
      else
        log::Info("pointer: every motion event ({})", noHints);
      hover = {engine.get(), window.renderer.get(), {-1, -1}, hints.get(), 0};
      // The driver plans its next wake-up by walking the scene; a wake-up for
      // the pointer alone that changed nothing keeps the plan it had.
      bool plan = true;
      double wakeAt = 0;
      while (running && !engine->quitRequested()) {
        SDL_Event ev;
        if (plan) {
          const double s = driver.SecondsToSleep();
          wakeAt = std::isinf(s) ? HUGE_VAL : SteadySeconds() + s;
        }
        // Sleep until an event, the driver's next wake-up or the pointer's.
        const double now = SteadySeconds();
        const double untilDriver = std::max(0.0, wakeAt - now);
        const double untilAsk = hints ? hints->SecondsToRearm(now) : HUGE_VAL;
        const double wait = std::min(untilDriver, untilAsk);
        bool pointerOnly = true;
        auto handle = [&](const SDL_Event& e) {
          pointerOnly = pointerOnly && (e.type == pointerWake || (e.type == SDL_MOUSEMOTION &&
                                                                  !(e.motion.state & SDL_BUTTON_LMASK)));
          HandleEvent(*engine, driver, renderer, keeper, e, fingers, running);
        };
        if (wait > 0 && hints && waker.fd() >= 0) {
          WaitOnConnection(*hints, waker, wait, untilAsk < untilDriver);
        } else if (wait > 0) {
          const int ms = WaitMs(wait);
          if (ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, ms)) handle(ev);
        } else {
          SDL_PumpEvents();
        }
        // The wait or the pump read all the window system had sent: what it
        // queued is taken without reading the connection again for each
        // event.
        while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(ev);
        if (hints)
          if (const auto at = hints->RearmIfDue(SteadySeconds())) FollowPointer(hover, *at);
        const bool ticked = driver.Pump();
        plan = !pointerOnly || ticked || engine->input().HasPending() || SteadySeconds() >= wakeAt;
        if (!adsApplied && AdsManager::Instance()) {
          ApplyAdsOption(o, true);
          adsApplied = true;
        }
        if (lines && adsApplied) {
          bool ran = false;
          for (const std::string& line : lines->Take()) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            if (line == "window") {
              std::cout << keeper.Json().dump() << std::endl;
              continue;
            }
            if (line == "pointer") {
              const nlohmann::json p = {{"ok", true}, {"hints", hints != nullptr},
                                        {"motions", hints ? hints->motions() : 0}, {"asks", hints ? hints->asks() : 0}};
              std::cout << p.dump() << std::endl;
              continue;
            }
            std::cout << console->Command(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << std::endl;
            if (console->quitRequested()) running = false;
            ran = true;
          }
          if (ran) driver.Present();
          plan = plan || ran;
        }
        if (!firstPresented && driver.presents() > 0) {
          firstPresented = true;
          log::Info("first frame presented after {:.1f} ms", MsSinceStart());
        }
        if (!homeReady) {
          GameMng* g = GameMng::instance.get();
          if (g && g->beginView && g->beginView->activeInHierarchy() && driver.presents() > 0) {
            homeReady = true;
            log::Info("home screen ready after {:.1f} ms", MsSinceStart());
            ReturnFreedPages();
          }
        }
      }
      hover = {};
    }
    keeper.Save();
    engine->SendQuit();
    engine.reset();
  }
  return rc;
}
