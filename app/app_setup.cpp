/*
 * Turns the command line into an Options value, then turns that value into a running engine.
 * ParseOptions checks and stores each argument, and MakeEngine fills an EngineConfig from the
 * result, falling back to defaults for folders and seed where nothing was given. Failures come
 * back as false or null, with a message written only when the caller passed a string for it.
 * ApplyAdsOption stands apart because it acts on a live ad manager rather than on the
 * configuration.
 */
#include "app/app_setup.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "game/register.h"
#include "platform/app/application.h"
#include "platform/core/log.h"
#include "platform/store/log_file.h"
#include "platform/locale/localization.h"
#include "platform/engine/platform_backends.h"
#include "platform/services/ad_sandbox.h"
#include "platform/store/data_dir.h"
#include "platform/store/posix_files.h"
#include "services/ads_manager.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

const char* UsageText() {
  return "Usage: tessoro [OPTION]...\n"
         "Play Tessoro Block, a tile-merging puzzle, in a window.\n"
         "\n"
         "  --headless            run the automation console on standard input (no window)\n"
         "  --console             open the window and also take console commands on standard input\n"
         "  --data-dir DIR        keep the player's data in DIR (default $XDG_DATA_HOME/tessoro)\n"
         "  --asset-dir DIR       read the game's data (sprites, scenes, sounds) from DIR\n"
         "  --seed N              seed of the random source (default: from the clock)\n"
         "  --lang NAME           start in this language: English or Chinese(Simplified)\n"
         "  --system-language TAG act as if the system language were TAG (e.g. zh-TW)\n"
         "  --ads on|off          whether the ad stand-in has ads to show (window: on, console: off)\n"
         "  --renderer NAME       the window's renderer: auto (default), software or opengl\n"
         "  -h, --help            show this help and exit\n"
         "  --version             show the version and exit\n";
}

// The two literals and the macro are joined at compile time, so TESSORO_VERSION must expand to a
// string literal.
const char* VersionText() { return "tessoro " TESSORO_VERSION "\n"; }

// Fields are written as the arguments are read, so after a false return the options before the bad
// one are already set. A repeated option keeps its last value. Help and version do not end the
// loop: a bad argument after them still fails the parse.
bool ParseOptions(int argc, char** argv, Options& o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i past the value, so the loop never sees it as an option. Whatever follows is taken,
    // even with a leading dash: "--data-dir --headless" names a folder called "--headless".
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        if (error) *error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--console") {
      o.console = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      // An empty path would silently mean the default folder, or the
      // working directory in some callers: refuse it rather than guess.
      if (v.empty()) {
        if (error) *error = "--data-dir needs a folder, not an empty path";
        return false;
      }
      o.dataDir = v;
    } else if (a == "--asset-dir") {
      if (!value(v)) return false;
      o.assetDir = v;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      // Parsing stops at the first character that is not a digit, hence the check that the end was
      // reached: "12x" reads 12 but stops at the x and is refused. An empty value, a minus sign or
      // a number beyond 64 bits sets r.ec instead.
      const auto r = std::from_chars(v.data(), v.data() + v.size(), o.seed);
      if (r.ec != std::errc{} || r.ptr != v.data() + v.size()) {
        if (error) *error = "--seed needs a whole number, not \"" + v + "\"";
        return false;
      }
      // A flag of its own, because 0 is a valid seed and could not otherwise be told from no seed.
      o.seedGiven = true;
    } else if (a == "--lang") {
      if (!value(o.lang)) return false;
      if (o.lang != "English" && o.lang != "Chinese(Simplified)") {
        if (error) *error = "--lang must be English or Chinese(Simplified), not \"" + o.lang + "\"";
        return false;
      }
    } else if (a == "--ads") {
      if (!value(o.ads)) return false;
      if (o.ads != "on" && o.ads != "off") {
        if (error) *error = "--ads must be on or off, not \"" + o.ads + "\"";
        return false;
      }
    } else if (a == "--renderer") {
      if (!value(o.renderer)) return false;
      if (o.renderer != "auto" && o.renderer != "software" && o.renderer != "opengl") {
        if (error) *error = "--renderer must be auto, software or opengl, not \"" + o.renderer + "\"";
        return false;
      }
    } else if (a == "--system-language") {
      // Any tag is accepted here, but MakeEngine uses it only when --lang is absent.
      if (!value(o.systemLanguage)) return false;
    } else {
      // A lone "-" has size 1, so it is reported as an unexpected argument, while "-x" is an
      // unrecognized option.
      if (error) *error = (a.size() > 1 && a[0] == '-' ? "unrecognized option '" : "unexpected argument '") + a + "'";
      return false;
    }
  }
  return true;
}

// Does nothing when there is no ad manager or its SDK is not an AdSandbox. An empty ads choice
// takes defaultFill.
void ApplyAdsOption(const Options& o, bool defaultFill) {
  AdsManager* ads = AdsManager::Instance();
  if (auto* box = ads ? dynamic_cast<AdSandbox*>(ads->sdk()) : nullptr)
    box->fill = o.ads.empty() ? defaultFill : o.ads == "on";
}

std::unique_ptr<Engine> MakeEngine(const Options& o, std::string* error) {
  EngineConfig cfg;
  cfg.assetDir = o.assetDir.empty() ? AssetDirBesideProgram(TESSORO_ASSETS_FROM_PROGRAM) : o.assetDir;
  // The error_code overload reports a missing or unreadable path as false instead of throwing, so
  // both end in the message below.
  if (std::error_code ec; !std::filesystem::is_directory(cfg.assetDir / "scenes", ec)) {
    if (error)
      *error = o.assetDir.empty() ? fmt::format("no game data in {} (looked beside the program; --asset-dir DIR names "
                                                "another folder)",
                                                cfg.assetDir.string())
                                  : fmt::format("--asset-dir {} holds no game data (no scenes folder)",
                                                cfg.assetDir.string());
    return nullptr;
  }
  cfg.dataDir = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
  cfg.seed = o.seedGiven ? o.seed
                         : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::string e;
  // Must come before the log is opened, since tessoro.log lives in this folder.
  if (!EnsureDir(cfg.dataDir, &e)) {
    if (error) *error = e;
    return nullptr;
  }
  // The log and the language choice outlive any one engine, so they hold
  // files of their own in the same place. The choice is the player's data
  // and goes where the settings go (the browser's storage on the page).
  log::OpenFile(cfg.dataDir / "tessoro.log", std::make_shared<PosixFiles>());
  const std::shared_ptr<Files> choiceFiles = o.files ? o.files() : PlatformFiles();
  log::Info("game data from {}", cfg.assetDir.string());
  cfg.assets = std::make_shared<PosixFiles>();
  // A failed load is only logged, and the engine is still created.
  if (!Localization::Load(cfg.assetDir / "locale", &e, cfg.assets.get())) log::Error("{}", e);
  Localization::SetChoiceFile(cfg.dataDir / "language.json", choiceFiles);
  cfg.files = o.files;
  cfg.audioBackend = o.audio;
  cfg.wallClock = o.wallClock;
  cfg.jobs = o.jobs;
  if (!o.drawNothing) {
    cfg.images = PlatformImageDecoder();
    cfg.fonts = PlatformFontRasteriser();
  }
  auto engine = std::make_unique<Engine>(cfg);
  // A language name on the command line stands for a system set to it.
  engine->app().OverrideSystemLanguage(o.lang.empty() ? o.systemLanguage : o.lang == "English" ? "en" : "zh-CN");
  engine->app().OverrideOnline(o.online);
  // Reads through the engine's own assets, so it can only follow the engine's creation.
  services::ServiceSettings::Of(*engine).Load(engine->assets(), cfg.assetDir / "config" / "services.json");
  RegisterGameComponents(engine->registry());
  return engine;
}
