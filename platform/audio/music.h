// The music, played from memory. A streamed track keeps the audio thread
// decoding Ogg Vorbis for as long as it plays, a looping one for ever; here
// a track is decoded once, on a thread of its own from its first play, and
// the audio thread only converts and mixes samples already decoded. The
// samples are kept as the file has them (a mono track stays mono), so the
// memory is the track's own size, not the device's.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessoro::platform {

class MusicTrack {
 public:
  // Reads the file's header only (channels, rate, length); null, with
  // *error naming the file and the fault, when it is no Ogg Vorbis file.
  static std::unique_ptr<MusicTrack> Open(const std::filesystem::path& file, std::string* error);
  // A track whose samples are all there already (interleaved 16-bit).
  static std::unique_ptr<MusicTrack> FromSamples(std::vector<std::int16_t> samples, int channels, int rate);
  ~MusicTrack();
  MusicTrack(const MusicTrack&) = delete;
  MusicTrack& operator=(const MusicTrack&) = delete;

  // Starts decoding the whole track on a thread of its own; later calls do
  // nothing. Samples can be played as soon as they are decoded.
  void StartDecoding();
  // Waits until the decoder has finished (tests, and the end of the run).
  void WaitDecoded();

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  std::size_t frames() const { return frames_.load(std::memory_order_acquire); }
  double seconds() const { return rate_ > 0 ? double(frames()) / rate_ : 0; }
  // Frames decoded so far; the samples before it never change again.
  std::size_t decodedFrames() const { return decoded_.load(std::memory_order_acquire); }
  const std::int16_t* samples() const { return samples_.get(); }

 private:
  MusicTrack() = default;
  void Decode();

  std::filesystem::path file_;
  int channels_ = 0;
  int rate_ = 0;
  // Shrinks, once, if the file ends before its header said it would.
  std::atomic<std::size_t> frames_{0};
  std::atomic<std::size_t> decoded_{0};
  std::unique_ptr<std::int16_t[]> samples_;
  std::once_flag started_;
  std::atomic<bool> stop_{false};
  std::thread decoder_;
};

// Mixes one track into the device's buffers: SDL_mixer calls Mix from its
// audio callback in place of its own music (Mix_HookMusic). Play, Stop and
// SetVolume come from the main thread. A 16-bit track at the device's rate
// is added to the buffer as it is, each channel (or the one) to its own;
// only another rate or format goes through SDL's converter.
class MusicPlayer {
 public:
  struct StreamFree {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
  };
  MusicPlayer(SDL_AudioFormat format, int channels, int rate);
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // From the track's first sample; volume 0 … MIX_MAX_VOLUME.
  void Play(MusicTrack& track, bool loop, int volume);
  void Stop();
  void SetVolume(int volume);
  int volume() const;
  bool playing() const;

  // Adds the next len bytes of the track, in the device's format, to stream.
  void Mix(Uint8* stream, int len);
  static void SDLCALL Hook(void* player, Uint8* stream, int len);

 private:
  void MixDirect(Uint8* stream, int len);
  void MixConverted(Uint8* stream, int len);

  SDL_AudioFormat format_;
  int channels_, rate_;
  mutable std::mutex mutex_;
  MusicTrack* track_ = nullptr;
  std::unique_ptr<SDL_AudioStream, StreamFree> convert_;  // null: mixed directly
  std::size_t position_ = 0;  // the next frame to convert
  bool loop_ = false;
  bool ending_ = false;  // the last frame is in the converter
  int volume_ = 0;
  std::vector<Uint8> out_;
};

}  // namespace tessoro::platform
