#include "platform/audio/music.h"
#include "platform/audio/mixer_library.h"

#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/log.h"

namespace tessoro::platform {

namespace {

// An open Ogg Vorbis file, closed when it goes.
struct VorbisFile {
  OggVorbis_File vf{};
  bool open = false;
  ~VorbisFile() {
    if (open) Vorbis()->Clear(&vf);
  }
};

bool OpenVorbis(const std::filesystem::path& file, VorbisFile& out, std::string* error) {
  std::string why;
  const VorbisLibrary* ov = Vorbis(&why);
  if (!ov) {
    if (error) *error = fmt::format("{}: cannot be decoded: {}", file.string(), why);
    return false;
  }
  const int rc = ov->Fopen(file.string().c_str(), &out.vf);
  if (rc != 0) {
    if (error) *error = fmt::format("{}: cannot be decoded: not an Ogg Vorbis file (error {})", file.string(), rc);
    return false;
  }
  out.open = true;
  return true;
}

// One sample of the track at `volume`, added to one of the buffer's and
// clipped: the arithmetic every path below keeps to the bit.
inline std::int16_t AddOne(std::int16_t from, std::int16_t to, int volume) {
  return static_cast<std::int16_t>(std::clamp(from * volume / MIX_MAX_VOLUME + to, -32768, 32767));
}

#if defined(__SSE2__)
// Eight samples times volume / MIX_MAX_VOLUME, the quotient cut toward zero
// as the division by 128 cuts it.
inline __m128i Scale8(__m128i x, __m128i volume) {
  const __m128i lo = _mm_mullo_epi16(x, volume), hi = _mm_mulhi_epi16(x, volume);
  const __m128i round = _mm_set1_epi32(MIX_MAX_VOLUME - 1);
  __m128i a = _mm_unpacklo_epi16(lo, hi), b = _mm_unpackhi_epi16(lo, hi);
  a = _mm_srai_epi32(_mm_add_epi32(a, _mm_and_si128(_mm_srai_epi32(a, 31), round)), 7);
  b = _mm_srai_epi32(_mm_add_epi32(b, _mm_and_si128(_mm_srai_epi32(b, 31), round)), 7);
  return _mm_packs_epi32(a, b);
}
inline __m128i Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void AddStore(std::int16_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_adds_epi16(Load(p), v));
}
#endif

// Adds `frames` frames of the track (`in` channels, or one for all) to the
// buffer's (`out` channels). The audio thread runs this for every buffer
// the music plays in: the track's usual layouts, one channel to two and
// the same on both sides, go eight samples at a time, the volume's multiply
// skipped at full and the whole skipped at none.
void AddScaled(const std::int16_t* from, int in, std::int16_t* to, int out, std::size_t frames, int volume) {
  if (volume == 0) return;
  std::size_t f = 0;
#if defined(__SSE2__)
  static_assert(MIX_MAX_VOLUME == 1 << 7, "Scale8 divides by a shift of 7");
  // Above full a product may leave 16 bits before the clip: one at a time.
  const bool inRange = volume > 0 && volume <= MIX_MAX_VOLUME;
  const bool full = volume == MIX_MAX_VOLUME;
  const __m128i v = _mm_set1_epi16(static_cast<short>(inRange ? volume : 0));
  if (inRange && in == out) {
    const std::size_t samples = frames * out;
    std::size_t i = 0;
    for (; i + 8 <= samples; i += 8) AddStore(to + i, full ? Load(from + i) : Scale8(Load(from + i), v));
    for (; i < samples; ++i) to[i] = AddOne(from[i], to[i], volume);
    return;
  }
  if (inRange && in == 1 && out == 2) {
    for (; f + 8 <= frames; f += 8) {
      const __m128i s = full ? Load(from + f) : Scale8(Load(from + f), v);
      AddStore(to + 2 * f, _mm_unpacklo_epi16(s, s));
      AddStore(to + 2 * f + 8, _mm_unpackhi_epi16(s, s));
    }
  }
#endif
  for (; f < frames; ++f)
    for (int c = 0; c < out; ++c) to[f * out + c] = AddOne(from[f * in + (in == 1 ? 0 : c)], to[f * out + c], volume);
}

}  // namespace

std::unique_ptr<MusicTrack> MusicTrack::Open(const std::filesystem::path& file, std::string* error) {
  VorbisFile f;
  if (!OpenVorbis(file, f, error)) return nullptr;
  const vorbis_info* info = Vorbis()->Info(&f.vf, -1);
  const ogg_int64_t frames = Vorbis()->PcmTotal(&f.vf, -1);
  if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1000 || frames <= 0) {
    if (error) *error = fmt::format("{}: cannot be decoded: no length, channels or rate in its header", file.string());
    return nullptr;
  }
  std::unique_ptr<MusicTrack> t(new MusicTrack);
  t->file_ = file;
  t->channels_ = info->channels;
  t->rate_ = static_cast<int>(info->rate);
  t->frames_ = static_cast<std::size_t>(frames);
  return t;
}

std::unique_ptr<MusicTrack> MusicTrack::FromSamples(std::vector<std::int16_t> samples, int channels, int rate) {
  std::unique_ptr<MusicTrack> t(new MusicTrack);
  t->channels_ = channels;
  t->rate_ = rate;
  const std::size_t frames = channels > 0 ? samples.size() / channels : 0;
  t->samples_ = std::make_unique<std::int16_t[]>(frames * channels);
  std::copy_n(samples.begin(), frames * channels, t->samples_.get());
  t->frames_ = frames;
  t->decoded_ = frames;
  std::call_once(t->started_, [] {});
  return t;
}

MusicTrack::~MusicTrack() {
  stop_ = true;
  if (decoder_.joinable()) decoder_.join();
}

void MusicTrack::StartDecoding() {
  std::call_once(started_, [this] {
    // Not zeroed: pages are touched only as the decoder fills them.
    samples_ = std::make_unique_for_overwrite<std::int16_t[]>(frames() * channels_);
    decoder_ = std::thread([this] { Decode(); });
  });
}

void MusicTrack::WaitDecoded() {
  if (decoder_.joinable()) decoder_.join();
}

void MusicTrack::Decode() {
  const auto stopAt = [this](std::size_t frames, const std::string& why) {
    if (!why.empty()) log::Error("audio: {}: decoding stopped after {:.2f} s: {}", file_.string(),
                                 double(frames) / rate_, why);
    frames_.store(frames, std::memory_order_release);
    decoded_.store(frames, std::memory_order_release);
  };
  // The decoder runs far ahead of the music; on a busy machine the frames
  // of the screen that starts it come first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  VorbisFile f;
  std::string error;
  if (!OpenVorbis(file_, f, &error)) return stopAt(0, error);
  const std::size_t total = frames();
  const std::size_t frameBytes = sizeof(std::int16_t) * channels_;
  char* out = reinterpret_cast<char*>(samples_.get());
  std::size_t done = 0;
  while (done < total && !stop_.load(std::memory_order_relaxed)) {
    const std::size_t room = std::min<std::size_t>((total - done) * frameBytes, 16384);
    int link = 0;
    const long got = Vorbis()->Read(&f.vf, out + done * frameBytes, static_cast<int>(room),
                                    SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &link);
    if (got == OV_HOLE) continue;  // a gap in the data: the decoder goes on after it
    if (got < 0) return stopAt(done, fmt::format("corrupt data (error {})", got));
    if (got == 0) return stopAt(done, "the file ends before its header's length");
    const vorbis_info* info = Vorbis()->Info(&f.vf, link);
    if (!info || info->channels != channels_ || info->rate != rate_)
      return stopAt(done, "a later part has other channels or another rate");
    done += static_cast<std::size_t>(got) / frameBytes;
    decoded_.store(done, std::memory_order_release);
  }
  if (!stop_) stopAt(done, {});
}

MusicPlayer::MusicPlayer(SDL_AudioFormat format, int channels, int rate)
    : format_(format), channels_(channels), rate_(rate) {}

void MusicPlayer::Play(MusicTrack& track, bool loop, int volume) {
  track.StartDecoding();
  std::lock_guard lock(mutex_);
  const bool direct = format_ == AUDIO_S16SYS && track.rate() == rate_ &&
                      (track.channels() == 1 || track.channels() == channels_);
  if (convert_ && (direct || track_ == nullptr || track_->channels() != track.channels() ||
                   track_->rate() != track.rate())) {
    convert_.reset();
  }
  if (!direct && !convert_)
    convert_.reset(SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(track.channels()), track.rate(), format_,
                                      static_cast<Uint8>(channels_), rate_));
  if (!direct && !convert_) {
    log::Warn("audio: the music cannot be converted to the device's format: {}", SDL_GetError());
    track_ = nullptr;
    return;
  }
  if (convert_) SDL_AudioStreamClear(convert_.get());
  track_ = &track;
  position_ = 0;
  loop_ = loop;
  ending_ = false;
  volume_ = volume;
}

void MusicPlayer::Stop() {
  std::lock_guard lock(mutex_);
  track_ = nullptr;
}

void MusicPlayer::SetVolume(int volume) {
  std::lock_guard lock(mutex_);
  volume_ = volume;
}

int MusicPlayer::volume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}

bool MusicPlayer::playing() const {
  std::lock_guard lock(mutex_);
  return track_ != nullptr;
}

void MusicPlayer::Mix(Uint8* stream, int len) {
  std::lock_guard lock(mutex_);
  if (!track_ || len <= 0) return;
  if (convert_) MixConverted(stream, len);
  else MixDirect(stream, len);
}

void MusicPlayer::MixDirect(Uint8* stream, int len) {
  const MusicTrack& t = *track_;
  const int in = t.channels();
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t frames = static_cast<std::size_t>(len) / (sizeof(std::int16_t) * channels_);
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t total = t.frames();
    if (position_ >= total) {
      if (!loop_ || total == 0) {
        track_ = nullptr;
        return;
      }
      position_ = 0;  // the end runs on into the start in the same buffer
    }
    const std::size_t ready = std::min(t.decodedFrames(), total);
    // The decoder is behind (it never is for long): silence until it is not.
    if (position_ >= ready) return;
    const std::size_t n = std::min(ready - position_, frames - done);
    AddScaled(t.samples() + position_ * in, in, out + done * channels_, channels_, n, volume_);
    done += n;
    position_ += n;
  }
  if (!loop_ && position_ >= t.frames()) track_ = nullptr;
}

void MusicPlayer::MixConverted(Uint8* stream, int len) {
  const MusicTrack& t = *track_;
  const int ch = t.channels();
  // The converter is fed a device buffer's worth at a time; a loop runs
  // on through it, so the track's end meets its start without a seam.
  const std::size_t step = std::max<std::size_t>(256, static_cast<std::size_t>(len) / 2);
  while (SDL_AudioStreamAvailable(convert_.get()) < len && !ending_) {
    const std::size_t total = t.frames();
    if (position_ >= total) {
      if (loop_ && total > 0) {
        position_ = 0;
        continue;
      }
      // SDL's resampler keeps its last frames back until more come, and a
      // flush does not let them out: silence after the end does.
      static const std::int16_t kSilence[2048] = {};
      for (int left = t.rate() != rate_ ? 1024 * ch : 0; left > 0; left -= 2048)
        SDL_AudioStreamPut(convert_.get(), kSilence, static_cast<int>(std::min(left, 2048) * sizeof(std::int16_t)));
      SDL_AudioStreamFlush(convert_.get());
      ending_ = true;
      break;
    }
    const std::size_t ready = std::min(t.decodedFrames(), total);
    // The decoder is behind (it never is for long): silence until it is not.
    if (position_ >= ready) break;
    const std::size_t n = std::min(ready - position_, step);
    if (SDL_AudioStreamPut(convert_.get(), t.samples() + position_ * ch, static_cast<int>(n * ch * sizeof(std::int16_t))) != 0)
      break;
    position_ += n;
  }
  if (out_.size() < static_cast<std::size_t>(len)) out_.resize(len);
  const int got = SDL_AudioStreamGet(convert_.get(), out_.data(), len);
  if (got > 0) SDL_MixAudioFormat(stream, out_.data(), format_, static_cast<Uint32>(got), volume_);
  if (ending_ && SDL_AudioStreamAvailable(convert_.get()) == 0) track_ = nullptr;
}

void SDLCALL MusicPlayer::Hook(void* player, Uint8* stream, int len) { static_cast<MusicPlayer*>(player)->Mix(stream, len); }

}  // namespace tessoro::platform
