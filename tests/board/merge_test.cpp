/*
 * Pins how a dropped piece is resolved: three or more connected equal tiles merge into the next
 * value at a queued cell, and merged SEVENs explode. ResolveDrop takes the board, the score and
 * the queue of dropped cells, merges pass after pass until no queued cell has a group left, and
 * reports each merge as a MergeStep. FindMerge and ApplyMerge, the choice of a group and its
 * effect on the board, are also tested alone. Fixed boards pin targets, scores and chains, and
 * random drops check rules that must hold on any board.
 */
#include "board/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board_pictures.h"

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;
using pictures::Cell;
using pictures::FromPicture;
using pictures::Picture;
using pictures::ToPicture;

// Everything a resolved drop leaves behind: the final board, the score and the merges in the order
// they happened.
struct Drop {
  Values values;
  DropScore score;
  std::vector<MergeStep> steps;
};

// The tiles of the drop must already be in the picture, and queue names their cells in order of
// priority. Each call starts from a fresh score, so the expected totals belong to this drop alone.
Drop Resolve(const Picture& picture, std::vector<int> queue, CUBE_TYPE maxType = CUBE_TYPE::TWO) {
  Drop d{FromPicture(picture), DropScore{}, {}};
  d.score.maxType = maxType;
  d.steps = ResolveDrop(d.values, d.score, std::move(queue));
  return d;
}

// Covers only the fields that live as long as one drop. The score, merged and maxType carry on
// afterwards and are checked by the tests themselves.
void ExpectDropFullyBanked(const DropScore& s) {
  EXPECT_EQ(s.oneDropScore, 0);
  EXPECT_EQ(s.generateNewCubesOneDrop, 0);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::ZERO);
}

TEST(Merge, FewerThanThreeEqualCellsDoNotMerge) {
  struct Case {
    const char* name;
    Picture picture;
  };
  // The last board has five equal tiles, but they meet only at corners, so the group at the queued
  // cell is just that cell.
  const Case cases[] = {
      {"pair", {".....", ".....", "..11.", ".....", "....."}},
      {"two equal beside a dropped other value", {".....", ".....", ".211.", ".....", "....."}},
      {"equal cells only diagonally", {".....", ".1.1.", "..1..", ".1.1.", "....."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drop d = Resolve(c.picture, {Cell(0, 0)});
    EXPECT_TRUE(d.steps.empty());
    EXPECT_EQ(d.values, FromPicture(c.picture));
    EXPECT_EQ(d.score.score, 0);
    EXPECT_EQ(d.score.merged, 0);
  }
}

TEST(Merge, OneDroppedBesideTwoOnesScoresThree) {
  const Drop d = Resolve({".....", ".....", "..111", ".....", "....."}, {Cell(0, 0)});
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_EQ(d.steps[0].target, Cell(0, 0));
  EXPECT_EQ(d.steps[0].originType, CUBE_TYPE::ONE);
  EXPECT_EQ(d.steps[0].group, (std::vector<int>{12, 17, 22}));
  EXPECT_FALSE(d.steps[0].exploded);
  EXPECT_EQ(ToPicture(d.values), "...../...../..2../...../.....");
  // Each merged tile pays its own value, the target included: 3 x 1, with a multiplier of one for
  // a single merge.
  EXPECT_EQ(d.score.score, 3);
  EXPECT_EQ(d.score.merged, 1);
  // The new tile is a TWO, no higher than the starting maxType, so the maximum stays.
  EXPECT_EQ(d.score.maxType, CUBE_TYPE::TWO);
  ExpectDropFullyBanked(d.score);
}

TEST(Merge, TargetIsTheDroppedCellEvenAtTheEndOfALine) {
  const Drop d =
      Resolve({".....", ".....", "333..", ".....", "....."}, {Cell(-2, 0)}, CUBE_TYPE::THREE);
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_EQ(d.steps[0].target, Cell(-2, 0));
  EXPECT_EQ(ToPicture(d.values), "...../...../4..../...../.....");
  EXPECT_EQ(d.score.maxType, CUBE_TYPE::FOUR);
}

// Extra tiles raise the points, not the result: five ONEs still make one TWO, for 5 x 1 points.
TEST(Merge, GroupOfFiveMergesIntoOneTile) {
  const Drop d = Resolve({".....", "..1..", ".111.", "..1..", "....."}, {Cell(0, 0)});
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_EQ(d.steps[0].group.size(), 5u);
  EXPECT_EQ(ToPicture(d.values), "...../...../..2../...../.....");
  EXPECT_EQ(d.score.score, 5);
}

// ONE -> TWO -> THREE at the dropped cell: (3 + 2k) points times two merges,
// where k counts the cells of the TWO group, the new TWO included.
TEST(Merge, ChainOfTwoMergesIsBankedTimesTwo) {
  struct Case {
    Picture picture;
    int k;
  };
  // Each row adds one TWO next to the target or its neighbour. For k = 6 the merges pay 3 and 12,
  // and (3 + 12) * 2 = 30.
  const Case cases[] = {
      {{"..2..", "..2..", "..111", ".....", "....."}, 3},
      {{"..2..", "..2..", ".2111", ".....", "....."}, 4},
      {{"..2..", "..2..", "22111", ".....", "....."}, 5},
      {{"..2..", "..2..", "22111", "..2..", "....."}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const Drop d = Resolve(c.picture, {Cell(0, 0)});
    ASSERT_EQ(d.steps.size(), 2u);
    EXPECT_EQ(d.steps[0].originType, CUBE_TYPE::ONE);
    EXPECT_EQ(d.steps[1].originType, CUBE_TYPE::TWO);
    EXPECT_EQ(d.steps[1].target, Cell(0, 0));
    EXPECT_EQ(d.steps[1].group.size(), static_cast<std::size_t>(c.k));
    EXPECT_EQ(ToPicture(d.values), "...../...../..3../...../.....");
    EXPECT_EQ(d.score.score, (3 + 2 * c.k) * 2);
    EXPECT_EQ(d.score.merged, 2);
    EXPECT_EQ(d.score.maxType, CUBE_TYPE::THREE);
    ExpectDropFullyBanked(d.score);
  }
}

TEST(Merge, DoublePieceWithTwoGroupsResolvesTheLowerFirstAndScoresTwelve) {
  // ONE dropped at (0, 0), THREE at (0, 1); the new TWO joins nothing.
  const Drop d = Resolve({"..3..", ".33..", "..111", ".....", "....."}, {Cell(0, 0), Cell(0, 1)});
  ASSERT_EQ(d.steps.size(), 2u);
  EXPECT_EQ(d.steps[0].target, Cell(0, 0));
  EXPECT_EQ(d.steps[1].target, Cell(0, 1));
  EXPECT_EQ(ToPicture(d.values), "...../..4../..2../...../.....");
  // The two merges do not form a chain, so each is banked times one: 3 x 1 + 3 x 3 = 12, where a
  // shared multiplier of two would give 24.
  EXPECT_EQ(d.score.score, 12);
  EXPECT_EQ(d.score.maxType, CUBE_TYPE::FOUR);
}

TEST(Merge, HigherTileAbsorbedIntoTheLowerTilesChain) {
  // ONE dropped at (0, 0) beside ONEs; TWO dropped at (0, 1) beside a TWO:
  // the new TWO at (0, 0) takes the dropped TWO with it.
  const Drop d = Resolve({".....", ".22..", "..111", ".....", "....."}, {Cell(0, 0), Cell(0, 1)});
  // Still two steps, but both at (0, 0): the second queued cell was emptied by the chain and has
  // nothing left to merge.
  ASSERT_EQ(d.steps.size(), 2u);
  EXPECT_EQ(d.steps[0].target, Cell(0, 0));
  EXPECT_EQ(d.steps[1].target, Cell(0, 0));
  EXPECT_EQ(d.steps[1].group, (std::vector<int>{12, 13, 8}));
  EXPECT_EQ(ToPicture(d.values), "...../...../..3../...../.....");
  EXPECT_EQ(d.score.score, (3 + 6) * 2);
}

// The same board as in the test before with the queue reversed, which moves the final tile from
// (0, 0) to (0, 1). The order of the queue is therefore part of the rules.
TEST(Merge, EveryPassStartsAgainFromTheQueuesFirstCell) {
  // The first queued cell has only a pair until the second one's merge makes
  // a third TWO next to it; the group then merges at the first queued cell.
  const Drop d = Resolve({".....", ".22..", "..111", ".....", "....."}, {Cell(0, 1), Cell(0, 0)});
  ASSERT_EQ(d.steps.size(), 2u);
  EXPECT_EQ(d.steps[0].target, Cell(0, 0));
  EXPECT_EQ(d.steps[1].target, Cell(0, 1));
  EXPECT_EQ(d.steps[1].group, (std::vector<int>{13, 8, 12}));
  EXPECT_EQ(ToPicture(d.values), "...../..3../...../...../.....");
}

// SIX is the highest value that still grows. Making a SEVEN does not explode by itself; that takes
// a merge of SEVENs.
TEST(Merge, ThreeSixesMakeASevenAndRaiseMaxType) {
  const Drop d =
      Resolve({".....", ".....", "..666", ".....", "....."}, {Cell(0, 0)}, CUBE_TYPE::SIX);
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_FALSE(d.steps[0].exploded);
  EXPECT_EQ(ToPicture(d.values), "...../...../..7../...../.....");
  EXPECT_EQ(d.score.maxType, CUBE_TYPE::SEVEN);
  EXPECT_EQ(d.score.score, 18);
}

TEST(Merge, ThreeSevensExplodeTheBlockAroundTheDroppedCell) {
  // Merge banks 7 x 3; the explosion adds 1+2+3+4+5+6+1 around the centre.
  const Drop d =
      Resolve({"1...1", ".241.", "77762", ".135.", "3...3"}, {Cell(0, 0)}, CUBE_TYPE::SEVEN);
  ASSERT_EQ(d.steps.size(), 1u);
  const MergeStep& step = d.steps[0];
  EXPECT_TRUE(step.exploded);
  EXPECT_EQ(step.originType, CUBE_TYPE::SEVEN);
  EXPECT_EQ(step.group, (std::vector<int>{12, 7, 2}));
  // Index 7 lies in the block but is missing here, because the merge had already emptied it. The
  // centre 12 is listed, since the merge leaves the SEVEN there for the explosion to clear.
  EXPECT_EQ(step.exploded_cells, (std::vector<int>{6, 8, 11, 12, 13, 16, 17, 18}));
  EXPECT_EQ(ToPicture(d.values), "1...1/...../....2/...../3...3");
  // The merged SEVENs are paid once, by the merge. The centre adds nothing to the explosion's 22
  // points.
  EXPECT_EQ(d.score.score, 21 + 22);
  EXPECT_EQ(d.score.merged, 1);
  ExpectDropFullyBanked(d.score);
}

TEST(Merge, SevenMadeByTheChainExplodesWithTheChainMultiplier) {
  // SIX merge (18) makes a SEVEN that joins two SEVENs (21): banked x2, then
  // the explosion adds the TWO at (-1, -1).
  const Drop d =
      Resolve({"..7..", "..7..", "..666", ".2...", "....."}, {Cell(0, 0)}, CUBE_TYPE::SIX);
  ASSERT_EQ(d.steps.size(), 2u);
  EXPECT_FALSE(d.steps[0].exploded);
  EXPECT_TRUE(d.steps[1].exploded);
  EXPECT_EQ(d.steps[1].exploded_cells, (std::vector<int>{6, 12}));
  EXPECT_EQ(ToPicture(d.values), "...../...../...../...../.....");
  // The multiplier covers the merges only: (18 + 21) * 2 = 78, and the explosion's 2 points are
  // added after that, giving 80.
  EXPECT_EQ(d.score.score, (18 + 21) * 2 + 2);
  EXPECT_EQ(d.score.maxType, CUBE_TYPE::SEVEN);
}

TEST(FindMerge, NamesTheFirstQueuedCellWhoseGroupMerges) {
  struct Case {
    const char* name;
    Picture picture;
    std::vector<int> queue;
    // The sentinel also tells the loop to stop before it would read a merge that is not there.
    int target;  // -1: nothing merges
    std::vector<int> group;
  };
  // In the first case the queued empty cell is connected to many other empty cells, so group size
  // alone must not make it a merge. In the second, cell 7 has only one equal neighbour and the
  // search moves on to 12.
  const Case cases[] = {
      {"a queued empty cell is passed over", {".....", ".....", "..111", ".....", "....."},
       {Cell(-1, 0), Cell(0, 0)}, Cell(0, 0), {12, 17, 22}},
      {"a queued pair is passed over for a later group", {".....", ".2...", ".2111", ".....", "....."},
       {Cell(-1, 0), Cell(0, 0)}, Cell(0, 0), {12, 17, 22}},
      {"the first of two merging cells wins", {".....", "..333", ".....", "..111", "....."},
       {Cell(0, 1), Cell(0, -1)}, Cell(0, 1), {13, 18, 23}},
      {"nothing merges", {".....", ".....", "..11.", ".....", "....."}, {Cell(0, 0)}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Values values = FromPicture(c.picture);
    const auto merge = FindMerge(values, c.queue);
    if (c.target < 0) {
      EXPECT_FALSE(merge.has_value());
      continue;
    }
    ASSERT_TRUE(merge.has_value());
    EXPECT_EQ(merge->target, c.target);
    // FindMerge only looks, so the board still holds the value that the group had before merging.
    EXPECT_EQ(merge->originType, values[static_cast<std::size_t>(c.target)]);
    EXPECT_EQ(merge->group, c.group);
  }
  EXPECT_THROW(FindMerge(Values{}, {Cell(0, 0), 25}), std::out_of_range);
}

// The first index of the group is the target. A SEVEN has no next value, so it stays in place
// while the others are emptied.
TEST(ApplyMerge, TheTargetGrowsAndTheRestEmptiesButASevenStays) {
  Values values = FromPicture({".....", ".....", "..111", ".....", "....."});
  ApplyMerge(values, {12, 17, 22});
  EXPECT_EQ(ToPicture(values), "...../...../..2../...../.....");
  values = FromPicture({".....", ".....", "..777", ".....", "....."});
  ApplyMerge(values, {12, 17, 22});
  EXPECT_EQ(ToPicture(values), "...../...../..7../...../.....") << "the explosion clears it";
}

TEST(Merge, BadQueueIsRejectedBeforeAnythingChanges) {
  Values values = FromPicture({".....", ".....", "..111", ".....", "....."});
  const Values before = values;
  DropScore s;
  // The first queued cell could merge at once, so an unchanged board and score show that the whole
  // queue is checked before the first merge.
  EXPECT_THROW(ResolveDrop(values, s, {Cell(0, 0), 25}), std::out_of_range);
  EXPECT_THROW(ResolveDrop(values, s, {-1}), std::out_of_range);
  EXPECT_EQ(values, before);
  EXPECT_EQ(s.score, 0);
}

// Random drops: whatever the board, only queued cells are targets, cells
// outside the queue only ever empty, the points add up, and the last pass
// leaves nothing mergeable at a queued cell.
TEST(Merge, InvariantsHoldOnRandomDrops) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> value(0, 7);
  std::uniform_int_distribution<int> cell(0, kCellCount - 1);
  for (int round = 0; round < 3000; ++round) {
    Values values{};
    // The modulus runs from 3 to 7, giving boards of values 0 to 2 up to 0 to 6. Few values make
    // large groups and long chains; a SEVEN can arise only from merging SIXes.
    for (auto& v : values) v = static_cast<CUBE_TYPE>(value(rng) % (3 + round % 5));
    std::vector<int> queue{cell(rng)};
    if (round % 2 == 1) {
      const int other = cell(rng);
      // A second cell equal to the first is dropped, so the queue never holds duplicates and some
      // odd rounds have a single tile.
      if (other != queue[0]) queue.push_back(other);
    }
    for (int q : queue) {
      auto& dropped = values[static_cast<std::size_t>(q)];
      // A dropped cell always holds a tile, so a queued cell drawn empty is given a ONE.
      if (dropped == CUBE_TYPE::ZERO) dropped = CUBE_TYPE::ONE;
    }
    const Values before = values;
    DropScore s;
    s.maxType = CUBE_TYPE::SEVEN;
    const std::vector<MergeStep> steps = ResolveDrop(values, s, queue);
    SCOPED_TRACE(ToPicture(before));

    EXPECT_EQ(s.merged, static_cast<int32_t>(steps.size()));
    EXPECT_GE(s.score, 0);
    ExpectDropFullyBanked(s);
    for (const MergeStep& step : steps) {
      EXPECT_NE(std::find(queue.begin(), queue.end(), step.target), queue.end());
      // Asserted rather than expected, because the next check reads the front of the group.
      ASSERT_GE(step.group.size(), 3u);
      EXPECT_EQ(step.group.front(), step.target);
      EXPECT_EQ(step.exploded, step.originType == CUBE_TYPE::SEVEN);
    }
    for (int i = 0; i < kCellCount; ++i) {
      const bool queued = std::find(queue.begin(), queue.end(), i) != queue.end();
      const auto now = values[static_cast<std::size_t>(i)];
      // A cell outside the queue may keep its value or become empty. New values appear only at
      // targets, and those are queued cells.
      if (!queued && now != CUBE_TYPE::ZERO) {
        EXPECT_EQ(now, before[static_cast<std::size_t>(i)]) << "cell " << i;
      }
    }
    for (int q : queue) {
      // Empty cells are skipped because they may be connected to any number of other empty cells
      // without being mergeable.
      if (values[static_cast<std::size_t>(q)] != CUBE_TYPE::ZERO) {
        EXPECT_LE(CheckCanGenerateNewCube(values, q).size(), 2u) << "cell " << q;
      }
    }
  }
}

}  // namespace
}  // namespace tessoro::board
