#include "board/weights.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;

constexpr int kNone = -2;  // what a kickout of -1 becomes inside Generate

float JustUnder(float u) { return std::nextafter(u, 0.0f); }

TEST(Choose, BoundariesOfTheWeightTable) {
  struct Case {
    int start, end, kickout;
    float u;
    float expected;
  };
  // maxType TWO: S = 60, ONE below 30; maxType THREE: S = 80, ONE below 30,
  // TWO below 60, THREE up to 80.
  const std::vector<Case> cases = {
      {0, 1, kNone, 0.0f, 1},
      {0, 1, kNone, JustUnder(0.5f), 1},
      {0, 1, kNone, 0.5f, 2},
      {0, 1, kNone, JustUnder(1.0f), 2},
      {0, 1, kNone, 1.0f, 7},  // nothing chosen: the top value, whatever the range
      {0, 2, kNone, JustUnder(0.375f), 1},
      {0, 2, kNone, 0.375f, 2},
      {0, 2, kNone, JustUnder(0.75f), 2},
      {0, 2, kNone, 0.75f, 3},
      {0, 2, kNone, JustUnder(1.0f), 3},
      {0, 6, kNone, JustUnder(1.0f), 7},
      {0, 6, kNone, 1.0f, 7},
      // Excluded entries take no share of the range.
      {0, 1, 0, 0.0f, 2},
      {0, 1, 0, JustUnder(1.0f), 2},
      {0, 1, 1, 0.0f, 1},
      {0, 1, 1, JustUnder(1.0f), 1},
      {0, 1, 1, 1.0f, 7},
      {0, 2, 1, 0.59f, 1},  // S = 50: ONE below 30, THREE above
      {0, 2, 1, 0.61f, 3},
      // A range not starting at ONE.
      {2, 3, kNone, 0.0f, 3},
      {2, 3, kNone, JustUnder(0.5f), 3},
      {2, 3, kNone, 0.5f, 4},
      // Kickout outside the table excludes nothing.
      {0, 1, 9, JustUnder(0.5f), 1},
      {0, 1, 9, 0.5f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " end " << c.end << " kickout "
                                      << c.kickout << " u " << c.u);
    EXPECT_EQ(Choose(c.start, c.end, c.kickout, c.u), c.expected);
  }
}

// Sweeping u over an even grid gives each value a share of the grid equal to
// its weight's share, and never a value above maxType or the excluded one.
TEST(DrawTileValue, SharesFollowTheWeightsForEveryMaxTypeAndKickout) {
  constexpr int kSteps = 1 << 14;
  for (int max = 2; max <= 7; ++max) {
    for (int kickout = -1; kickout <= max; ++kickout) {
      if (kickout == 0) continue;
      SCOPED_TRACE(::testing::Message() << "maxType " << max << " kickout " << kickout);
      float total = 0;
      for (int v = 1; v <= max; ++v) {
        if (v != kickout) total += kWeights[static_cast<std::size_t>(v - 1)];
      }
      std::array<int, 8> counts{};
      for (int k = 0; k < kSteps; ++k) {
        const float u = static_cast<float>(k) / kSteps;
        const auto value = static_cast<int>(DrawTileValue(static_cast<CUBE_TYPE>(max), kickout, u));
        ASSERT_GE(value, 1);
        ASSERT_LE(value, max);
        ASSERT_NE(value, kickout);
        ++counts[static_cast<std::size_t>(value)];
      }
      for (int v = 1; v <= max; ++v) {
        const double expected =
            v == kickout ? 0.0 : kWeights[static_cast<std::size_t>(v - 1)] / total;
        EXPECT_NEAR(static_cast<double>(counts[static_cast<std::size_t>(v)]) / kSteps, expected,
                    2.0 / kSteps)
            << "value " << v;
      }
    }
  }
}

TEST(DrawTileValue, FractionOfExactlyOneGivesSeven) {
  for (int max = 2; max <= 7; ++max) {
    SCOPED_TRACE(max);
    EXPECT_EQ(DrawTileValue(static_cast<CUBE_TYPE>(max), -1, 1.0f), CUBE_TYPE::SEVEN);
    EXPECT_EQ(DrawTileValue(static_cast<CUBE_TYPE>(max), 1, 1.0f), CUBE_TYPE::SEVEN);
  }
}

TEST(DrawTileValue, SecondTileWithMaxTypeTwoIsTheOtherValue) {
  for (float u : {0.0f, 0.25f, JustUnder(0.5f), 0.5f, 0.75f, JustUnder(1.0f)}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(DrawTileValue(CUBE_TYPE::TWO, 1, u), CUBE_TYPE::TWO);
    EXPECT_EQ(DrawTileValue(CUBE_TYPE::TWO, 2, u), CUBE_TYPE::ONE);
  }
}

TEST(DrawTileValue, FrequenciesWithMaxTypeThreeFromARandomSource) {
  std::mt19937 rng(12345);
  constexpr int kDraws = 80000;
  std::array<int, 8> counts{};
  for (int i = 0; i < kDraws; ++i) {
    // 24 random bits: an exact float in [0, 1).
    const float u = static_cast<float>(rng() >> 8) / static_cast<float>(1u << 24);
    ++counts[static_cast<std::size_t>(DrawTileValue(CUBE_TYPE::THREE, -1, u))];
  }
  // About eight standard deviations of slack.
  EXPECT_NEAR(counts[1], kDraws * 30 / 80, 1100);
  EXPECT_NEAR(counts[2], kDraws * 30 / 80, 1100);
  EXPECT_NEAR(counts[3], kDraws * 20 / 80, 1000);
  EXPECT_EQ(counts[0] + counts[4] + counts[5] + counts[6] + counts[7], 0);
}

}  // namespace
}  // namespace tessoro::board
