// The desktop front end: a portrait window (540 × 960 by default, resizable,
// the picture scaled and letterboxed, HiDPI aware) on SDL2. The loop runs
// frames only while something moves and otherwise sleeps on events, so an
// idle screen costs no CPU.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_setup.h"
#include "app/headless.h"
#include "app/sdl_session.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "services/ads_manager.h"

using namespace tessoro::platform;

namespace {

Vec2 ToScreen(const Engine& e, float x, float y) { return {x, e.screenSize().y - y}; }

void HandleEvent(Engine& engine, const SDL_Event& ev, int& fingers, bool& running) {
  Input& in = engine.input();
  switch (ev.type) {
    case SDL_QUIT: running = false; break;
    case SDL_KEYDOWN:
      if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) in.PressKey(Key::Back);
      if (ev.key.keysym.sym == SDLK_F3) in.PressKey(Key::Events);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT)
        in.Push({PointerEvent::Type::Down, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))});
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT)
        in.Push({PointerEvent::Type::Up, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))});
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.state & SDL_BUTTON_LMASK)
        in.Push({PointerEvent::Type::Move, ToScreen(engine, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y))});
      break;
    case SDL_FINGERDOWN: in.SetTouchCount(++fingers); break;
    case SDL_FINGERUP:
      fingers = std::max(0, fingers - 1);
      in.SetTouchCount(fingers);
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED) engine.SendPause(true);
      if (ev.window.event == SDL_WINDOWEVENT_RESTORED) engine.SendPause(false);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: engine.resources().DropTextures(); break;
    default: break;
  }
}

// Console lines read from standard input on a thread of their own and run on
// the main thread between frames; each arrival wakes the sleeping loop.
class StdinLines {
 public:
  StdinLines() : shared_(std::make_shared<Shared>()), wake_(SDL_RegisterEvents(1)) {
    std::thread([shared = shared_, wake = wake_] {
      std::string line;
      while (std::getline(std::cin, line)) {
        {
          std::lock_guard lock(shared->mutex);
          shared->lines.push_back(line);
        }
        SDL_Event ev{};
        ev.type = wake;
        SDL_PushEvent(&ev);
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
  SdlSession sdl;
  if (!sdl.ok()) {
    log::Error("{}", sdl.error());
    return 1;
  }
  std::string error;
  auto engine = MakeEngine(o, &error);
  if (!engine) {
    log::Error("{}", error);
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  const Vec2 design = engine->screenSize();
  SDL_Window* window = SDL_CreateWindow("Tessoro Block", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        static_cast<int>(design.x), static_cast<int>(design.y),
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    log::Error("cannot open a window: {}", SDL_GetError());
    return 1;
  }
  SDL_SetWindowMinimumSize(window, 270, 480);
  SDL_Renderer* sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer) {
    log::Error("cannot create a renderer: {}", SDL_GetError());
    SDL_DestroyWindow(window);
    return 1;
  }
  int rc = 0;
  {
    Renderer renderer(sdlRenderer, engine->resources(), design);
    engine->AttachRenderer(&renderer);
    // Images are decoded at the size the window shows them.
    engine->resources().SetTargetScale(renderer.outputScale());
    if (!engine->LoadScene(0, &error)) {
      log::Error("{}", error);
      rc = 1;
    } else {
      bool running = true, firstPresented = false, adsApplied = false;
      int fingers = 0;
      std::unique_ptr<ConsoleCommands> console;
      std::unique_ptr<StdinLines> lines;
      if (o.console) {
        console = std::make_unique<ConsoleCommands>(*engine, renderer);
        lines = std::make_unique<StdinLines>();
      }
      auto last = std::chrono::steady_clock::now();
      while (running && !engine->quitRequested()) {
        SDL_Event ev;
        if (!engine->NeedsFrame()) {
          // Nothing moves: sleep until an event or the next timed wake-up.
          const double wait = engine->SecondsUntilWake();
          const int ms = std::isinf(wait) ? -1 : static_cast<int>(std::ceil(wait * 1000));
          if (ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, std::max(1, ms)))
            HandleEvent(*engine, ev, fingers, running);
        }
        while (SDL_PollEvent(&ev)) HandleEvent(*engine, ev, fingers, running);
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
        last = now;
        engine->Frame(dt);
        if (!adsApplied && AdsManager::Instance()) {
          ApplyAdsOption(o, true);
          adsApplied = true;
        }
        if (lines && adsApplied)
          for (const std::string& line : lines->Take()) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::cout << console->Command(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << std::endl;
            if (console->quitRequested()) running = false;
          }
        engine->Render();
        renderer.Present();
        if (!firstPresented) {
          firstPresented = true;
          log::Info("first frame presented after {:.1f} ms",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
        // Without vsync (some X servers) keep to about 60 frames a second.
        const auto spent = std::chrono::steady_clock::now() - now;
        if (spent < std::chrono::milliseconds(16))
          SDL_Delay(static_cast<Uint32>(16 - std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
      }
    }
    engine->SendQuit();
    engine.reset();
  }
  SDL_DestroyRenderer(sdlRenderer);
  SDL_DestroyWindow(window);
  return rc;
}
