// Audio on SDL_mixer: effects decoded whole into mixer chunks on 32 voices,
// the music from memory on the one music player (music.h). The library is
// loaded and the device opened at the first use of a clip. SDL's audio
// thread wakes for every buffer even while the device is paused, so once
// nothing has sounded for a while (the sound switched off) the device is
// closed, and opened again before the next sound plays. It does not:
// stream a clip from disk, mix more than 32 effects at once, follow a
// device that is unplugged while the game runs, or pan and position sounds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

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
  // The device closes after idleSeconds with no voice and no music playing.
  explicit SdlAudio(double idleSeconds = 1.0) : idleSeconds_(idleSeconds) {}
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
  // The device is closed for the silence; the next sound opens it.
  bool asleep() const;

 private:
  struct DeviceSpec {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    bool operator==(const DeviceSpec&) const = default;
  };
  // Channels, decoders and the music's hook on a freshly opened device.
  void Attach(const MixerLibrary& mix);
  // The device, opened again if it slept: held open while the lock lives.
  std::shared_lock<std::shared_mutex> Awake();
  void CloseWhenIdle();
  static void SDLCALL Hook(void* self, Uint8* stream, int len);

  const double idleSeconds_;
  std::once_flag opening_;
  std::once_flag firstDecode_;
  std::atomic<bool> available_{false};
  DeviceSpec spec_;
  // Made once, under opening_; the device closes before the player goes.
  std::unique_ptr<MusicPlayer> music_;
  // Shared by whatever uses the device; taken alone to open or close it.
  mutable std::shared_mutex deviceMutex_;
  DevicePtr device_;
  bool asleep_ = false;
  // Buffers mixed in a row with nothing playing (the audio thread's count).
  std::atomic<int> quietBuffers_{0};
  int quietLimit_ = 0;
  // The device cannot be closed from its own thread: a thread of this
  // backend closes it when the audio thread says all has been quiet.
  std::mutex idleMutex_;
  std::condition_variable idle_;
  bool closeAsked_ = false, stopping_ = false;
  std::thread closer_;
};

}  // namespace tessoro::platform
