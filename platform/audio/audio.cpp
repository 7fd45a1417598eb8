#include "platform/audio/audio.h"
#include "platform/audio/mixer_library.h"
#include "platform/audio/music.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"

namespace tessoro::platform {

namespace {
// The source playing on the one music stream, if any.
const AudioSource* g_musicOwner = nullptr;
}  // namespace

AudioClip::~AudioClip() = default;

AudioSystem::AudioSystem(std::filesystem::path soundDir, std::vector<std::string> music)
    : dir_(std::move(soundDir)) {
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    const auto ext = entry.path().extension().string();
    if (ext != ".ogg" && ext != ".wav") continue;
    auto c = std::make_unique<AudioClip>();
    c->name = entry.path().stem().string();
    c->file = entry.path();
    c->isMusic = std::find(music.begin(), music.end(), c->name) != music.end();
    clips_[c->name] = std::move(c);
  }
}

bool AudioSystem::deviceOpen() const {
  std::call_once(opening_, [this] {
    std::string why;
    if (!Mixer(&why)) {
      log::Warn("audio: {}; the game runs silent", why);
    } else if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::Warn("audio: no sound device ({}); the game runs silent", SDL_GetError());
    } else if (Mixer()->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      log::Warn("audio: cannot open the sound device ({}); the game runs silent", SDL_GetError());
    } else {
      Mixer()->AllocateChannels(32);
      // Loads the Ogg decoder now, not racing on it from several loader threads.
      Mixer()->Init(MIX_INIT_OGG);
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mixer()->QuerySpec(&freq, &format, &channels);
      music_ = std::make_unique<MusicPlayer>(format, channels, freq);
      Mixer()->HookMusic(&MusicPlayer::Hook, music_.get());
      open_ = true;
    }
  });
  return open_;
}

AudioSystem::~AudioSystem() {
  g_musicOwner = nullptr;
  // Nothing was loaded from a device never opened (the loader's threads
  // that opened it were joined before this).
  if (!open_) return;
  const MixerLibrary& mix = *Mixer();
  mix.HaltChannel(-1);
  mix.HookMusic(nullptr, nullptr);
  mix.CloseAudio();
  for (auto& [n, c] : clips_)
    if (c->chunk) mix.FreeChunk(c->chunk);
}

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
    if (!c.error.empty()) return false;
    file = c.file;
    isMusic = c.isMusic;
  }
  if (!deviceOpen()) return false;
  const MixerLibrary& mix = *Mixer();
  // Decoded outside the lock, so several loader threads share the work.
  Mix_Chunk* chunk = nullptr;
  std::unique_ptr<MusicTrack> music;
  double length = 0;
  std::string error;
  if (isMusic) {
    music = MusicTrack::Open(file, &error);
    if (music) length = music->seconds();
  } else {
    // Started side by side on a fresh device, SDL_mixer now and then fails
    // the first clips ("Unrecognized audio format"); once one clip has been
    // decoded alone the rest decode side by side without fault.
    bool first = false;
    std::call_once(firstDecode_, [&] {
      first = true;
      chunk = mix.LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1);
    });
    if (!first) chunk = mix.LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    mix.QuerySpec(&freq, &format, &channels);
    const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    if (chunk && freq > 0 && channels > 0 && bytes > 0) length = double(chunk->alen) / (freq * channels * bytes);
  }
  if (!chunk && !music && error.empty()) error = fmt::format("{}: cannot be decoded: {}", file.string(), SDL_GetError());
  std::lock_guard lock(mutex_);
  AudioClip& c = *clips_.find(name)->second;
  if (c.loaded() || !c.error.empty()) {
    if (chunk) mix.FreeChunk(chunk);
    return c.loaded();
  }
  if (!error.empty()) {
    c.error = error;
    log::Error("audio: {}", error);
    return false;
  }
  c.chunk = chunk;
  c.music = std::move(music);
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
  if (!Preload(clip->name) && deviceOpen()) {
    std::lock_guard lock(mutex_);
    if (error) *error = fmt::format("audio clip \"{}\": {}", name, clip->error);
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  if (!deviceOpen() && clip->length == 0) {
    // Silent: still know how long the clip lasts, from the file itself.
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (clip->file.extension() == ".wav" && SDL_LoadWAV(clip->file.string().c_str(), &spec, &buf, &len)) {
      const int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
      if (spec.freq > 0 && spec.channels > 0 && bytes > 0) clip->length = double(len) / (spec.freq * spec.channels * bytes);
      SDL_FreeWAV(buf);
    }
  }
  return clip;
}

AudioSource::~AudioSource() {
  // A decoded chunk or a playing stream means the library is loaded.
  if (channel_ >= 0 && clip && clip->chunk && Mixer()->GetChunk(channel_) == clip->chunk)
    Mixer()->HaltChannel(channel_);
  if (g_musicOwner == this) {
    if (MusicPlayer* m = engine().audio().music()) m->Stop();
    g_musicOwner = nullptr;
  }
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
  if (!audio.deviceOpen()) return;
  const float v = volume * (ignoreListenerVolume ? 1.f : audio.listenerVolume);
  const int mixVolume = static_cast<int>(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME);
  const MixerLibrary& mix = *Mixer();
  if (clip->music) {
    if (MusicPlayer* m = audio.music()) {
      m->Play(*clip->music, loop, mixVolume);
      g_musicOwner = this;
    }
    return;
  }
  if (!clip->chunk) return;
  channel_ = mix.PlayChannelTimed(-1, clip->chunk, loop ? -1 : 0, -1);
  if (channel_ >= 0) mix.Volume(channel_, mixVolume);
}

void AudioSource::Stop() {
  if (channel_ >= 0 && clip && clip->chunk && Mixer()->GetChunk(channel_) == clip->chunk && Mixer()->Playing(channel_))
    Mixer()->HaltChannel(channel_);
  if (g_musicOwner == this) {
    if (MusicPlayer* m = engine().audio().music()) m->Stop();
    g_musicOwner = nullptr;
  }
  channel_ = -1;
  startedAt_ = -1;
}

bool AudioSource::isPlaying() const {
  if (startedAt_ < 0 || !clip) return false;
  if (loop) return true;
  return engine().clock().realTime < startedAt_ + clip->length;
}

}  // namespace tessoro::platform
