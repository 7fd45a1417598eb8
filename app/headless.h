// The headless backend as a session: SDL's software renderer on a surface,
// the real game loaded, and console commands run one line at a time. The
// console reads lines from standard input; tests and benchmarks call
// Command directly.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app_setup.h"
#include "app/console_commands.h"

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
