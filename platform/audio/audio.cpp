#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"

namespace tessoro::platform {

AudioSystem::AudioSystem(std::filesystem::path soundDir) : dir_(std::move(soundDir)) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Warn("audio: no sound device ({}); the game runs silent", SDL_GetError());
  } else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log::Warn("audio: cannot open the sound device ({}); the game runs silent", Mix_GetError());
  } else {
    open_ = true;
    Mix_AllocateChannels(32);
  }
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const auto ext = entry.path().extension().string();
    if (ext != ".ogg" && ext != ".wav") continue;
    auto c = std::make_unique<AudioClip>();
    c->name = entry.path().stem().string();
    c->file = entry.path();
    clips_[c->name] = std::move(c);
  }
}

AudioSystem::~AudioSystem() {
  if (open_) Mix_HaltChannel(-1);
  for (auto& [n, c] : clips_)
    if (c->chunk) Mix_FreeChunk(c->chunk);
  if (open_) Mix_CloseAudio();
}

std::vector<std::string> AudioSystem::ClipNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& [n, c] : clips_) out.push_back(n);
  return out;
}

bool AudioSystem::Decode(AudioClip& c) {
  if (c.chunk || !open_) return open_;
  c.chunk = Mix_LoadWAV(c.file.string().c_str());
  if (!c.chunk) {
    log::Error("audio: {}: {}", c.file.string(), Mix_GetError());
    return false;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
  if (freq > 0 && channels > 0 && bytes > 0) c.length = double(c.chunk->alen) / (freq * channels * bytes);
  return true;
}

void AudioSystem::Preload(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = clips_.find(name);
  if (it != clips_.end()) Decode(*it->second);
}

AudioClip* AudioSystem::GetClip(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = clips_.find(name);
  if (it == clips_.end()) return nullptr;
  Decode(*it->second);
  if (!open_ && it->second->length == 0) {
    // Silent: still know how long the clip lasts, from the file itself.
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (it->second->file.extension() == ".wav" && SDL_LoadWAV(it->second->file.string().c_str(), &spec, &buf, &len)) {
      const int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
      if (spec.freq > 0 && spec.channels > 0 && bytes > 0) it->second->length = double(len) / (spec.freq * spec.channels * bytes);
      SDL_FreeWAV(buf);
    }
  }
  return it->second.get();
}

AudioSource::~AudioSource() {
  if (channel_ >= 0 && clip && clip->chunk && Mix_GetChunk(channel_) == clip->chunk) Mix_HaltChannel(channel_);
}

void AudioSource::Bind(Fields& f) {
  clip = f.Clip("clip");
  loop = f.BoolOr("loop", loop);
  volume = f.FloatOr("volume", volume);
  ignoreListenerVolume = f.BoolOr("ignoreListenerVolume", ignoreListenerVolume);
}

void AudioSource::Play() {
  Stop();
  if (!clip) return;
  AudioSystem& audio = engine().audio();
  startedAt_ = engine().clock().realTime;
  if (!audio.deviceOpen() || !clip->chunk) return;
  channel_ = Mix_PlayChannel(-1, clip->chunk, loop ? -1 : 0);
  if (channel_ >= 0) {
    const float v = volume * (ignoreListenerVolume ? 1.f : audio.listenerVolume);
    Mix_Volume(channel_, static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
  }
}

void AudioSource::Stop() {
  if (channel_ >= 0 && clip && clip->chunk && Mix_GetChunk(channel_) == clip->chunk && Mix_Playing(channel_))
    Mix_HaltChannel(channel_);
  channel_ = -1;
  startedAt_ = -1;
}

bool AudioSource::isPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  if (loop) return true;
  return engine().clock().realTime < startedAt_ + clip->length;
}

}  // namespace tessoro::platform
