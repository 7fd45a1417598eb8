// The choice of the next piece: its kind, the order of its draws and, over
// many draws from a seeded source, the shares the weights promise.
#include "board/piece.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <stdexcept>
#include <vector>

#include "board_pictures.h"

namespace tessoro::board {
namespace {

using Common::CUBE_TYPE;
using pictures::FromPicture;

// Hands out the draws it was given, in order, and fails on any draw of the
// wrong sort or beyond them.
class ScriptedSource : public RandomSource {
 public:
  struct Draw {
    bool range;  // Range(0, 2) rather than Value()
    float value;
  };
  explicit ScriptedSource(std::vector<Draw> draws) : draws_(draws.begin(), draws.end()) {}
  int Range(int a, int b) override {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    return static_cast<int>(Next(true));
  }
  float Value() override { return Next(false); }
  bool used() const { return draws_.empty(); }

 private:
  float Next(bool range) {
    if (draws_.empty()) throw std::logic_error("a draw beyond the script");
    const Draw d = draws_.front();
    draws_.pop_front();
    if (d.range != range) throw std::logic_error(range ? "Range() where Value() was due" : "Value() where Range() was due");
    return d.value;
  }
  std::deque<Draw> draws_;
};

// The engine's draws: an integer in [a, b) and a fraction of 2^24 + 1 steps.
class SeededSource : public RandomSource {
 public:
  explicit SeededSource(std::uint64_t seed) : gen_(seed) {}
  int Range(int a, int b) override { return std::uniform_int_distribution<int>(a, b - 1)(gen_); }
  float Value() override {
    return static_cast<float>(std::uniform_int_distribution<std::uint32_t>(0, 1u << 24)(gen_)) /
           static_cast<float>(1u << 24);
  }

 private:
  std::mt19937_64 gen_;
};

constexpr Values kEmpty{};
// Every empty cell has only filled neighbours: a double piece fits nowhere.
const Values kNoPairFree = FromPicture({"1.2.3", "23232", "3.2.3", "23232", "1.2.3"});

TEST(ChoosePiece, TheKindIsDrawnFirstAndOnlyWhereADoubleFits) {
  struct Case {
    const char* name;
    Values board;
    CUBE_TYPE maxType;
    std::vector<ScriptedSource::Draw> draws;
    Piece expected;
  };
  const Case cases[] = {
      {"a double on an even draw, tile 2 never tile 1's value", kEmpty, CUBE_TYPE::TWO,
       {{true, 0}, {false, 0.1f}, {false, 0.1f}},
       {PieceKind::Double, {CUBE_TYPE::ONE, CUBE_TYPE::TWO}}},
      {"a double's second draw is over the values left", kEmpty, CUBE_TYPE::THREE,
       {{true, 0}, {false, 0.9f}, {false, 0.5f}},
       {PieceKind::Double, {CUBE_TYPE::THREE, CUBE_TYPE::TWO}}},
      {"a single on an odd draw", kEmpty, CUBE_TYPE::TWO, {{true, 1}, {false, 0.75f}},
       {PieceKind::Single, {CUBE_TYPE::TWO, CUBE_TYPE::ZERO}}},
      {"no kind is drawn where no double fits", kNoPairFree, CUBE_TYPE::FOUR, {{false, 0.2f}},
       {PieceKind::Single, {CUBE_TYPE::ONE, CUBE_TYPE::ZERO}}},
      {"a fraction of exactly 1 gives the top value", kEmpty, CUBE_TYPE::TWO, {{true, 1}, {false, 1.0f}},
       {PieceKind::Single, {CUBE_TYPE::SEVEN, CUBE_TYPE::ZERO}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.draws);
    EXPECT_EQ(ChoosePiece(c.board, c.maxType, source), c.expected);
    EXPECT_TRUE(source.used()) << "draws left over";
  }
}

TEST(DrawPiece, AskedForAKindDrawsOnlyItsTiles) {
  ScriptedSource single({{false, 0.6f}});
  EXPECT_EQ(DrawPiece(PieceKind::Single, CUBE_TYPE::TWO, single), (Piece{PieceKind::Single, {CUBE_TYPE::TWO, CUBE_TYPE::ZERO}}));
  EXPECT_TRUE(single.used());
  ScriptedSource twin({{false, 0.6f}, {false, 0.6f}});
  EXPECT_EQ(DrawPiece(PieceKind::Double, CUBE_TYPE::TWO, twin), (Piece{PieceKind::Double, {CUBE_TYPE::TWO, CUBE_TYPE::ONE}}));
  EXPECT_TRUE(twin.used());
}

// What a fresh game offers, over many seeded draws: a double piece half of
// the time, ones as often as twos (maxType TWO), and a double piece always
// one 1 and one 2, as often starting with either.
TEST(ChoosePiece, OnAFreshBoardHalfAreDoublesAndOnesAreAsCommonAsTwos) {
  constexpr int kDraws = 40000;
  SeededSource source(7);
  int doubles = 0, singles = 0, singleOnes = 0, doubleFirstOnes = 0;
  for (int k = 0; k < kDraws; ++k) {
    const Piece p = ChoosePiece(kEmpty, CUBE_TYPE::TWO, source);
    if (p.kind == PieceKind::Double) {
      ++doubles;
      ASSERT_TRUE((p.tiles[0] == CUBE_TYPE::ONE && p.tiles[1] == CUBE_TYPE::TWO) ||
                  (p.tiles[0] == CUBE_TYPE::TWO && p.tiles[1] == CUBE_TYPE::ONE))
          << "draw " << k;
      doubleFirstOnes += p.tiles[0] == CUBE_TYPE::ONE;
    } else {
      ++singles;
      ASSERT_TRUE(p.tiles[0] == CUBE_TYPE::ONE || p.tiles[0] == CUBE_TYPE::TWO) << "draw " << k;
      ASSERT_EQ(p.tiles[1], CUBE_TYPE::ZERO);
      singleOnes += p.tiles[0] == CUBE_TYPE::ONE;
    }
  }
  // A point and a half either way: four standard deviations or more at
  // these counts, and tight enough to see a weight of 30 against 27.
  EXPECT_NEAR(static_cast<double>(doubles) / kDraws, 0.5, 0.015) << doubles << " doubles";
  EXPECT_NEAR(static_cast<double>(singleOnes) / singles, 0.5, 0.015) << singleOnes << " ones of " << singles;
  EXPECT_NEAR(static_cast<double>(doubleFirstOnes) / doubles, 0.5, 0.015)
      << doubleFirstOnes << " of " << doubles << " doubles start with a 1";
}

// Higher up, the values follow their weights (30 30 20 20 for maxType
// FOUR) and a double piece's tiles still never match.
TEST(ChoosePiece, TileValuesFollowTheWeightsUpToMaxType) {
  constexpr int kDraws = 40000;
  SeededSource source(11);
  std::vector<int> firsts(8, 0);
  int singles = 0;
  for (int k = 0; k < kDraws; ++k) {
    const Piece p = ChoosePiece(kNoPairFree, CUBE_TYPE::FOUR, source);
    ASSERT_EQ(p.kind, PieceKind::Single) << "no double fits this board";
    ++firsts[static_cast<std::size_t>(p.tiles[0])];
    ++singles;
    const Piece d = DrawPiece(PieceKind::Double, CUBE_TYPE::FOUR, source);
    ASSERT_NE(d.tiles[0], d.tiles[1]);
    ASSERT_LE(d.tiles[1], CUBE_TYPE::FOUR);
  }
  const double weights[] = {0, 0.3, 0.3, 0.2, 0.2, 0, 0, 0};
  for (std::size_t v = 0; v < firsts.size(); ++v)
    EXPECT_NEAR(static_cast<double>(firsts[v]) / singles, weights[v], 0.012) << "value " << v;
}

}  // namespace
}  // namespace tessoro::board
