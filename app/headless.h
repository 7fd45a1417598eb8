// The headless backend as a session: SDL's software renderer on a surface,
// the real game loaded, and console commands run one line at a time. The
// console reads lines from standard input; tests and benchmarks call
// Command directly.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_setup.h"

namespace tessoro::platform {
class Engine;
class Renderer;
class FrameDriver;
}  // namespace tessoro::platform

// The console's commands on a running game and its renderer: the headless
// session's own, or the window's (--console).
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

class HeadlessSession {
 public:
  explicit HeadlessSession(const Options& o);
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  tessoro::platform::Engine& engine();
  // One console line → its reply.
  nlohmann::ordered_json Command(const std::string& line);
  bool quitRequested() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool ok_ = false;
  std::string error_;
};

int RunConsole(const Options& o);
