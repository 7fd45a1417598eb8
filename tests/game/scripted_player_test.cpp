// A scripted player drops every piece on random free cells until the game
// ends, and checks the game's invariants after each drop.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

using ScriptedPlayer = ConsoleFixture;

// Plays whole games through the console with seeded random drops and checks after each one that
// the reported state fits what was dropped. FreeCells and FreePairs work out the legal places from
// the board in the last state; the test picks one, drops the piece there and reads the state anew.
// Whatever must be compared across a drop is copied out first, because the new state overwrites
// the old. Coordinates run from -2 to 2 on both axes with y growing upwards, and a cell value of 0
// means free.
int At(const json& board, int x, int y) { return board[CellIndex(x, y)].get<int>(); }

// Free places for the piece: single cells, or pairs (tile 1's cell, tile 2's
// cell) with tile 2 one cell to the right of tile 1 (horizontal) or one
// below (turned once).
std::vector<std::pair<int, int>> FreeCells(const json& board) {
  std::vector<std::pair<int, int>> out;
  for (int x = -2; x <= 2; ++x)
    for (int y = -2; y <= 2; ++y)
      if (At(board, x, y) == 0) out.emplace_back(x, y);
  return out;
}
// Yields the x and y of tile 1 alone; the caller works out tile 2's cell again from the same
// direction.
std::vector<std::pair<int, int>> FreePairs(const json& board, bool vertical) {
  std::vector<std::pair<int, int>> out;
  for (auto [x, y] : FreeCells(board)) {
    const int x2 = vertical ? x : x + 1, y2 = vertical ? y - 1 : y;
    // Tile 2 lies to the right or below, so only those two edges can be crossed. The range test
    // comes first to keep At from being asked for a cell off the board: a horizontal piece at x =
    // 2 gives x2 = 3 and is left out.
    if (x2 <= 2 && y2 >= -2 && At(board, x2, y2) == 0) out.emplace_back(x, y);
  }
  return out;
}

TEST_F(ScriptedPlayer, RandomDropsUntilTheBoardIsFull) {
  for (std::uint64_t seed : {7u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_NO_FATAL_FAILURE(Start({.seed = seed}));
    StartGame();
    std::mt19937 pick(static_cast<std::mt19937::result_type>(seed));
    json s = State();
    int drops = 0, lastScore = 0;
    while (s["status"] == "GAMING") {
      // A cap on the loop, so that a game that never reaches its end fails here instead of hanging
      // the run.
      ASSERT_LT(drops, 1000) << "the game did not end";
      const json& piece = s["piece"];
      ASSERT_NE(piece["kind"], "none") << "no piece offered during a game, board " << PictureOf(s["board"]);
      const int freeBefore = static_cast<int>(FreeCells(s["board"]).size());
      int filled = 1;
      bool vertical = false;
      std::pair<int, int> at;
      if (piece["kind"] == "single") {
        const auto cells = FreeCells(s["board"]);
        ASSERT_FALSE(cells.empty());
        // Both bounds of the distribution are inclusive, hence size - 1. On an empty list that
        // would wrap round, so the check above has to be a fatal one.
        at = cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(pick)];
      } else {
        filled = 2;
        auto pairs = FreePairs(s["board"], false);
        if (pairs.empty()) {
          // Only a column pair is free: turn the piece once, tile 1 on top.
          vertical = true;
          pairs = FreePairs(s["board"], true);
          ASSERT_FALSE(pairs.empty()) << "a double piece was offered with no free pair: " << PictureOf(s["board"]);
          const Pt centre = Locate("piece");
          std::ostringstream line;
          // The stream's default of six significant digits could shift the tap point, for example
          // 1234.567 to 1234.57.
          line.precision(10);
          line << "tap " << centre.x << " " << centre.y;
          Cmd(line.str());
          Settle();
        }
        at = pairs[std::uniform_int_distribution<std::size_t>(0, pairs.size() - 1)(pick)];
      }
      const int mergedBefore = s["merged"];
      // A copy, since piece refers into s and dangles once s is assigned the new state below.
      const std::vector<int> values = piece["values"].get<std::vector<int>>();
      const std::pair<int, int> at2 = vertical ? std::pair{at.first, at.second - 1} : std::pair{at.first + 1, at.second};
      ASSERT_NO_FATAL_FAILURE(DropOn(at.first, at.second));
      ++drops;
      s = State();
      ASSERT_EQ(s["resolving"], false);
      EXPECT_EQ(s["connectors"], 0) << "after drop " << drops;
      EXPECT_GE(s["score"].get<int>(), lastScore) << "after drop " << drops;
      lastScore = s["score"];
      if (s["status"] == "GAMING") {
        const auto& board = s["board"];
        ASSERT_EQ(board.size(), 25u);
        ASSERT_FALSE(FreeCells(board).empty()) << "a full board must end the game: " << PictureOf(board);
        if (s["merged"] == mergedBefore) {
          // Nothing merged: the tiles lie where they were dropped.
          EXPECT_EQ(static_cast<int>(FreeCells(board).size()), freeBefore - filled) << PictureOf(board);
          EXPECT_EQ(At(board, at.first, at.second), values[0]) << PictureOf(board);
          if (filled == 2) {
            EXPECT_EQ(At(board, at2.first, at2.second), values[1]) << PictureOf(board);
          }
        }
        for (const auto& v : board) EXPECT_LE(v.get<int>(), s["maxType"].get<int>()) << PictureOf(board);
        const json& next = s["piece"];
        ASSERT_NE(next["kind"], "none") << "after drop " << drops;
        for (const auto& v : next["values"]) {
          EXPECT_GE(v.get<int>(), 1);
          EXPECT_LE(v.get<int>(), s["maxType"].get<int>());
        }
        if (next["kind"] == "double") {
          EXPECT_NE(next["values"][0], next["values"][1]);
        }
        EXPECT_EQ(Count().pieces, 1) << "after drop " << drops;
        EXPECT_EQ(Count().cells, 25);
      } else {
        // The last drop filled the board without a merge.
        ASSERT_EQ(s["status"], "END") << "after drop " << drops;
        EXPECT_EQ(s["merged"], mergedBefore);
        // The last drop took exactly what was left: one free cell for a single, two for a double.
        EXPECT_EQ(freeBefore, filled) << "the game ended with free cells left";
        EXPECT_TRUE(Has(s["screens"], "endView")) << s["screens"];
        EXPECT_EQ(s["piece"]["kind"], "none");
        EXPECT_EQ(Count().pieces, 0);
      }
    }
    EXPECT_EQ(s["status"], "END");
    // A drop fills at most two cells, so an empty board of 25 needs at least 13 drops even if
    // nothing merges.
    EXPECT_GT(drops, 10);
    Stop();
  }
}

}  // namespace
}  // namespace tessoro_test
