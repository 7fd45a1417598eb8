/*
 * Keeps the table of clips by file stem, decodes them on demand, and plays them through sources
 * that keep their own time. GetClip looks a name up and calls Preload, which decodes at most once
 * per clip and remembers a failure. The mutex guards the clips' state, not the decoding. The table
 * is filled in the constructor and its entries are not removed while the system lives, so a clip
 * pointer stays good after the lock is dropped.
 */
#include "platform/audio/audio.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"

namespace tessoro::platform {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, std::filesystem::path soundDir,
                         const std::vector<std::string>& files, std::vector<std::string> music)
    : dir_(std::move(soundDir)), backend_(std::move(backend)) {
  for (const auto& name : files) {
    const std::filesystem::path file = dir_ / name;
    const auto ext = file.extension().string();
    if (ext != ".ogg" && ext != ".wav") continue;
    auto c = std::make_unique<AudioClip>();
    c->name = file.stem().string();
    c->file = file;
    c->isMusic = std::find(music.begin(), music.end(), c->name) != music.end();
    // Two files with the same stem share one key: of "click.ogg" and "click.wav", the later in
    // `files` replaces the earlier.
    clips_[c->name] = std::move(c);
  }
}

AudioSystem::~AudioSystem() { musicOwner_ = nullptr; }

std::vector<std::string> AudioSystem::ClipNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [n, c] : clips_) out.push_back(n);
  return out;
}

bool AudioSystem::Preload(const std::string& name, bool* decoded) {
  if (decoded) *decoded = false;
  std::filesystem::path file;
  bool isMusic = false;
  {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(name);
    if (it == clips_.end()) return false;
    const AudioClip& c = *it->second;
    if (c.loaded()) return true;
    // A recorded error is final, so a broken file is decoded and logged once, not at every use.
    if (!c.error.empty()) return false;
    file = c.file;
    isMusic = c.isMusic;
  }
  // Asked without the lock, as the first call opens the device and others wait for it.
  if (!deviceOpen()) return false;
  // Decoded outside the lock, so several loader threads share the work.
  double length = 0;
  std::string error;
  std::unique_ptr<ClipSound> sound = backend_->Decode(file, isMusic, &length, &error);
  std::lock_guard lock(mutex_);
  AudioClip& c = *clips_.find(name)->second;
  // Another thread was first: its result stands, and this one goes.
  if (c.loaded() || !c.error.empty()) return c.loaded();
  if (!sound) {
    c.error = error;
    log::Error("audio: {}", error);
    return false;
  }
  c.sound = std::move(sound);
  c.length = length;
  if (decoded) *decoded = true;
  return true;
}

AudioClip* AudioSystem::GetClip(std::string_view name, std::string* error) {
  AudioClip* clip = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = clips_.find(name);
    if (it == clips_.end()) {
      if (error) *error = fmt::format("no audio clip named \"{}\"", name);
      return nullptr;
    }
    clip = it->second.get();
  }
  // Preload also returns false when there is no device. That is no error here: the clip is still
  // returned, without sound.
  if (!Preload(clip->name) && deviceOpen()) {
    std::lock_guard lock(mutex_);
    if (error) *error = fmt::format("audio clip \"{}\": {}", name, clip->error);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  // Silent: still know how long the clip lasts, from the file itself.
  if (!deviceOpen() && clip->length == 0) clip->length = backend_->SilentLength(clip->file);
  return clip;
}

AudioSource::~AudioSource() { Stop(); }

void AudioSource::Bind(Fields& f) {
  clip = f.Clip("clip");
  loop = f.BoolOr("loop", loop);
  volume = f.FloatOr("volume", volume);
  ignoreListenerVolume = f.BoolOr("ignoreListenerVolume", ignoreListenerVolume);
}

void AudioSource::Play() {
  // Playing again restarts the source: its earlier voice or music is halted first.
  Stop();
  if (!clip) return;
  AudioSystem& audio = engine().audio();
  // Set before the device check, so a silent source still counts as playing for the clip's length.
  startedAt_ = engine().clock().realTime;
  if (!audio.deviceOpen() || !clip->sound) return;
  const float v = std::clamp(volume * (ignoreListenerVolume ? 1.f : audio.listenerVolume), 0.f, 1.f);
  if (clip->isMusic) {
    audio.backend().PlayMusic(*clip->sound, loop, v);
    // Taking ownership means that a later Stop by the source that played before no longer matches
    // and leaves this track running.
    audio.musicOwner_ = this;
    return;
  }
  voice_ = audio.backend().PlayEffect(*clip->sound, loop, v);
}

void AudioSource::Stop() {
  AudioSystem& audio = engine().audio();
  // A voice or the music player in use means the device is open.
  if (voice_ >= 0 && clip && clip->sound) audio.backend().StopEffect(voice_, *clip->sound);
  if (audio.musicOwner_ == this) {
    audio.backend().StopMusic();
    audio.musicOwner_ = nullptr;
  }
  voice_ = -1;
  startedAt_ = -1;
}

bool AudioSource::isPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  if (loop) return true;
  // Worked out from the clock, not asked of the backend: started at 10.0 with a length of 2.5, it
  // plays until 12.5.
  return engine().clock().realTime < startedAt_ + clip->length;
}

}  // namespace tessoro::platform
