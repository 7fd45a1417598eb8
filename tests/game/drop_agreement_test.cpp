// Drops played through the game, with its animations and real drags, end
// exactly where the board's own resolution of the same board ends: the
// values, the score and every booked counter.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <random>
#include <string>
#include <vector>

#include "bench/chain_cases.h"
#include "board/merge.h"
#include "console_fixture.h"

namespace tessoro_test {
namespace {

using Common::CUBE_TYPE;
using tessoro::board::DropScore;
using tessoro::board::Values;

class DropAgreement : public ConsoleFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

  void FreshGame() {
    const std::string status = Status();
    if (status == "BEGIN") {
      Press("UIBeginViewStartGameAction 0");
    } else if (status == "END") {
      Press("UIOverViewReplayAction");
    } else {
      Press("UIGamingViewPauseAction");
      Press("UIOverViewReplayAction");
    }
    Settle();
  }

  static DropScore Booked(const json& s) {
    DropScore d;
    d.score = s["score"].get<int32_t>();
    d.merged = s["merged"].get<int32_t>();
    d.maxType = static_cast<CUBE_TYPE>(s["maxType"].get<int>());
    d.oneDropScore = s["oneDropScore"].get<int32_t>();
    d.generateNewCubesOneDrop = s["generateNewCubesOneDrop"].get<int32_t>();
    return d;
  }

  static std::vector<int> Ints(const Values& v) {
    std::vector<int> out;
    for (CUBE_TYPE t : v) out.push_back(static_cast<int>(t));
    return out;
  }
};

// The boards are the chain benchmark's: pairs laid round the drop cell so
// that most drops chain, some up to an explosion, on a board that play could
// have left. Every other drop is a double piece where a cell beside the drop
// cell is free for its other tile.
TEST_F(DropAgreement, TheGameResolvesEveryDropAsTheBoardRulesDo) {
  std::mt19937_64 rng(20261224);
  int merges = 0, explosions = 0, doubles = 0;
  FreshGame();
  for (int k = 0; k < 48; ++k) {
    const tessoro::bench::DropCase c = tessoro::bench::MakeChainCase(rng);
    const int drop = c.queue.front();
    const auto at = tessoro::board::IndexToCoordinate(drop);
    Values before = c.values;
    const CUBE_TYPE dropped = before[static_cast<std::size_t>(drop)];
    before[static_cast<std::size_t>(drop)] = CUBE_TYPE::ZERO;

    std::vector<int> queue = c.queue;
    Values placed = c.values;
    std::vector<int> piece{static_cast<int>(dropped)};
    int targetX = at.x;  // where tile 1 goes
    auto freeCell = [&](int x) {
      return x >= -2 && x <= 2 &&
             before[static_cast<std::size_t>(tessoro::board::CoordinateToCubeListIndex(x, at.y))] == CUBE_TYPE::ZERO;
    };
    if (k % 2 == 0 && (freeCell(at.x + 1) || freeCell(at.x - 1))) {
      // Tile 2 lands right of tile 1: the dropped value is tile 1 where the
      // cell on its right is free, tile 2 otherwise.
      const int other = static_cast<int>(dropped) % 7 + 1;
      const bool first = freeCell(at.x + 1);
      if (!first) targetX = at.x - 1;
      const int otherCell = tessoro::board::CoordinateToCubeListIndex(first ? at.x + 1 : at.x - 1, at.y);
      placed[static_cast<std::size_t>(otherCell)] = static_cast<CUBE_TYPE>(other);
      piece = first ? std::vector<int>{static_cast<int>(dropped), other} : std::vector<int>{other, static_cast<int>(dropped)};
      // The lower value is tried first.
      queue = other < static_cast<int>(dropped) ? std::vector<int>{otherCell, drop} : std::vector<int>{drop, otherCell};
      ++doubles;
    }
    SCOPED_TRACE(fmt::format("drop {}: {} on cell {} of {}", k, fmt::join(piece, "+"), drop,
                             PictureOf(json(Ints(before)))));

    if (State()["status"] != "GAMING" || Screen("gainCoinsView")) FreshGame();
    SetBoard(Ints(before));
    if (piece.size() == 1) SetSingle(piece[0]);
    else SetDouble(piece[0], piece[1]);
    const json start = State();
    DropScore expected = Booked(start);
    Values expectedValues = placed;
    const auto steps = tessoro::board::ResolveDrop(expectedValues, expected, queue);
    merges += static_cast<int>(steps.size());
    for (const auto& step : steps) explosions += step.exploded;

    ASSERT_NO_FATAL_FAILURE(DropOn(targetX, at.y));
    const json s = State();
    ASSERT_EQ(s["resolving"], false);
    EXPECT_EQ(PictureOf(s["board"]), PictureOf(json(Ints(expectedValues))));
    const DropScore got = Booked(s);
    EXPECT_EQ(got.score, expected.score);
    EXPECT_EQ(got.merged, expected.merged);
    EXPECT_EQ(got.maxType, expected.maxType);
    EXPECT_EQ(got.oneDropScore, expected.oneDropScore);
    EXPECT_EQ(got.generateNewCubesOneDrop, expected.generateNewCubesOneDrop);
  }
  // The boards did what they were laid out for.
  EXPECT_GE(merges, 50);
  EXPECT_GE(explosions, 3);
  EXPECT_GE(doubles, 5);
}

}  // namespace
}  // namespace tessoro_test
