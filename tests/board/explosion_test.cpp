/*
 * Pins what an explosion does to the 3x3 block around a cell: which cells belong to it, what they
 * are worth and how the score changes. ExplosionBlock gives the cells and ExplosionPoints their
 * value, and Explode empties them, returning those that held a tile. Explode also banks any points
 * still pending in the DropScore, without a multiplier, and ends the chain.
 */
#include "board/explosion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "board_pictures.h"

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;
using pictures::Cell;
using pictures::FromPicture;
using pictures::ToPicture;

TEST(ExplosionBlock, IsCutAtTheEdgesAndVisitedColumnByColumn) {
  struct Case {
    const char* name;
    int centre;
    std::vector<int> expected;
  };
  // The expected lists rise in index order. For the top edge, centre 14, the block stops at 14 and
  // 19: index 15 follows 14 but is the bottom of the next column.
  const std::vector<Case> cases = {
      {"middle", Cell(0, 0), {6, 7, 8, 11, 12, 13, 16, 17, 18}},
      {"bottom-left corner", Cell(-2, -2), {0, 1, 5, 6}},
      {"top-right corner", Cell(2, 2), {18, 19, 23, 24}},
      {"right edge", Cell(2, 0), {16, 17, 18, 21, 22, 23}},
      {"top edge", Cell(0, 2), {8, 9, 13, 14, 18, 19}},
      {"left edge, low", Cell(-2, -1), {0, 1, 2, 5, 6, 7}},
      {"next to a corner", Cell(-1, -1), {0, 1, 2, 5, 6, 7, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExplosionBlock(c.centre), c.expected);
  }
  EXPECT_THROW(ExplosionBlock(-1), std::out_of_range);
  EXPECT_THROW(ExplosionBlock(25), std::out_of_range);
}

TEST(Explosion, PointsAreTheBlocksTilesOtherThanTheCentre) {
  struct Case {
    const char* name;
    pictures::Picture picture;
    int centre;
    int32_t points;
  };
  // Points are the sum of the tile values around the centre. In the corner case 5 + 2 = 7: the
  // THREE is the centre, and the 1 lies two rows up, outside the block.
  const std::vector<Case> cases = {
      {"SIX among eight ONEs", {"77777", "71117", "71617", "71117", "77777"}, Cell(0, 0), 8},
      {"corner THREE", {".....", ".....", "1....", ".5...", "32..."}, Cell(-2, -2), 7},
      {"empty centre", {".....", ".234.", ".5.6.", ".....", "....."}, Cell(0, 0), 20},
      {"empty block", {"77777", "7...7", "7...7", "7...7", "77777"}, Cell(0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExplosionPoints(FromPicture(c.picture), c.centre), c.points);
  }
}

TEST(Explosion, EmptiesTheWholeBlockAndBanksUnmultiplied) {
  Values values = FromPicture({"77777", "71117", "71617", "71117", "77777"});
  DropScore s{40, 0, 0, 0, CUBE_TYPE::ZERO, CUBE_TYPE::SEVEN};
  const std::vector<int> emptied = Explode(values, s, Cell(0, 0));
  // All nine cells held a tile, so the emptied cells equal the whole block, centre included. The
  // centre SIX is cleared but not paid for: 40 + 8 = 48.
  EXPECT_EQ(emptied, ExplosionBlock(Cell(0, 0)));
  EXPECT_EQ(ToPicture(values), "77777/7...7/7...7/7...7/77777");
  EXPECT_EQ(s.score, 48);
}

TEST(Explosion, CornerBlockLeavesTheRestOfTheBoard) {
  Values values = FromPicture({"44444", "44444", "1.444", ".5444", "32444"});
  DropScore s;
  const std::vector<int> emptied = Explode(values, s, Cell(-2, -2));
  EXPECT_EQ(emptied, (std::vector<int>{0, 5, 6}));  // (-2, -1) held nothing
  EXPECT_EQ(ToPicture(values), "44444/44444/1.444/..444/..444");
  EXPECT_EQ(s.score, 7);
}

// An empty block is valid input: nothing is reported as emptied, and a score with nothing pending
// stays as it was.
TEST(Explosion, EmptyBlockChangesNothing) {
  const Values before = FromPicture({"12345", "1...5", "1...5", "1...5", "12345"});
  Values values = before;
  DropScore s{10, 0, 0, 0, CUBE_TYPE::ZERO, CUBE_TYPE::FIVE};
  EXPECT_TRUE(Explode(values, s, Cell(0, 0)).empty());
  EXPECT_EQ(values, before);
  EXPECT_EQ(s.score, 10);
}

TEST(Explosion, BanksWhatIsPendingWithoutTheChainMultiplier) {
  // A bomb in the middle of a resolution: the pending points go in times one.
  Values values = FromPicture({".....", ".....", "..2..", ".....", "....."});
  // Eleven points are pending with two merges counted. The chain multiplier would make them 22;
  // here they go in as 11, plus 2 for the tile at (0, 0), which is a corner of the block around
  // (1, 1).
  DropScore s{0, 11, 2, 2, CUBE_TYPE::THREE, CUBE_TYPE::THREE};
  Explode(values, s, Cell(1, 1));
  EXPECT_EQ(s.score, 11 + 2);
  EXPECT_EQ(s.generateNewCubesOneDrop, 0);
  EXPECT_EQ(s.oneDropScore, 0);
  EXPECT_EQ(s.lastCombinedCubeType, CUBE_TYPE::ZERO) << "the explosion banked: its chain is over";
}

}  // namespace
}  // namespace tessoro::board
