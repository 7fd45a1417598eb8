// Audio that is never heard: a device that is always there and plays
// nothing. It reads no file and decodes nothing (every clip lasts
// clipSeconds); it only keeps what it was asked to play, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace tessoro::platform {

class NullAudio : public AudioBackend {
 public:
  bool Open() override { return true; }
  std::unique_ptr<ClipSound> Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                    std::string* error) override;
  double SilentLength(const std::filesystem::path&) override { return clipSeconds; }
  int PlayEffect(const ClipSound& sound, bool loop, float volume) override;
  void StopEffect(int voice, const ClipSound& sound) override;
  void PlayMusic(ClipSound& sound, bool loop, float volume) override;
  void StopMusic() override { music.clear(); }

  double clipSeconds = 0;
  // What plays: the voices' files, "" once stopped, and the music's file.
  std::vector<std::string> voices;
  std::string music;
  float musicVolume = 0;
};

}  // namespace tessoro::platform
