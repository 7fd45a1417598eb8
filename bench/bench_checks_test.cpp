// Checks that the micro-benchmarks measure what their names say; `make bench`
// runs them before the benchmarks (they are not part of `make test`).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bench/busiest.h"
#include "bench/chain_cases.h"

namespace {

using tessoro::bench::BusiestOf;

// The resolution benchmark is about merging: nearly every drop it is given
// must merge as far as it was laid out, many must chain, and some explode.
TEST(ChainCases, DropsMergeAndChainAsLaidOut) {
  std::mt19937_64 rng(7);
  constexpr int kCases = 2000;
  int asPlanned = 0, merged = 0, chained = 0, long_chains = 0, explosions = 0;
  for (int i = 0; i < kCases; ++i) {
    const auto c = tessoro::bench::MakeChainCase(rng);
    const int n = tessoro::bench::Merges(c, &explosions);
    asPlanned += c.plannedSteps > 0 && n >= c.plannedSteps;
    merged += n > 0;
    chained += n > 1;
    long_chains += n > 2;
  }
  EXPECT_GE(asPlanned, kCases * 95 / 100);
  EXPECT_GE(merged, kCases * 95 / 100);
  EXPECT_GE(chained, kCases / 2);
  EXPECT_GE(long_chains, kCases / 5);
  EXPECT_GE(explosions, kCases / 20);
}

// The busiest frame is the one with the highest median over the plays, not
// the mean of the frames and not one play's spike.
TEST(BusiestFrame, IsTheFrameWithTheHighestMedian) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> costs;  // [frame][play]
    int frame;
    double seconds, mean;
  };
  const std::vector<Case> cases = {
      {"one clear peak", {{1, 1, 1}, {5, 5, 5}, {2, 2, 2}}, 1, 5, 8.0 / 3},
      {"a spike in one play does not count", {{1, 9, 1}, {3, 3, 3}, {2, 2, 2}}, 1, 3, 2},
      {"the last frame", {{1, 1, 1}, {2, 2, 2}, {4, 3, 5}}, 2, 4, 7.0 / 3},
      {"one frame", {{2, 1, 3}}, 0, 2, 2},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto b = BusiestOf(c.costs, &error);
    ASSERT_TRUE(b) << c.what << ": " << error;
    EXPECT_EQ(b->frame, c.frame) << c.what;
    EXPECT_DOUBLE_EQ(b->seconds, c.seconds) << c.what;
    EXPECT_DOUBLE_EQ(b->meanSeconds, c.mean) << c.what;
  }
}

TEST(BusiestFrame, RefusesPlaysOfDifferentLengths) {
  std::string error;
  EXPECT_FALSE(BusiestOf({{1, 1}, {2}}, &error));
  EXPECT_NE(error.find("same number of frames"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(BusiestOf({}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
