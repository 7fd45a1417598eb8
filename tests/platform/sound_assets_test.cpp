// The game's sound files: every clip the sound manager binds exists, decodes,
// is not silent, does not clip, and lasts what its use allows.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Both bounds are inclusive. The name serves as the file's stem and as the test's suffix, so it
// must be unique and hold only letters, digits and underscores.
struct ClipCase {
  const char* name;
  double minSeconds, maxSeconds;
};

class SoundAssets : public ::testing::TestWithParam<ClipCase> {
 protected:
  // Per test, so a device that cannot open fails the test instead of skipping it.
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    // SDL_mixer converts loaded clips to the device format, so 16-bit mono at 44100 Hz fixes how
    // the test reads the samples.
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    open_ = true;
  }
  void TearDown() override {
    // TearDown runs even after a fatal failure in SetUp, so the flag keeps it from closing a
    // device that never opened.
    if (open_) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool open_ = false;
};

TEST_P(SoundAssets, DecodesAudibleUnclippedAndOfItsLength) {
  const ClipCase c = GetParam();
  const std::string file = std::string(TESSORO_ASSET_DIR) + "/sounds/" + c.name + ".ogg";
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  ASSERT_NE(chunk, nullptr) << file << ": " << Mix_GetError();
  const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
  const std::size_t n = chunk->alen / sizeof(int16_t);
  // With two bytes per mono sample, 88200 bytes are 44100 samples, or 1.0 second.
  const double seconds = static_cast<double>(n) / 44100.0;
  int peak = 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    sum += static_cast<double>(samples[i]) * samples[i];
  }
  // The max avoids dividing by zero for an empty clip. Full scale is 1.0, so the 0.02 limit below
  // is about 655 in sample units.
  const double rms = std::sqrt(sum / std::max<std::size_t>(1, n)) / 32768.0;
  // Freed before the checks, which use only the numbers already worked out.
  Mix_FreeChunk(chunk);
  EXPECT_GE(seconds, c.minSeconds) << c.name;
  EXPECT_LE(seconds, c.maxSeconds) << c.name;
  EXPECT_LT(peak, 32767) << c.name << " clips";
  EXPECT_GT(rms, 0.02) << c.name << " is (nearly) silent";
}

INSTANTIATE_TEST_SUITE_P(
    EveryClip, SoundAssets,
    ::testing::Values(ClipCase{"click", 0.03, 0.3}, ClipCase{"coin_in", 0.2, 1.5}, ClipCase{"coin_out", 0.1, 1.0},
                      ClipCase{"window_open", 0.1, 0.8}, ClipCase{"window_close", 0.1, 0.8},
                      ClipCase{"delete", 0.2, 1.2}, ClipCase{"cannot_drop", 0.05, 0.6}, ClipCase{"drop", 0.05, 0.5},
                      ClipCase{"rotate", 0.05, 0.5}, ClipCase{"bomb", 0.3, 2.0}, ClipCase{"merge1", 0.2, 1.2},
                      ClipCase{"merge2", 0.2, 1.2}, ClipCase{"merge3", 0.2, 1.2}, ClipCase{"merge4", 0.2, 1.2},
                      ClipCase{"merge5", 0.2, 1.2}, ClipCase{"merge6", 0.2, 1.2}, ClipCase{"merge7", 0.2, 1.2},
                      ClipCase{"gameover", 0.8, 3.0}, ClipCase{"bgmusic", 15.0, 60.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
