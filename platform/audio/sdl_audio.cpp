#include "platform/audio/sdl_audio.h"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {
// Frames per device buffer. The audio thread wakes once a buffer whatever
// plays, and a wake-up costs far more than mixing one: 2048 frames (46 ms)
// halve the cost of 1024, and an effect starts at most a buffer late.
constexpr int kDeviceFrames = 2048;

int MixVolume(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME); }
}  // namespace

// A chunk exists only once the library is loaded, which it stays.
void ChunkFree::operator()(Mix_Chunk* chunk) const { Mixer()->FreeChunk(chunk); }

void DeviceClose::operator()(const MixerLibrary* mix) const {
  mix->HaltChannel(-1);
  mix->HookMusic(nullptr, nullptr);
  mix->CloseAudio();
}

SdlAudio::~SdlAudio() {
  {
    std::lock_guard lock(idleMutex_);
    stopping_ = true;
  }
  idle_.notify_one();
  if (closer_.joinable()) closer_.join();
}

bool SdlAudio::Open() {
  std::call_once(opening_, [this] {
    std::string why;
    const MixerLibrary* mix = Mixer(&why);
    if (!mix) {
      log::Warn("audio: {}; the game runs silent", why);
    } else if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log::Warn("audio: no sound device ({}); the game runs silent", SDL_GetError());
    } else if (mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kDeviceFrames) != 0) {
      log::Warn("audio: cannot open the sound device ({}); the game runs silent", SDL_GetError());
    } else {
      DevicePtr device(mix);
      mix->QuerySpec(&spec_.freq, &spec_.format, &spec_.channels);
      music_ = std::make_unique<MusicPlayer>(spec_.format, spec_.channels, spec_.freq);
      quietLimit_ = std::max(1, static_cast<int>(std::ceil(idleSeconds_ * spec_.freq / kDeviceFrames)));
      Attach(*mix);
      device_ = std::move(device);
      available_ = true;
      closer_ = std::thread([this] { CloseWhenIdle(); });
    }
  });
  return available_;
}

void SdlAudio::Attach(const MixerLibrary& mix) {
  mix.AllocateChannels(32);
  // Loads the Ogg decoder now, not racing on it from several loader threads.
  mix.Init(MIX_INIT_OGG);
  quietBuffers_ = 0;
  mix.HookMusic(&SdlAudio::Hook, this);
}

void SDLCALL SdlAudio::Hook(void* self, Uint8* stream, int len) {
  auto& a = *static_cast<SdlAudio*>(self);
  a.music_->Mix(stream, len);
  // Called with the mixer's voices for this buffer settled.
  if (a.music_->playing() || Mixer()->Playing(-1) > 0) {
    a.quietBuffers_ = 0;
    return;
  }
  if (++a.quietBuffers_ != a.quietLimit_) return;
  {
    std::lock_guard lock(a.idleMutex_);
    a.closeAsked_ = true;
  }
  a.idle_.notify_one();
}

void SdlAudio::CloseWhenIdle() {
  std::unique_lock lock(idleMutex_);
  for (;;) {
    idle_.wait(lock, [this] { return closeAsked_ || stopping_; });
    if (stopping_) return;
    closeAsked_ = false;
    lock.unlock();
    {
      std::unique_lock device(deviceMutex_);
      // A sound may have started since the audio thread asked.
      if (device_ && quietBuffers_ >= quietLimit_ && !music_->playing() && device_->Playing(-1) == 0) {
        device_.reset();
        asleep_ = true;
      }
    }
    lock.lock();
  }
}

std::shared_lock<std::shared_mutex> SdlAudio::Awake() {
  std::shared_lock shared(deviceMutex_);
  if (!asleep_) return shared;
  shared.unlock();
  {
    std::unique_lock alone(deviceMutex_);
    if (asleep_) {
      asleep_ = false;
      const MixerLibrary& mix = *Mixer();
      DeviceSpec now;
      if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, kDeviceFrames) != 0) {
        log::Warn("audio: the sound device did not open again ({}); the game runs silent", SDL_GetError());
        available_ = false;
      } else {
        DevicePtr device(&mix);
        mix.QuerySpec(&now.freq, &now.format, &now.channels);
        // The clips were decoded for the first device's format.
        if (!(now == spec_)) {
          log::Warn("audio: the sound device opened again at {} Hz and {} channels, not {} Hz and {}; the game runs "
                    "silent", now.freq, now.channels, spec_.freq, spec_.channels);
          available_ = false;
        } else {
          Attach(mix);
          device_ = std::move(device);
        }
      }
    }
  }
  // Closed again only after idleSeconds of buffers with nothing playing.
  shared.lock();
  return shared;
}

bool SdlAudio::asleep() const {
  std::shared_lock lock(deviceMutex_);
  return asleep_;
}

std::unique_ptr<ClipSound> SdlAudio::Decode(const std::filesystem::path& file, bool isMusic, double* seconds,
                                            std::string* error) {
  *seconds = 0;
  if (isMusic) {
    auto music = std::make_unique<SdlMusic>();
    music->track = MusicTrack::Open(file, error);
    if (!music->track) return nullptr;
    *seconds = music->track->seconds();
    return music;
  }
  const auto device = Awake();
  const MixerLibrary& mix = *Mixer();
  auto effect = std::make_unique<SdlEffect>();
  // Started side by side on a fresh device, SDL_mixer now and then fails
  // the first clips ("Unrecognized audio format"); once one clip has been
  // decoded alone the rest decode side by side without fault.
  const auto load = [&] { effect->chunk.reset(mix.LoadWAV_RW(SDL_RWFromFile(file.string().c_str(), "rb"), 1)); };
  bool first = false;
  std::call_once(firstDecode_, [&] {
    first = true;
    load();
  });
  if (!first) load();
  if (!effect->chunk) {
    *error = fmt::format("{}: cannot be decoded: {}", file.string(), SDL_GetError());
    return nullptr;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  mix.QuerySpec(&freq, &format, &channels);
  const int bytes = SDL_AUDIO_BITSIZE(format) / 8;
  if (freq > 0 && channels > 0 && bytes > 0) *seconds = double(effect->chunk->alen) / (freq * channels * bytes);
  return effect;
}

double SdlAudio::SilentLength(const std::filesystem::path& file) {
  if (file.extension() != ".wav") return 0;
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &spec, &buf, &len)) return 0;
  const std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> samples(buf, &SDL_FreeWAV);
  const int bytes = SDL_AUDIO_BITSIZE(spec.format) / 8;
  if (spec.freq <= 0 || spec.channels <= 0 || bytes <= 0) return 0;
  return double(len) / (spec.freq * spec.channels * bytes);
}

int SdlAudio::PlayEffect(const ClipSound& sound, bool loop, float volume) {
  const auto* effect = dynamic_cast<const SdlEffect*>(&sound);
  const auto device = Awake();
  if (!device_ || !effect) return -1;
  const int voice = device_->PlayChannelTimed(-1, effect->chunk.get(), loop ? -1 : 0, -1);
  if (voice >= 0) device_->Volume(voice, MixVolume(volume));
  return voice;
}

void SdlAudio::StopEffect(int voice, const ClipSound& sound) {
  const auto* effect = dynamic_cast<const SdlEffect*>(&sound);
  const std::shared_lock device(deviceMutex_);
  if (!device_ || !effect || voice < 0) return;
  // The voice may have finished and gone to another effect since.
  if (device_->GetChunk(voice) == effect->chunk.get() && device_->Playing(voice)) device_->HaltChannel(voice);
}

void SdlAudio::PlayMusic(ClipSound& sound, bool loop, float volume) {
  auto* music = dynamic_cast<SdlMusic*>(&sound);
  const auto device = Awake();
  if (device_ && music) music_->Play(*music->track, loop, MixVolume(volume));
}

void SdlAudio::StopMusic() {
  if (music_) music_->Stop();
}

}  // namespace tessoro::platform
