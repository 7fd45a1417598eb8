// Audio on SDL_mixer: clips loaded from assets/sounds (by file stem), and
// audio sources created on scene objects at run time. Effects are decoded
// whole; the clips named as music have only their header read until they
// first play, are then decoded once in the background and play from memory
// on the one music player (platform/audio/music.h). The library is loaded
// and the device opened at the first use of a clip (the loader's threads
// decoding them, after the first frame), not when the system is made.
// Without a sound device, or without the library, the game stays silent
// after one log line; sources still keep time, so a headless run behaves
// exactly as one with sound.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/object.h"

struct Mix_Chunk;

namespace tessoro::platform {

class MusicTrack;
class MusicPlayer;

struct AudioClip {
  std::string name;
  std::filesystem::path file;
  bool isMusic = false;
  Mix_Chunk* chunk = nullptr;           // an effect, decoded
  std::unique_ptr<MusicTrack> music;    // music: decoded when it first plays
  std::string error;                    // why it could not be decoded
  double length = 0;                    // seconds
  bool loaded() const { return chunk || music; }
  ~AudioClip();
};

class AudioSystem {
 public:
  // Clips named in music play on the music player.
  explicit AudioSystem(std::filesystem::path soundDir, std::vector<std::string> music = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Opens the device on the first call (thread-safe; later callers wait).
  bool deviceOpen() const;
  std::vector<std::string> ClipNames() const;
  // Decodes (or opens) one clip if not done yet; thread-safe, and clips
  // decode in parallel. False, with the fault logged, when it cannot;
  // decoded says whether this call did the work.
  bool Preload(const std::string& name, bool* decoded = nullptr);
  // The clip, loaded on first use; null for an unknown name or, with a sound
  // device, a file that does not decode (error says which).
  AudioClip* GetClip(std::string_view name, std::string* error = nullptr);

  // The music player; null without a sound device.
  MusicPlayer* music() { return music_.get(); }

  // The listener's volume, 0 … 1, for sources that do not ignore it.
  float listenerVolume = 1;

 private:
  std::filesystem::path dir_;
  mutable std::once_flag opening_;
  std::once_flag firstDecode_;
  mutable bool open_ = false;  // written once, under opening_
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
  mutable std::unique_ptr<MusicPlayer> music_;  // made once, under opening_
};

class AudioSource : public Component {
 public:
  AudioClip* clip = nullptr;
  bool loop = false;
  bool ignoreListenerVolume = false;
  float volume = 1;

  ~AudioSource() override;
  void Bind(Fields& f) override;
  void OnDisable() override { Stop(); }
  void Play();
  void Stop();
  bool isPlaying() const;

 private:
  int channel_ = -1;
  double startedAt_ = -1;
};

}  // namespace tessoro::platform
