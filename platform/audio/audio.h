// Audio: clips loaded from assets/sounds (by file stem), and audio sources
// created on scene objects at run time. A backend decodes and plays them
// (sdl_audio.h on the desktop, null_audio.h where nothing is heard); this
// file knows no sound library. Effects are decoded whole; the clips named
// as music have only their header read until they first play. The backend
// opens its device at the first use of a clip (the loader's threads decoding
// them, after the first frame), not when the system is made. Without a
// device the game stays silent; sources still keep time, so a headless run
// behaves exactly as one with sound.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace tessoro::platform {

// A clip as its backend decoded it.
class ClipSound {
 public:
  virtual ~ClipSound() = default;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Opens the device on the first call (thread-safe; later callers wait);
  // false, after one log line, when the game must run silent.
  virtual bool Open() = 0;
  // Decodes an effect whole, or reads a music file's header only; null with
  // *error naming the file and the fault. Thread-safe, and parallel.
  virtual std::unique_ptr<ClipSound> Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                            std::string* error) = 0;
  // How long a clip lasts, from its file, when there is no device (0: unknown).
  virtual double SilentLength(const std::filesystem::path& file) = 0;
  // An effect on a voice of its own: the voice, or -1. Volume 0 … 1.
  virtual int PlayEffect(const ClipSound& sound, bool loop, float volume) = 0;
  // Stops the voice if it still plays that sound.
  virtual void StopEffect(int voice, const ClipSound& sound) = 0;
  // The one music player, from the track's start.
  virtual void PlayMusic(ClipSound& sound, bool loop, float volume) = 0;
  virtual void StopMusic() = 0;
};

struct AudioClip {
  std::string name;
  std::filesystem::path file;
  bool isMusic = false;
  std::unique_ptr<ClipSound> sound;  // null until decoded
  std::string error;                 // why it could not be decoded
  double length = 0;                 // seconds
  bool loaded() const { return sound != nullptr; }
};

class AudioSource;

class AudioSystem {
 public:
  // The clips are the .ogg and .wav among `files` (names in soundDir, as
  // the assets list them); those named in music play on the music player.
  AudioSystem(std::unique_ptr<AudioBackend> backend, std::filesystem::path soundDir,
              const std::vector<std::string>& files, std::vector<std::string> music = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  AudioBackend& backend() { return *backend_; }
  // Opens the device on the first call (thread-safe; later callers wait).
  bool deviceOpen() const { return backend_->Open(); }
  std::vector<std::string> ClipNames() const;
  // Decodes (or opens) one clip if not done yet; thread-safe, and clips
  // decode in parallel. False, with the fault logged, when it cannot;
  // decoded says whether this call did the work.
  bool Preload(const std::string& name, bool* decoded = nullptr);
  // The clip, loaded on first use; null for an unknown name or, with a sound
  // device, a file that does not decode (error says which).
  AudioClip* GetClip(std::string_view name, std::string* error = nullptr);

  // The listener's volume, 0 … 1, for sources that do not ignore it.
  float listenerVolume = 1;

 private:
  friend class AudioSource;
  std::filesystem::path dir_;
  mutable std::mutex mutex_;
  // The chunks go after the device has closed: declared before the backend.
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
  std::unique_ptr<AudioBackend> backend_;
  const AudioSource* musicOwner_ = nullptr;  // the source on the music player
};

class AudioSource : public Component {
 public:
  AudioClip* clip = nullptr;
  bool loop = false;
  bool ignoreListenerVolume = false;
  float volume = 1;

  AudioSource() = default;
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;
  ~AudioSource() override;
  void Bind(Fields& f) override;
  void OnDisable() override { Stop(); }
  void Play();
  void Stop();
  bool isPlaying() const;

 private:
  int voice_ = -1;
  double startedAt_ = -1;
};

}  // namespace tessoro::platform
