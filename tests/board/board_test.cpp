/*
 * Pins the rules of a 5x5 board: how coordinates map to list indices, how a flood fill gathers
 * equal neighbours, when the game is over and when a double piece still fits. Most boards are
 * drawn as pictures, top row first, and turned into Values by FromPicture. Hand-drawn cases fix
 * exact results, including discovery order, while seeded random boards are compared with simpler
 * searches written here. Those searches use the same coordinate conversions as the rest, so when
 * several tests fail together, look at the index tests first.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "board_pictures.h"

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;
using pictures::Cell;
using pictures::Filled;
using pictures::FromPicture;
using pictures::Picture;

TEST(BoardIndex, KnownCoordinatesMapToListIndices) {
  struct Case {
    int x, y, index;
  };
  // Cells are numbered column by column, from the bottom up: index = (x + 2) * 5 + (y + 2). For
  // (-1, 1) that is 1 * 5 + 3 = 8. Swapping x and y would give 16, so the asymmetric cases catch a
  // transposed mapping.
  const Case cases[] = {{-2, -2, 0}, {-2, 2, 4}, {0, 0, 12}, {2, -2, 20},
                        {2, 2, 24},  {-1, 1, 8}, {1, -2, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    EXPECT_EQ(CoordinateToCubeListIndex(c.x, c.y), c.index);
    EXPECT_EQ(IndexToCoordinate(c.index), (Coordinate{c.x, c.y}));
  }
}

// Getting every index back proves that no two indices share a coordinate, and with the range
// checks the 25 indices must then cover the 25 cells exactly.
TEST(BoardIndex, EveryIndexRoundTrips) {
  for (int i = 0; i < kCellCount; ++i) {
    const Coordinate c = IndexToCoordinate(i);
    EXPECT_GE(c.x, -2);
    EXPECT_LE(c.x, 2);
    EXPECT_GE(c.y, -2);
    EXPECT_LE(c.y, 2);
    EXPECT_EQ(CoordinateToCubeListIndex(c.x, c.y), i);
  }
}

TEST(BoardIndex, OutOfRangeIndicesAreRejected) {
  // One list is shared by all the calls, so the check after the loop shows that none of the steps
  // appended anything before throwing.
  std::vector<int> list;
  const Values values{};
  for (int bad : {-1, 25, 100}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(IndexToCoordinate(bad), std::out_of_range);
    EXPECT_THROW(CheckLeft(values, bad, list), std::out_of_range);
    EXPECT_THROW(CheckUp(values, bad, list), std::out_of_range);
    EXPECT_THROW(CheckRight(values, bad, list), std::out_of_range);
    EXPECT_THROW(CheckDown(values, bad, list), std::out_of_range);
    EXPECT_THROW(CheckCanGenerateNewCube(values, bad), std::out_of_range);
  }
  EXPECT_TRUE(list.empty());
}

// Discovery order of CheckCanGenerateNewCube: start first, then depth first
// through Left, Up, Right, Down with each step's own follow-up order.
TEST(FloodFill, GroupIsListedInDiscoveryOrder) {
  struct Case {
    const char* name;
    Picture picture;
    int start;
    // A vector rather than a set, because the order of the cells is part of what is checked.
    std::vector<int> expected;
  };
  // The first string is y = 2 and the first character x = -2. In the U, the start 12 steps left to
  // 7, which goes up to 8 before the start's own right step reaches 17 and then 18. In the last
  // case the 5 at (-2, 2) touches the group only by a corner and stays out.
  const std::vector<Case> cases = {
      {"L from its corner",
       {".....", "..1..", "..11.", ".....", "....."},
       Cell(0, 0),
       {12, 13, 17}},
      {"row of five from its middle",
       {".....", ".....", "11111", ".....", "....."},
       Cell(0, 0),
       {12, 7, 2, 17, 22}},
      {"column of five from its middle",
       {"..2..", "..2..", "..2..", "..2..", "..2.."},
       Cell(0, 0),
       {12, 13, 14, 11, 10}},
      {"T from the foot of its stem",
       {".....", ".....", ".333.", "..3..", "....."},
       Cell(0, -1),
       {11, 12, 7, 17}},
      {"U: each arm is followed to its end before the next",
       {".....", ".1.1.", ".111.", ".....", "....."},
       Cell(0, 0),
       {12, 7, 8, 17, 18}},
      {"2x2 block, start appended first",
       {".....", "..44.", "..44.", ".....", "....."},
       Cell(0, 0),
       {12, 13, 18, 17}},
      // A plus around the start, and around each neighbour of the start: every
      // step's follow-ups in their own order.
      {"plus from its centre: left, up, right, down",
       {".....", "..1..", ".111.", "..1..", "....."},
       Cell(0, 0),
       {12, 7, 13, 17, 11}},
      {"left step goes on left, up, down",
       {".....", ".2...", "222..", ".2...", "....."},
       Cell(0, 0),
       {12, 7, 2, 8, 6}},
      {"up step goes on left, up, right",
       {"..3..", ".333.", "..3..", ".....", "....."},
       Cell(0, 0),
       {12, 13, 8, 14, 18}},
      {"right step goes on down, up, right",
       {".....", "...4.", "..444", "...4.", "....."},
       Cell(0, 0),
       {12, 17, 16, 18, 22}},
      {"down step goes on left, down, right",
       {".....", ".....", "..5..", ".555.", "..5.."},
       Cell(0, 0),
       {12, 11, 6, 10, 16}},
      {"other values and diagonal cells are not joined",
       {"5....", ".5...", "5552.", "..5..", "....5"},
       Cell(-2, 0),
       {2, 7, 8, 12, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckCanGenerateNewCube(FromPicture(c.picture), c.start), c.expected);
  }
}

// The single steps do not add the cell they start from. From 12, up finds 13, its right step 18,
// and the down step from there 17, whose left step meets 12 again. As 12 is not in the list yet,
// it goes in last; CheckCanGenerateNewCube avoids this by listing the start first.
TEST(FloodFill, TwoByTwoBlockWithoutStartAppendsStartLast) {
  const Values values = FromPicture({".....", "..66.", "..66.", ".....", "....."});
  std::vector<int> list;
  const int start = Cell(0, 0);
  CheckLeft(values, start, list);
  CheckUp(values, start, list);
  CheckRight(values, start, list);
  CheckDown(values, start, list);
  EXPECT_EQ(list, (std::vector<int>{13, 18, 17, 12}));
}

TEST(FloodFill, StepsNeverClearTheListOrReappendItsCells) {
  const Values values = FromPicture({".....", ".....", "..11.", ".....", "....."});
  // The 3 is an index outside the group, there to show that earlier entries survive. The left step
  // from 17 appends 12; the right step from 12 then finds 17 already listed and adds nothing.
  std::vector<int> list{Cell(1, 0), 3};
  CheckLeft(values, Cell(1, 0), list);
  CheckRight(values, Cell(0, 0), list);
  EXPECT_EQ(list, (std::vector<int>{17, 3, 12}));
}

TEST(FloodFill, StepAtTheBoardEdgeAppendsNothing) {
  using Step = void (*)(const Values&, int, std::vector<int>&);
  struct Case {
    const char* name;
    Step step;
    // Tells from the coordinate alone whether the step would leave the board, independently of the
    // index arithmetic under test.
    bool (*onEdge)(Coordinate);
  };
  const Case cases[] = {
      {"left", &CheckLeft, [](Coordinate c) { return c.x == -2; }},
      {"up", &CheckUp, [](Coordinate c) { return c.y == 2; }},
      {"right", &CheckRight, [](Coordinate c) { return c.x == 2; }},
      {"down", &CheckDown, [](Coordinate c) { return c.y == -2; }},
  };
  // On a board of equal values every step off the edge would find a match.
  const Values values = Filled(CUBE_TYPE::ONE);
  for (const Case& c : cases) {
    // Edge cells matter because neighbouring numbers are not always neighbouring cells: going up
    // from index 4, the top of the first column, must not arrive at 5, the bottom of the second.
    for (int i = 0; i < kCellCount; ++i) {
      SCOPED_TRACE(::testing::Message() << c.name << " from " << i);
      std::vector<int> list;
      c.step(values, i, list);
      if (c.onEdge(IndexToCoordinate(i))) {
        EXPECT_TRUE(list.empty());
      } else {
        EXPECT_FALSE(list.empty());
      }
    }
  }
}

// Reference: breadth-first search over orthogonal neighbours of equal value.
std::set<int> ConnectedGroup(const Values& values, int start) {
  // The start is marked as seen at once, so a cell without equal neighbours yields a group of one.
  std::set<int> seen{start};
  std::deque<int> todo{start};
  while (!todo.empty()) {
    const Coordinate c = IndexToCoordinate(todo.front());
    todo.pop_front();
    const Coordinate around[] = {{c.x - 1, c.y}, {c.x + 1, c.y}, {c.x, c.y - 1}, {c.x, c.y + 1}};
    for (Coordinate n : around) {
      // The bounds are tested on coordinates before converting, since (0, 3) works out as 10 + 5 =
      // 15, which is the number of (1, -2).
      if (n.x < -2 || n.x > 2 || n.y < -2 || n.y > 2) continue;
      const int ni = CoordinateToCubeListIndex(n.x, n.y);
      // The value is compared first, so only matching cells are inserted, and the insert's result
      // lets each one enter the queue once.
      if (values[static_cast<std::size_t>(ni)] == values[static_cast<std::size_t>(start)] &&
          seen.insert(ni).second) {
        todo.push_back(ni);
      }
    }
  }
  return seen;
}

// Values run from ZERO to distinctValues - 1, so distinctValues must be at least 1 and empty cells
// count as one of the values.
Values RandomBoard(std::mt19937& rng, int distinctValues) {
  std::uniform_int_distribution<int> pick(0, distinctValues - 1);
  Values values{};
  for (auto& v : values) v = static_cast<CUBE_TYPE>(pick(rng));
  return values;
}

TEST(FloodFill, FindsExactlyTheConnectedGroupOnRandomBoards) {
  std::mt19937 rng(20240601);
  for (int round = 0; round < 2000; ++round) {
    // Two to four values keep the groups large enough to branch. The start may be an empty cell,
    // in which case the connected empty cells are expected as its group.
    const Values values = RandomBoard(rng, 2 + round % 3);
    const int start = round % kCellCount;
    const std::vector<int> group = CheckCanGenerateNewCube(values, start);
    SCOPED_TRACE(::testing::Message() << pictures::ToPicture(values) << " from " << start);
    ASSERT_FALSE(group.empty());
    EXPECT_EQ(group.front(), start);
    // A set alone would hide repeated cells, so its size is compared with the list's before the
    // contents are.
    const std::set<int> unique(group.begin(), group.end());
    EXPECT_EQ(unique.size(), group.size()) << "a cell was appended twice";
    EXPECT_EQ(unique, ConnectedGroup(values, start));
  }
}

TEST(GameOver, OnlyAFullBoardIsOver) {
  EXPECT_FALSE(CheckGameOver(Values{}));
  EXPECT_TRUE(CheckGameOver(Filled(CUBE_TYPE::THREE)));
  // Leaves one hole at each position in turn, so a scan that skips any cell would be noticed.
  for (int i = 0; i < kCellCount; ++i) {
    SCOPED_TRACE(i);
    Values values = Filled(CUBE_TYPE::SEVEN);
    values[static_cast<std::size_t>(i)] = CUBE_TYPE::ZERO;
    EXPECT_FALSE(CheckGameOver(values));
  }
}

TEST(DoubleCubes, FitsOnlyWhereTwoAdjacentCellsAreEmpty) {
  struct Case {
    const char* name;
    Picture picture;
    bool fits;
  };
  // The checkerboard has 13 empty cells but no two side by side, so counting empty cells is not
  // enough. The pairs at indices 0 and 1 and at 23 and 24 test both ends of a scan.
  const Case cases[] = {
      {"empty board", {".....", ".....", ".....", ".....", "....."}, true},
      {"full board", {"12345", "23456", "34567", "45671", "56712"}, false},
      {"one empty cell", {"11111", "11111", "11.11", "11111", "11111"}, false},
      {"isolated empties (checkerboard)", {".1.1.", "1.1.1", ".1.1.", "1.1.1", ".1.1."}, false},
      {"one vertical pair at the first cells", {"11111", "11111", "11111", ".1111", ".1111"}, true},
      {"one vertical pair at the last cells", {"1111.", "1111.", "11111", "11111", "11111"}, true},
      {"one horizontal pair at the top right", {"111..", "11111", "11111", "11111", "11111"}, true},
      {"checkerboard with one more empty cell",
       {".1.1.", "1.1.1", ".1..1", "1.1.1", ".1.1."},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckCanGenerateDoubleCubes(FromPicture(c.picture)), c.fits);
  }
}

TEST(DoubleCubes, AgreesWithAnAdjacentEmptyPairSearchOnRandomBoards) {
  std::mt19937 rng(7);
  std::bernoulli_distribution empty(0.3);
  for (int round = 0; round < 3000; ++round) {
    Values values{};
    for (auto& v : values) v = empty(rng) ? CUBE_TYPE::ZERO : CUBE_TYPE::TWO;
    bool pair = false;
    for (int i = 0; i < kCellCount; ++i) {
      const Coordinate c = IndexToCoordinate(i);
      const bool here = values[static_cast<std::size_t>(i)] == CUBE_TYPE::ZERO;
      // Looking only right (i + 5) and up (i + 1) meets each pair once, from its left or lower
      // cell. The coordinate guards keep i + 5 below 25 and stop i + 1 from running into the next
      // column, as from 4 to 5.
      if (here && c.x < 2 && values[static_cast<std::size_t>(i + 5)] == CUBE_TYPE::ZERO)
        pair = true;
      if (here && c.y < 2 && values[static_cast<std::size_t>(i + 1)] == CUBE_TYPE::ZERO)
        pair = true;
    }
    SCOPED_TRACE(pictures::ToPicture(values));
    EXPECT_EQ(CheckCanGenerateDoubleCubes(values), pair);
  }
}

}  // namespace
}  // namespace tessoro::board
