// Audio on Web Audio, for the browser build. Browsers keep a page's sound
// off until the player touches, clicks or presses a key; the context is made
// at the first use of a clip and resumed by the first such gesture, and
// what plays before it is not heard (it is not kept to burst out later).
// Effects are decoded by the browser in the background from the clip's
// bytes; the length comes from the Ogg pages at once, so a source keeps
// time even while its clip is still decoding. The music is a media element
// on the file's bytes, which the browser decodes as it plays, and only from
// its first play. Volumes come from the sources as on the desktop, so the
// sound and music settings act the same.
//
// Chromium and Firefox decode the Ogg Vorbis clips; Safari long did not.
// Where the browser says it cannot (or a clip fails to decode), each clip's
// MP3 copy is fetched from beside the page instead (`make web` makes them
// from the packed clips); the lengths still come from the Ogg pages, so
// the copies' encoder padding changes no timing.
//
// It does not: play a clip that has not finished decoding (the call is
// skipped), pan or position sounds, or run off the main thread (every call
// reaches the page's script).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/audio.h"

namespace tessoro::platform {

class WebAudio : public AudioBackend {
 public:
  WebAudio() = default;
  ~WebAudio() override;
  WebAudio(const WebAudio&) = delete;
  WebAudio& operator=(const WebAudio&) = delete;

  // The MP3 copies even where Ogg Vorbis decodes (the page's ?audio=fallback),
  // for every WebAudio opened after it.
  static void PreferFallback();

  bool Open() override;
  std::unique_ptr<ClipSound> Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                    std::string* error) override;
  double SilentLength(const std::filesystem::path& file) override;
  int PlayEffect(const ClipSound& sound, bool loop, float volume) override;
  void StopEffect(int voice, const ClipSound& sound) override;
  void PlayMusic(ClipSound& sound, bool loop, float volume) override;
  void StopMusic() override;

 private:
  int opened_ = -1;  // -1: not tried; 0: no Web Audio; 1: a context
};

}  // namespace tessoro::platform
