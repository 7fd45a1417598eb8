// What both front ends share: the command line, and an engine set up with
// the player's data folder, the log file, the language data and the game's
// component types.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"

struct Options {
  bool headless = false;
  bool console = false;  // the window also takes console commands on standard input
  std::filesystem::path dataDir;
  std::filesystem::path assetDir;
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string lang;            // a language name: "English", "Chinese(Simplified)"
  std::string systemLanguage;  // stands in for the system's language tag
  std::optional<bool> online;  // stands in for the device's network (nullopt: its own)
  bool help = false;
  bool version = false;
  // Whether the ad stand-in fills; "" leaves the default (on in the window,
  // off in the console so scripts are not covered by ads they did not ask for).
  std::string ads;
  // The window's renderer: "auto" (by the machine), "software" or "opengl".
  std::string renderer = "auto";
  // Stands in for the calendar (seconds since the epoch); empty: the system clock.
  std::function<std::int64_t()> wallClock;
  // Null drawing backends (sizes right, no pixels) for runs that never look
  // at the picture; not on the command line.
  bool drawNothing = false;
  // Where a scene load decodes in place of the platform's (a test of the
  // browser's loader on the desktop); not on the command line.
  std::function<std::unique_ptr<tessoro::platform::BackgroundJobs>()> jobs;
};

// Parses the command line; false with a message naming the bad argument.
bool ParseOptions(int argc, char** argv, Options& out, std::string* error);
const char* UsageText();
const char* VersionText();

// Creates the engine (SDL must be initialised). Null and a message on failure.
std::unique_ptr<tessoro::platform::Engine> MakeEngine(const Options& o, std::string* error);

// Applies the --ads choice to the running game's ad stand-in.
void ApplyAdsOption(const Options& o, bool defaultFill);
