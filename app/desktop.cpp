// The desktop front end: a portrait window (540 × 960 by default, resizable,
// the picture scaled and letterboxed, HiDPI aware) on SDL2. The frame driver
// decides when to tick and draw; between its wake-ups the loop sleeps on
// events, so an idle screen costs no CPU.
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
#include "app/game_window.h"
#include "app/headless.h"
#include "app/sdl_session.h"
#include "game/game_mng.h"
#include "platform/core/frame_driver.h"
#include "platform/core/log.h"
#include "platform/render/renderer.h"
#include "platform/render/resources.h"
#include "services/ads_manager.h"

using namespace tessoro::platform;

namespace {

// Start-up is timed from here, before SDL and the engine are set up.
const auto gProcessStart = std::chrono::steady_clock::now();

double MsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gProcessStart).count();
}

Vec2 ToScreen(const Engine& e, float x, float y) { return {x, e.screenSize().y - y}; }

void HandleEvent(Engine& engine, FrameDriver& driver, Renderer& renderer, const SDL_Event& ev, int& fingers,
                 bool& running) {
  Input& in = engine.input();
  switch (ev.type) {
    case SDL_QUIT: running = false; break;
    case SDL_KEYDOWN:
      if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) in.PressKey(Key::Back);
      if (ev.key.keysym.sym == SDLK_F3) in.PressKey(Key::Events);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        in.Push({PointerEvent::Type::Down, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))});
        // Motion matters only while the button is held: a drag.
        SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT) {
        in.Push({PointerEvent::Type::Up, ToScreen(engine, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))});
        // A pointer passing over the window wakes nothing.
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
      }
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
  const Vec2 design = engine->screenSize();
  GameWindow window;
  if (!OpenGameWindow(o.renderer, "Tessoro Block", static_cast<int>(design.x), static_cast<int>(design.y), window,
                      &error)) {
    log::Error("{}", error);
    return 1;
  }
  log::Info("renderer: {} ({})", window.name, window.reason);
  SDL_SetWindowMinimumSize(window.window, 270, 480);
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  int rc = 0;
  {
    Renderer renderer(window.renderer, engine->resources(), design);
    renderer.SetWindowSurface(window.window);
    engine->AttachRenderer(&renderer);
    // Images are decoded at the size the window shows them.
    engine->resources().SetTargetScale(renderer.outputScale());
    FrameDriver driver(*engine, SteadySeconds);
    bool firstPresented = false;
    // The window shows the loading scene's colour as soon as it is mapped,
    // not an empty window while the loading screen's images decode.
    auto showColour = [&](Color c) {
      renderer.Clear(c);
      renderer.EndFrame(true);
      renderer.Present();
      firstPresented = true;
      log::Info("first frame presented after {:.1f} ms", MsSinceStart());
    };
    if (!engine->LoadScene(0, &error, showColour)) {
      log::Error("{}", error);
      rc = 1;
    } else {
      bool running = true, homeReady = false, adsApplied = false;
      int fingers = 0;
      std::unique_ptr<ConsoleCommands> console;
      std::unique_ptr<StdinLines> lines;
      if (o.console) {
        console = std::make_unique<ConsoleCommands>(*engine, renderer, driver);
        lines = std::make_unique<StdinLines>();
      }
      while (running && !engine->quitRequested()) {
        SDL_Event ev;
        // Sleep until an event or the driver's next wake-up.
        const double wait = driver.SecondsToSleep();
        if (wait > 0) {
          const int ms = std::isinf(wait) ? -1 : static_cast<int>(std::min(3.6e6, std::ceil(wait * 1000)));
          if (ms < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, std::max(1, ms)))
            HandleEvent(*engine, driver, renderer, ev, fingers, running);
        }
        while (SDL_PollEvent(&ev)) HandleEvent(*engine, driver, renderer, ev, fingers, running);
        driver.Pump();
        if (!adsApplied && AdsManager::Instance()) {
          ApplyAdsOption(o, true);
          adsApplied = true;
        }
        if (lines && adsApplied) {
          bool ran = false;
          for (const std::string& line : lines->Take()) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::cout << console->Command(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << std::endl;
            if (console->quitRequested()) running = false;
            ran = true;
          }
          if (ran) driver.Present();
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
          }
        }
      }
    }
    engine->SendQuit();
    engine.reset();
  }
  return rc;
}
