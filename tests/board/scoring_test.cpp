/*
 * Checks the scoring arithmetic that a drop runs on a DropScore. BookMerge collects a merge's
 * points, value times group size, in oneDropScore and counts the merge in generateNewCubesOneDrop;
 * it returns true when the group is of SEVENs. RefreshGamingScoreView banks the collected points
 * into score, times that count unless exploding. ResolveDrop ends a drop and BankCutShortDrop ends
 * one early, both leaving lastCombinedCubeType at ZERO. The tests set the fields by hand or book
 * merges in order, then compare the result.
 */
#include "board/scoring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;

TEST(Scoring, OnlySevensExplode) {
  for (int v = 0; v <= 7; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(CheckCanExplode(static_cast<CUBE_TYPE>(v)), v == 7);
  }
}

TEST(Scoring, BankingMultipliesByTheChainUnlessExploding) {
  // With false the bank is 100 + 11 * 3 = 133; the same fields with true give 100 + 11 = 111.
  DropScore chain{100, 11, 3, 0, CUBE_TYPE::THREE, CUBE_TYPE::THREE};
  RefreshGamingScoreView(chain, false);
  EXPECT_EQ(chain.score, 133);
  EXPECT_EQ(chain.oneDropScore, 0);
  EXPECT_EQ(chain.generateNewCubesOneDrop, 0);
  EXPECT_EQ(chain.lastCombinedCubeType, CUBE_TYPE::THREE);  // only the end of a drop clears it

  DropScore boom{100, 11, 3, 0, CUBE_TYPE::THREE, CUBE_TYPE::THREE};
  RefreshGamingScoreView(boom, true);
  EXPECT_EQ(boom.score, 111);
  EXPECT_EQ(boom.oneDropScore, 0);
  EXPECT_EQ(boom.generateNewCubesOneDrop, 0);
}

TEST(Scoring, FirstMergeCollectsWithoutBanking) {
  DropScore s;
  // Three ONEs give 1 * 3 = 3 points and produce a TWO, kept in lastCombinedCubeType so the next
  // merge can be matched against it.
  EXPECT_FALSE(BookMerge(s, CUBE_TYPE::ONE, 3));
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.oneDropScore, 3);
  EXPECT_EQ(s.generateNewCubesOneDrop, 1);
  EXPECT_EQ(s.merged, 1);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::TWO);
  EXPECT_EQ(s.maxType, CUBE_TYPE::TWO);
  ResolveDrop(s);
  EXPECT_EQ(s.score, 3);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::ZERO);
}

TEST(Scoring, ChainOfTheProducedValueKeepsCollecting) {
  DropScore s;
  BookMerge(s, CUBE_TYPE::ONE, 3);
  // TWO equals the value the first merge produced, so the chain goes on: 3 + 2 * 4 = 11 points,
  // banked times two as 22.
  BookMerge(s, CUBE_TYPE::TWO, 4);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.oneDropScore, 11);
  EXPECT_EQ(s.generateNewCubesOneDrop, 2);
  EXPECT_EQ(s.maxType, CUBE_TYPE::THREE);
  ResolveDrop(s);
  EXPECT_EQ(s.score, 22);
}

TEST(Scoring, ChangeOfValueBanksIncludingTheNewMerge) {
  // Double piece ONE + THREE, each completing its own group of three.
  DropScore s;
  BookMerge(s, CUBE_TYPE::ONE, 3);
  // THREE is not the TWO just produced, so 3 + 9 = 12 is banked times one, the count before this
  // merge. The count then restarts at 1 with no points waiting, which is why ResolveDrop adds
  // nothing.
  EXPECT_FALSE(BookMerge(s, CUBE_TYPE::THREE, 3));
  EXPECT_EQ(s.score, 12);
  EXPECT_EQ(s.oneDropScore, 0);
  EXPECT_EQ(s.generateNewCubesOneDrop, 1);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::FOUR);
  EXPECT_EQ(s.maxType, CUBE_TYPE::FOUR);
  EXPECT_EQ(s.merged, 2);
  ResolveDrop(s);
  EXPECT_EQ(s.score, 12);
}

TEST(Scoring, MaxTypeNeverFalls) {
  DropScore s;
  s.maxType = CUBE_TYPE::SIX;
  BookMerge(s, CUBE_TYPE::TWO, 3);
  EXPECT_EQ(s.maxType, CUBE_TYPE::SIX);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::THREE);
  // Three SIXes produce a SEVEN, above the current maximum, so this time maxType rises.
  BookMerge(s, CUBE_TYPE::SIX, 3);
  EXPECT_EQ(s.maxType, CUBE_TYPE::SEVEN);
}

TEST(Scoring, SevenGroupBanksTheChainBeforeExploding) {
  // A SIX merge made the SEVEN that now merges: 18 + 21 points, two merges.
  DropScore s;
  s.maxType = CUBE_TYPE::SIX;
  BookMerge(s, CUBE_TYPE::SIX, 3);
  EXPECT_TRUE(BookMerge(s, CUBE_TYPE::SEVEN, 3));
  EXPECT_EQ(s.score, (18 + 21) * 2);
  EXPECT_EQ(s.oneDropScore, 0);
  EXPECT_EQ(s.generateNewCubesOneDrop, 0);
  EXPECT_EQ(s.merged, 2);
  EXPECT_EQ(s.maxType, CUBE_TYPE::SEVEN);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::SEVEN);  // left as the SIX merge set it
}

TEST(Scoring, AMergeAfterAnExplosionInTheSameDropStartsANewChain) {
  // The explosion banks, so the chain it ended is over: the next merge of
  // another value is the first of a new chain and counts times one, not
  // times the zero the banking left in the counter.
  DropScore s;
  s.maxType = CUBE_TYPE::SEVEN;
  BookMerge(s, CUBE_TYPE::SIX, 3);
  ASSERT_TRUE(BookMerge(s, CUBE_TYPE::SEVEN, 3));
  // The points are banked already, so this call adds 0 to the score; what matters is that
  // lastCombinedCubeType returns to ZERO, so the THREE merge below opens a chain instead of
  // counting as a change of value.
  RefreshGamingScoreView(s, true);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::ZERO);
  const int32_t before = s.score;
  EXPECT_FALSE(BookMerge(s, CUBE_TYPE::THREE, 3));
  EXPECT_EQ(s.score, before) << "collected, not yet banked";
  EXPECT_EQ(s.oneDropScore, 9);
  EXPECT_EQ(s.generateNewCubesOneDrop, 1);
  ResolveDrop(s);
  EXPECT_EQ(s.score, before + 9);
}

TEST(Scoring, ADropCutShortBanksItsChainSoFar) {
  struct Case {
    const char* name;
    DropScore before;
    // In the first case 10 + 9 * 2 = 28; in the second no points wait, so the counter keeps its 1.
    DropScore after;
  };
  // Fields: score, oneDropScore, generateNewCubesOneDrop, merged,
  // lastCombinedCubeType, maxType.
  const Case cases[] = {
      {"a chain of two merges: its points times two",
       {10, 9, 2, 2, CUBE_TYPE::THREE, CUBE_TYPE::THREE}, {28, 0, 0, 2, CUBE_TYPE::ZERO, CUBE_TYPE::THREE}},
      {"a change of value banked already: the new merge waits with no points",
       {30, 0, 1, 3, CUBE_TYPE::FOUR, CUBE_TYPE::FOUR}, {30, 0, 1, 3, CUBE_TYPE::ZERO, CUBE_TYPE::FOUR}},
      {"nothing booked", {5, 0, 0, 1, CUBE_TYPE::ZERO, CUBE_TYPE::TWO}, {5, 0, 0, 1, CUBE_TYPE::ZERO, CUBE_TYPE::TWO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropScore s = c.before;
    BankCutShortDrop(s);
    EXPECT_EQ(s.score, c.after.score);
    EXPECT_EQ(s.oneDropScore, c.after.oneDropScore);
    EXPECT_EQ(s.generateNewCubesOneDrop, c.after.generateNewCubesOneDrop);
    EXPECT_EQ(s.merged, c.after.merged);
    EXPECT_EQ(s.lastCombinedCubeType, c.after.lastCombinedCubeType);
    EXPECT_EQ(s.maxType, c.after.maxType);
  }
}

TEST(Scoring, ArithmeticHoldsAtThe32BitMaximum) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  DropScore add{kMax, 1, 1, 0, CUBE_TYPE::ZERO, CUBE_TYPE::TWO};
  RefreshGamingScoreView(add, false);
  EXPECT_EQ(add.score, kMax);

  // 2^30 * 4 is 2^32, which would wrap to 0 in 32 bits, so the product needs the cap as much as
  // the sum does.
  DropScore mul{5, int32_t{1} << 30, 4, 0, CUBE_TYPE::ZERO, CUBE_TYPE::TWO};
  RefreshGamingScoreView(mul, false);
  EXPECT_EQ(mul.score, kMax);

  // Collecting is capped too: kMax + 1 * 3 stays at kMax before any banking.
  DropScore collect{0, kMax, 0, 0, CUBE_TYPE::ZERO, CUBE_TYPE::TWO};
  BookMerge(collect, CUBE_TYPE::ONE, 3);
  EXPECT_EQ(collect.oneDropScore, kMax);
}

}  // namespace
}  // namespace tessoro::board
