// The piece the game offers is the board rules' choice from the engine's
// random source: after a seed, a copy of the source seeded the same way
// foretells the offer. (The shares of kinds and values are the board
// tests'.)
#include <string>
#include <vector>

#include "board/piece.h"
#include "console_fixture.h"
#include "game/board_random.h"
#include "platform/core/random.h"

namespace tessoro_test {
namespace {

using Common::CUBE_TYPE;
using tessoro::board::Piece;
using tessoro::board::PieceKind;

using PieceOffer = ConsoleFixture;

tessoro::board::Values ValuesOf(const json& board) {
  tessoro::board::Values v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<CUBE_TYPE>(board[i].get<int>());
  return v;
}

json Offered(const Piece& p) {
  if (p.kind == PieceKind::Single) return json{{"kind", "single"}, {"values", {static_cast<int>(p.tiles[0])}}};
  return json{{"kind", "double"}, {"values", {static_cast<int>(p.tiles[0]), static_cast<int>(p.tiles[1])}}};
}

Piece Foretold(std::uint64_t seed, const json& state) {
  tessoro::platform::Random random(seed);
  BoardRandom source(random);
  return tessoro::board::ChoosePiece(ValuesOf(state["board"]), static_cast<CUBE_TYPE>(state["maxType"].get<int>()),
                                     source);
}

TEST_F(PieceOffer, ANewGameOffersTheBoardRulesChoice) {
  ASSERT_NO_FATAL_FAILURE(Start());
  int doubles = 0;
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(Status(), "BEGIN");
    // Starting from the home screen draws nothing before the piece.
    Cmd("seed " + std::to_string(seed));
    Press("UIBeginViewStartGameAction 0");
    const json s = State();
    ASSERT_EQ(s["board"], json(std::vector<int>(25, 0)));
    const Piece p = Foretold(seed, s);
    EXPECT_EQ(s["piece"], Offered(p));
    doubles += p.kind == PieceKind::Double;
    Press("UIGamingViewPauseAction");
    Press("PauseViewHomeAction");
    Settle();
  }
  EXPECT_GT(doubles, 0);
  EXPECT_LT(doubles, 16);
}

// After a drop, the choice is made for the board the drop left, with the
// game's maxType: where no two empty cells touch, it is always a single piece.
TEST_F(PieceOffer, AfterADropTheOfferIsTheChoiceForTheBoardLeft) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  const struct {
    const char* name;
    Picture board;  // the drop goes to the empty centre cell
    int tile;
    int maxType;    // what the game's maxType is after the drop
  } cases[] = {
      {"a merge raises maxType first", {".....", ".....", ".....", ".33..", "....."}, 3, 4},
      {"no double fits", {"1.2.3", "23232", "3...3", "23232", "1.2.3"}, 1, 2},
      {"room for both kinds", {".....", ".....", "...2.", ".....", "....."}, 1, 2},
  };
  for (const auto& c : cases) {
    for (std::uint64_t seed = 3; seed <= 8; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      Press("UIGamingViewPauseAction");
      Press("UIOverViewReplayAction");
      Settle();
      SetBoard(c.board);
      SetSingle(c.tile);
      Cmd("seed " + std::to_string(seed));
      ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
      const json s = State();
      ASSERT_EQ(s["maxType"], c.maxType);
      const Piece p = Foretold(seed, s);
      EXPECT_EQ(s["piece"], Offered(p));
    }
  }
}

}  // namespace
}  // namespace tessoro_test
