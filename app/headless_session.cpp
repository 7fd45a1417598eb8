// `tessoro --headless`: the real game on the headless backend (SDL's
// software renderer on a surface, no window, the clock advanced by hand),
// one console command a line from standard input.
#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "app/quit_signals.h"
#include "app/sdl_session.h"
#include "platform/app/application.h"
#include "platform/app/null_app_services.h"
#include "platform/core/log.h"
#include "platform/engine/frame_driver.h"
#include "platform/render/draw_libraries.h"
#include "platform/render/null_render_backend.h"
#include "platform/render/renderer.h"
#include "platform/render/sdl_handles.h"
#include "platform/render/sdl_render_backend.h"

using namespace tessoro::platform;
using json = nlohmann::ordered_json;

struct HeadlessSession::Impl {
  SdlSession sdl;
  std::unique_ptr<Engine> engine;
  SurfacePtr surface;
  SdlRendererPtr sdlRenderer;
  std::unique_ptr<Renderer> renderer;
  // Headless time is the frames stepped: the driver reads the engine's clock.
  std::unique_ptr<FrameDriver> driver;
  std::unique_ptr<ConsoleCommands> console;
};

HeadlessSession::HeadlessSession(const Options& o) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  impl_ = std::make_unique<Impl>();
  if (!impl_->sdl.ok()) {
    error_ = impl_->sdl.error();
    return;
  }
  // With no window to show first, a missing library is found before the
  // game is set up.
  if (!o.drawNothing && !OpenDrawLibraries(&error_)) return;
  impl_->engine = MakeEngine(o, &error_);
  if (!impl_->engine) return;
  // Links are recorded, not opened; the network and the language are the device's.
  Application& app = impl_->engine->app();
  app.SetDevice(std::make_unique<NullAppServices>(app.ReleaseDevice()));
  const Vec2 design = impl_->engine->screenSize();
  std::unique_ptr<RenderBackend> backend;
  if (o.drawNothing) {
    backend = std::make_unique<NullRenderBackend>(static_cast<int>(design.x), static_cast<int>(design.y));
  } else {
    impl_->surface.reset(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(design.x), static_cast<int>(design.y), 32,
                                                        SDL_PIXELFORMAT_ARGB8888));
    if (impl_->surface) impl_->sdlRenderer.reset(SDL_CreateSoftwareRenderer(impl_->surface.get()));
    if (!impl_->sdlRenderer) {
      error_ = fmt::format("cannot create the software renderer: {}", SDL_GetError());
      return;
    }
    auto sdl = std::make_unique<SdlRenderBackend>(impl_->sdlRenderer.get(), design);
    sdl->SetOutputSurface(impl_->surface.get());
    backend = std::move(sdl);
  }
  impl_->renderer = std::make_unique<Renderer>(std::move(backend), impl_->engine->resources(), design);
  impl_->engine->AttachRenderer(impl_->renderer.get());
  Engine& engine = *impl_->engine;
  impl_->driver = std::make_unique<FrameDriver>(engine, [&engine] { return engine.clock().realTime; });
  impl_->console = std::make_unique<ConsoleCommands>(engine, *impl_->renderer, *impl_->driver);
  if (!impl_->engine->LoadScene(0, &error_)) return;
  if (!impl_->console->WaitForGame()) {
    error_ = "the game scene did not come up";
    return;
  }
  ApplyAdsOption(o, false);
  ok_ = true;
}

HeadlessSession::~HeadlessSession() {
  if (!impl_) return;
  if (impl_->engine) {
    impl_->engine->SendQuit();
    impl_->console.reset();
    impl_->engine.reset();
  }
  impl_->renderer.reset();
  impl_->sdlRenderer.reset();
  impl_->surface.reset();
}

Engine& HeadlessSession::engine() { return *impl_->engine; }
bool HeadlessSession::quitRequested() const { return impl_->console && impl_->console->quitRequested(); }

nlohmann::ordered_json HeadlessSession::Command(const std::string& line) {
  if (!ok_) return json{{"ok", false}, {"error", error_}};
  return impl_->console->Command(line);
}

namespace {

// Standard input a line at a time, given up as soon as a quit signal comes:
// a blocked read would otherwise keep the program from its clean quit.
class LineReader {
 public:
  // False at the end of input or on a quit signal.
  bool Next(std::string& line) {
    for (;;) {
      if (QuitSignal()) return false;
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      if (eof_) {
        if (buffer_.empty()) return false;
        line = std::exchange(buffer_, {});
        return true;
      }
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {QuitSignalFd(), POLLIN, 0}};
      if (::poll(fds, QuitSignalFd() >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[4096];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) eof_ = true;
      else buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::string buffer_;
  bool eof_ = false;
};

}  // namespace

int RunConsole(const Options& o) {
  HeadlessSession session(o);
  if (!session.ok()) {
    log::Error("{}", session.error());
    return 1;
  }
  LineReader in;
  std::string line;
  while (!session.quitRequested() && in.Next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::cout << session.Command(line).dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
  }
  // The session's end commits the store; a signal's exit status says which.
  return QuitSignal() ? 128 + QuitSignal() : 0;
}
