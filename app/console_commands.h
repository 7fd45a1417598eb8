// The console's command table on a running game, shared by every front end
// (the headless session, the window's --console, the browser page's hook):
// one line in, one JSON reply out.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tessoro::platform {
class Engine;
class Renderer;
class FrameDriver;
}  // namespace tessoro::platform

// The console's commands on a running game and its renderer: the headless
// session's own, the window's (--console) or the browser page's.
class ConsoleCommands {
 public:
  ConsoleCommands(tessoro::platform::Engine& engine, tessoro::platform::Renderer& renderer,
                  tessoro::platform::FrameDriver& driver);
  ~ConsoleCommands();
  ConsoleCommands(const ConsoleCommands&) = delete;
  ConsoleCommands& operator=(const ConsoleCommands&) = delete;

  // One console line → its reply; a refused command answers ok: false.
  nlohmann::ordered_json Command(const std::string& line);
  bool quitRequested() const;
  // Runs frames until the home screen is up; false after a while without it.
  bool WaitForGame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

