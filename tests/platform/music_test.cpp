// The music player: what reaches the device's buffer from a track in memory,
// and the track decoded once against SDL_mixer's own decoding of the file.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/mixer_library.h"
#include "platform/audio/music.h"
#include "platform/audio/sdl_audio.h"
#include "platform/core/engine.h"
#include "engine_test_support.h"

namespace tessoro::platform {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

// A mono ramp: sample i is i * 7 (mod a range that fits 16 bits).
std::vector<std::int16_t> Ramp(int frames) {
  std::vector<std::int16_t> v(frames);
  for (int i = 0; i < frames; ++i) v[i] = static_cast<std::int16_t>((i * 7) % 20000 - 10000);
  return v;
}

// Device buffers of `frames` stereo frames, mixed into silence.
std::vector<std::int16_t> Pull(MusicPlayer& p, int frames) {
  std::vector<std::int16_t> out(frames * 2, 0);
  p.Mix(reinterpret_cast<Uint8*>(out.data()), static_cast<int>(out.size() * sizeof(std::int16_t)));
  return out;
}

TEST(MusicPlayer, MixesTheTrackIntoTheDevicesFormatLoopingWithoutASeamAndStoppingAtItsEnd) {
  struct Case {
    const char* name;
    bool loop;
    int volume;
    int trackFrames;
    int pulls;  // device buffers of 256 frames
    bool playingAfter;
  };
  const Case cases[] = {
      {"a track longer than what is pulled", false, MIX_MAX_VOLUME, 2000, 3, true},
      {"a looping track pulled past its end several times", true, MIX_MAX_VOLUME, 300, 6, true},
      {"a track that does not loop, pulled past its end", false, MIX_MAX_VOLUME, 300, 3, false},
      {"half volume", true, MIX_MAX_VOLUME / 2, 1000, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto samples = Ramp(c.trackFrames);
    auto track = MusicTrack::FromSamples(samples, 1, 44100);
    MusicPlayer player(AUDIO_S16SYS, 2, 44100);
    player.Play(*track, c.loop, c.volume);
    std::vector<std::int16_t> heard;
    for (int i = 0; i < c.pulls; ++i) {
      const auto b = Pull(player, 256);
      heard.insert(heard.end(), b.begin(), b.end());
    }
    for (int f = 0; f < static_cast<int>(heard.size() / 2); ++f) {
      const bool past = !c.loop && f >= c.trackFrames;
      const int want = past ? 0 : samples[f % c.trackFrames] * c.volume / MIX_MAX_VOLUME;
      // Mono reaches both sides; SDL's conversion may round by one step.
      ASSERT_NEAR(heard[2 * f], want, 1) << "frame " << f;
      ASSERT_EQ(heard[2 * f], heard[2 * f + 1]) << "frame " << f;
    }
    EXPECT_EQ(player.playing(), c.playingAfter);
  }
}

TEST(MusicPlayer, ConvertsTheTracksRateAndAddsToWhatTheEffectsMixed) {
  // A track at half the device's rate lasts as long: 4410 frames at 22050
  // are 0.2 s, 8820 device frames.
  auto track = MusicTrack::FromSamples(std::vector<std::int16_t>(4410, 1000), 1, 22050);
  MusicPlayer player(AUDIO_S16SYS, 2, 44100);
  player.Play(*track, false, MIX_MAX_VOLUME);
  int loud = 0;
  for (int i = 0; i < 40 && player.playing(); ++i)
    for (std::int16_t s : Pull(player, 441)) loud += s > 500;
  EXPECT_NEAR(loud / 2, 8820, 64);
  EXPECT_FALSE(player.playing());

  // The music is added to the buffer, not written over it.
  auto tone = MusicTrack::FromSamples(std::vector<std::int16_t>(1000, 1000), 1, 44100);
  player.Play(*tone, true, MIX_MAX_VOLUME);
  std::vector<std::int16_t> buf(512, 300);
  player.Mix(reinterpret_cast<Uint8*>(buf.data()), static_cast<int>(buf.size() * 2));
  for (std::int16_t s : buf) ASSERT_NEAR(s, 1300, 1);
  // Loud effects and loud music together clip, not wrap round.
  for (const auto& [effects, music, want] : {std::tuple{30000, 10000, 32767}, std::tuple{-30000, -10000, -32768}}) {
    auto loud = MusicTrack::FromSamples(std::vector<std::int16_t>(1000, static_cast<std::int16_t>(music)), 1, 44100);
    player.Play(*loud, true, MIX_MAX_VOLUME);
    std::vector<std::int16_t> full(512, static_cast<std::int16_t>(effects));
    player.Mix(reinterpret_cast<Uint8*>(full.data()), static_cast<int>(full.size() * 2));
    for (std::int16_t s : full) ASSERT_EQ(s, want);
  }
  player.Stop();
  std::vector<std::int16_t> quiet(512, 300);
  player.Mix(reinterpret_cast<Uint8*>(quiet.data()), static_cast<int>(quiet.size() * 2));
  for (std::int16_t s : quiet) ASSERT_EQ(s, 300) << "a stopped player mixes nothing";
}

// Every sample the player mixes, held to the plain sum: the track's sample
// times the volume over MIX_MAX_VOLUME (cut toward zero), added to what the
// effects left there and clipped, for the layouts a track comes in, volumes
// at, near, below and above full, buffers that split the track's loop anywhere and
// effects loud enough to clip.
TEST(MusicPlayer, MixesEverySampleAsThePlainSumClipped) {
  struct Layout {
    int track, device;
  };
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::int16_t>(seed >> 16);
  };
  for (const Layout l : {Layout{1, 2}, Layout{2, 2}, Layout{1, 1}})
    for (const int volume : {MIX_MAX_VOLUME, MIX_MAX_VOLUME - 1, 64, 37, 1, 0, 3 * MIX_MAX_VOLUME}) {
      SCOPED_TRACE(::testing::Message() << l.track << " channel(s) to " << l.device << ", volume " << volume);
      // Full-scale noise with both ends of the range in it.
      const int trackFrames = 1001;
      std::vector<std::int16_t> samples(trackFrames * l.track);
      for (std::int16_t& s : samples) s = next();
      samples[0] = -32768;
      samples[1] = 32767;
      auto track = MusicTrack::FromSamples(samples, l.track, 44100);
      MusicPlayer player(AUDIO_S16SYS, l.device, 44100);
      player.Play(*track, true, volume);
      std::size_t at = 0;  // the track's frame the next buffer starts on
      for (const int frames : {2048, 13, 8, 1, 999, 1000, 7, 2048}) {
        std::vector<std::int16_t> buf(frames * l.device);
        for (std::int16_t& s : buf) s = next();
        std::vector<std::int16_t> want = buf;
        for (int f = 0; f < frames; ++f, at = (at + 1) % trackFrames)
          for (int c = 0; c < l.device; ++c) {
            const int s = samples[at * l.track + (l.track == 1 ? 0 : c)] * volume / MIX_MAX_VOLUME +
                          want[f * l.device + c];
            want[f * l.device + c] = static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
          }
        player.Mix(reinterpret_cast<Uint8*>(buf.data()), static_cast<int>(buf.size() * sizeof(std::int16_t)));
        for (std::size_t i = 0; i < buf.size(); ++i)
          ASSERT_EQ(buf[i], want[i]) << "buffer of " << frames << " frames, sample " << i;
      }
    }
}

// Waits, without timing anything, for up to ten seconds until `done`.
template <class F>
bool Eventually(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) SDL_Delay(10);
  return done();
}

// SDL's audio thread wakes for every buffer even while its device is paused:
// with nothing playing for the idle time the device closes, and the next
// sound, effect or music, opens it again and is heard.
TEST(SdlAudio, TheDeviceClosesInSilenceAndOpensAgainForTheNextSound) {
  SdlAudio audio(0.05);
  ASSERT_TRUE(audio.Open());
  const std::filesystem::path sounds = std::filesystem::path(TESSORO_ASSET_DIR) / "sounds";
  double seconds = 0;
  std::string error;
  auto click = audio.Decode(sounds / "click.ogg", false, &seconds, &error);
  ASSERT_NE(click, nullptr) << error;
  auto music = audio.Decode(sounds / "bgmusic.ogg", true, &seconds, &error);
  ASSERT_NE(music, nullptr) << error;
  const MixerLibrary& mix = *Mixer();

  ASSERT_TRUE(Eventually([&] { return audio.asleep(); })) << "the device stayed open with nothing playing";
  const int voice = audio.PlayEffect(*click, false, 1);
  ASSERT_GE(voice, 0) << "the first sound after the silence was lost";
  EXPECT_FALSE(audio.asleep());
  EXPECT_TRUE(mix.Playing(voice));
  int freq = 0, channels = 0;
  Uint16 format = 0;
  EXPECT_EQ(mix.QuerySpec(&freq, &format, &channels), 1) << "the device is not open";

  // A looping effect or the music keeps it open; once they stop it closes.
  const int loop = audio.PlayEffect(*click, true, 1);
  ASSERT_GE(loop, 0);
  SDL_Delay(200);
  EXPECT_FALSE(audio.asleep()) << "closed under a looping effect";
  audio.StopEffect(loop, *click);
  ASSERT_TRUE(Eventually([&] { return audio.asleep(); }));
  audio.PlayMusic(*music, true, 1);
  EXPECT_FALSE(audio.asleep());
  EXPECT_TRUE(audio.music()->playing());
  SDL_Delay(200);
  EXPECT_FALSE(audio.asleep()) << "closed under the music";
  audio.StopMusic();
  EXPECT_TRUE(Eventually([&] { return audio.asleep(); }));
  // A clip decoded while it sleeps opens it too (the decoder needs its format).
  auto drop = audio.Decode(sounds / "drop.ogg", false, &seconds, &error);
  EXPECT_NE(drop, nullptr) << error;
  EXPECT_GT(seconds, 0);
}

TEST(MusicTrack, IsDecodedOnlyWhenItPlaysAndSoundsAsSdlMixerDecodesIt) {
  ScratchDir data;
  Engine engine(testing::Config(data.path()));
  AudioSystem& audio = engine.audio();
  ASSERT_TRUE(audio.deviceOpen());
  std::string error;
  AudioClip* clip = audio.GetClip("bgmusic", &error);
  ASSERT_NE(clip, nullptr) << error;
  auto* music = dynamic_cast<SdlMusic*>(clip->sound.get());
  ASSERT_NE(music, nullptr);
  MusicTrack& track = *music->track;
  EXPECT_NEAR(clip->length, 36.57, 0.05) << "its length comes from the file's header";
  EXPECT_EQ(track.decodedFrames(), 0u) << "decoded before it played";

  Object& o = engine.scene().CreateObject("Music");
  AudioSource& source = o.AddComponent<AudioSource>();
  source.clip = clip;
  source.loop = true;
  source.Play();
  track.WaitDecoded();
  ASSERT_EQ(track.decodedFrames(), track.frames());
  EXPECT_NEAR(track.seconds(), clip->length, 1e-9);

  // SDL_mixer's own decoding of the same file, converted to the device's
  // format, against the track played through the same conversion.
  int freq = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
  ASSERT_EQ(format, AUDIO_S16SYS);
  Mix_Chunk* theirs = Mix_LoadWAV((std::filesystem::path(TESSORO_ASSET_DIR) / "sounds" / "bgmusic.ogg").string().c_str());
  ASSERT_NE(theirs, nullptr) << Mix_GetError();
  MusicPlayer mine(format, channels, freq);
  mine.Play(track, false, MIX_MAX_VOLUME);
  std::vector<std::int16_t> ours(theirs->alen / 2, 0);
  mine.Mix(reinterpret_cast<Uint8*>(ours.data()), static_cast<int>(ours.size() * 2));
  const auto* ref = reinterpret_cast<const std::int16_t*>(theirs->abuf);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_LE(std::abs(ours[i] - ref[i]), 1) << "sample " << i;
    differ += ours[i] != ref[i];
  }
  EXPECT_LT(differ, ours.size() / 100);
  Mix_FreeChunk(theirs);
}

TEST(MusicTrack, AFileThatIsNoOggVorbisIsRefusedNamingIt) {
  ScratchDir dir;
  const auto file = dir.path() / "not-music.ogg";
  WriteFile(file, "OggS and nothing after");
  std::string error;
  ASSERT_NE(Vorbis(&error), nullptr) << error;
  EXPECT_EQ(MusicTrack::Open(file, &error), nullptr);
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find("cannot be decoded"), std::string::npos) << error;
}

}  // namespace
}  // namespace tessoro::platform
