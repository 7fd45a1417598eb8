#include "app/sdl_session.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/log.h"
#include "platform/render/draw_libraries.h"

using namespace tessoro::platform;

namespace {

// SDL's messages go to the log file only: a player's terminal shows the
// game's own lines, not a library's notes about drivers it tried.
void SdlToLog(void*, int category, SDL_LogPriority priority, const char* message) {
  const log::Level level = priority >= SDL_LOG_PRIORITY_ERROR  ? log::Level::Error
                           : priority >= SDL_LOG_PRIORITY_WARN ? log::Level::Warn
                                                               : log::Level::Debug;
  log::WriteFileOnly(level, std::string("SDL (") + std::to_string(category) + "): " + (message ? message : ""));
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

bool HasAlsaPcm() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec))
    if (e.path().filename().string().rfind("pcm", 0) == 0) return true;
  return false;
}

// The sound servers and devices this machine has, for SDL to try in turn.
// Each library SDL tries without one prints its complaints straight to the
// terminal (the sound server's client about XDG_RUNTIME_DIR, ALSA about a
// missing card), so only those with something to talk to are tried; with
// none the game runs silent on SDL's dummy driver. A driver named in
// SDL_AUDIODRIVER is left to SDL.
std::string AudioDrivers(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string list;
  auto add = [&](const char* d) { list += (list.empty() ? "" : ",") + std::string(d); };
  if (runtime && *runtime == '/') {
    const std::filesystem::path r = runtime;
    if (Exists(r / "pipewire-0")) add("pipewire");
    if (Exists(r / "pulse" / "native")) add("pulseaudio");
  }
  if (HasAlsaPcm()) add("alsa");
  if (list.empty()) {
    *why = "no sound server under XDG_RUNTIME_DIR and no ALSA device under /dev/snd";
    return "dummy";
  }
  *why = "found " + list;
  return list;
}

}  // namespace

SdlSession::SdlSession() {
  SDL_LogSetOutputFunction(SdlToLog, nullptr);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  // SDL refuses a hint whose variable is set, even to nothing.
  if (chosen && !*chosen) unsetenv("SDL_AUDIODRIVER");
  if (!chosen || !*chosen) {
    std::string why;
    const std::string drivers = AudioDrivers(&why);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
    audioNote_ = "sound drivers tried: " + drivers + " (" + why + ")";
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    error_ = std::string("SDL: ") + SDL_GetError();
    return;
  }
  ok_ = true;
}

SdlSession::~SdlSession() {
  QuitDrawLibraries();
  SDL_Quit();
}
