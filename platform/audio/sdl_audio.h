// Audio on SDL_mixer: effects decoded whole into mixer chunks on 32 voices,
// the music from memory on the one music player (music.h). The library is
// loaded and the device opened at the first use of a clip. It does not:
// stream a clip from disk, mix more than 32 effects at once, follow a
// device that is unplugged while the game runs, or pan and position sounds.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/mixer_library.h"
#include "platform/audio/music.h"

namespace tessoro::platform {

// A chunk, freed by the library that decoded it.
struct ChunkFree {
  void operator()(Mix_Chunk* chunk) const;
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;

// The open device: halting the voices, unhooking the music and closing it.
struct DeviceClose {
  void operator()(const MixerLibrary* mix) const;
};
using DevicePtr = std::unique_ptr<const MixerLibrary, DeviceClose>;

struct SdlEffect : ClipSound {
  ChunkPtr chunk;
};

struct SdlMusic : ClipSound {
  std::unique_ptr<MusicTrack> track;  // decoded when it first plays
};

class SdlAudio : public AudioBackend {
 public:
  SdlAudio() = default;
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool Open() override;
  std::unique_ptr<ClipSound> Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                    std::string* error) override;
  double SilentLength(const std::filesystem::path& file) override;
  int PlayEffect(const ClipSound& sound, bool loop, float volume) override;
  void StopEffect(int voice, const ClipSound& sound) override;
  void PlayMusic(ClipSound& sound, bool loop, float volume) override;
  void StopMusic() override;

  // The music player; null without a sound device.
  MusicPlayer* music() { return music_.get(); }

 private:
  std::once_flag opening_;
  std::once_flag firstDecode_;
  // Made once, under opening_; the device closes before the player goes.
  std::unique_ptr<MusicPlayer> music_;
  DevicePtr device_;
};

}  // namespace tessoro::platform
