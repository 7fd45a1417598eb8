// SDL for the length of a run. SDL_image and SDL_ttf are opened when first
// wanted (platform/render/draw_libraries.*); the session's end stops the
// font library it started.
#pragma once

#include <string>

class SdlSession {
 public:
  SdlSession();
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  // Which sound drivers SDL was told to try and why, for the log ("" when
  // SDL_AUDIODRIVER chose).
  const std::string& audioNote() const { return audioNote_; }

 private:
  bool ok_ = false;
  std::string error_, audioNote_;
};
