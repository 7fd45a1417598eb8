// Audio on SDL_mixer: clips loaded from assets/sounds (by file stem), and
// audio sources created on scene objects at run time. Without a sound device
// the game stays silent after one log line; sources still keep time, so a
// headless run behaves exactly as one with sound.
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

struct AudioClip {
  std::string name;
  std::filesystem::path file;
  Mix_Chunk* chunk = nullptr;
  double length = 0;  // seconds
};

class AudioSystem {
 public:
  explicit AudioSystem(std::filesystem::path soundDir);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  bool deviceOpen() const { return open_; }
  std::vector<std::string> ClipNames() const;
  void Preload(const std::string& name);
  AudioClip* GetClip(std::string_view name);

  // The listener's volume, 0 … 1, for sources that do not ignore it.
  float listenerVolume = 1;

 private:
  bool Decode(AudioClip& c);
  std::filesystem::path dir_;
  bool open_ = false;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips_;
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
