// The delete and bomb tools through the real buttons and the real drag: what
// each use costs and when, what it plays and sends, prices that double per
// use and stop at the 32-bit limit, and the store when the coins run short.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/combine_anim.h"
#include "game/game_mng.h"
#include "platform/ui/input.h"

namespace tessoro_test {
namespace {

using Tools = ConsoleFixture;

// The tests set up a board, a piece and a balance by command, use a tool, and then compare coins,
// prices, labels, sounds, events and the board. The two tools pay at different moments: a deletion
// when its flight ends, a bomb at its release. State() hands over sounds and events once, so
// Drain() goes before a press whose exact list is checked. The price tests count in 64 bits and
// compare with this limit, which a doubled price would otherwise pass.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::vector<int> Board(const json& s) { return s["board"].get<std::vector<int>>(); }

std::string PriceLabel(std::int64_t price) { return "-" + std::to_string(price); }

// ---------------------------------------------------------------- delete

TEST_F(Tools, DeleteIsChargedWhenThePieceHasFlownAwayOrOpensTheStore) {
  struct Case {
    std::int32_t coins;
    bool affordable;
  };
  // The first price is 250, so 250 and 249 lie on either side of what is just affordable.
  const Case cases[] = {{250, true}, {249, false}, {1000, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("coins " + std::to_string(c.coins));
    // A fresh launch for each case brings the price back to 250.
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
    SetSingle(2);
    Cmd("set coins " + std::to_string(c.coins));
    Drain();

    Press("UIGamingViewDeleteAction");
    json s = State();
    EXPECT_EQ(s["events"], json({"gamingview:deleteaction:250"})) << "sent on every press";
    EXPECT_EQ(s["coins"], c.coins) << "nothing is charged at the press";
    if (!c.affordable) {
      EXPECT_EQ(s["sounds"], json({"CLICK"}));
      EXPECT_FALSE(Has(s["screens"], "shopView")) << "\"Not enough coins\" shows first";
      Drain();
      // The store comes only after the message, so the game has to settle before the window's
      // sound and screen can be seen.
      Settle();
      EXPECT_EQ(TakeSounds(), Strings{"WINDOW_OPEN"});
      s = State();
      EXPECT_TRUE(Has(s["screens"], "shopView")) << s["screens"];
      EXPECT_TRUE(Has(s["screens"], "gamingView")) << "the store opens over the game";
      // Longer than a whole deletion takes, so a charge or a new piece that came late would be
      // noticed.
      Cmd("advance 1.5");
      s = State();
      EXPECT_EQ(s["coins"], c.coins);
      EXPECT_EQ(s["piece"], json({{"kind", "single"}, {"values", {2}}})) << "the piece stays on offer";
      EXPECT_EQ(s["prices"]["delete"], 250);
      Stop();
      continue;
    }
    EXPECT_EQ(s["sounds"], json({"CLICK", "COIN_OUT", "DELETE"}));
    EXPECT_FALSE(Has(s["screens"], "shopView"));

    // The flight ends between the two readings: at 0.9 seconds nothing has been paid, and after
    // 0.2 more the coins, the price and the piece have all changed.
    Cmd("advance 0.9");
    s = State();
    EXPECT_EQ(s["coins"], c.coins) << "charged only when the flight ends";
    EXPECT_EQ(s["prices"]["delete"], 250);

    Cmd("advance 0.2");
    s = State();
    EXPECT_EQ(s["coins"], c.coins - 250);
    EXPECT_EQ(s["prices"]["delete"], 500);
    EXPECT_EQ(s["labels"]["DeletePrice"], "-500");
    EXPECT_NE(s["piece"]["kind"], "none") << "a new piece is offered";
    EXPECT_EQ(s["sounds"], json::array());
    Stop();
  }
}

TEST_F(Tools, PricesDoubleWithEachDeleteAndStartAgainInANewGame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  Cmd("set coins 5000");
  EXPECT_EQ(State()["labels"]["DeletePrice"], "-250");
  const int prices[] = {250, 500, 1000};
  for (int price : prices) {
    Drain();
    Press("UIGamingViewDeleteAction");
    EXPECT_EQ(State()["events"], json({"gamingview:deleteaction:" + std::to_string(price)}));
    // Lets the flight end before the next press; until then the price has not doubled and the
    // piece is still leaving.
    Cmd("advance 1.1");
  }
  json s = State();
  // 250, 500 and 1000 add up to 1750, and the next price is 2000.
  EXPECT_EQ(s["coins"], 5000 - 1750);
  EXPECT_EQ(s["labels"]["DeletePrice"], "-2000");
  EXPECT_EQ(s["labels"]["BombPrice"], "-1000") << "the bomb's price is its own";

  // A replay from the pause panel and a new game from home both start over.
  Press("UIGamingViewPauseAction");
  Press("UIOverViewReplayAction");
  s = State();
  EXPECT_EQ(s["labels"]["DeletePrice"], "-250");
  EXPECT_EQ(s["coins"], 5000 - 1750) << "a replay pays nothing back";
  Press("UIGamingViewDeleteAction");
  Cmd("advance 1.1");
  EXPECT_EQ(State()["labels"]["DeletePrice"], "-500");
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  // Starts another mode this time, so the prices are seen to start over there as well.
  StartGame(1);
  EXPECT_EQ(State()["labels"]["DeletePrice"], "-250");
}

TEST_F(Tools, ADeletePressWithNothingToDeleteOnlyClicks) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  Cmd("set coins 5000");

  // A second press while the piece is still flying.
  Press("UIGamingViewDeleteAction");
  Drain();
  // Part of the way into the flight, which takes about a second.
  Cmd("advance 0.3");
  Press("UIGamingViewDeleteAction");
  json s = State();
  EXPECT_EQ(s["sounds"], json({"CLICK"}));
  // The event still names 250, because the price doubles only when the flight ends.
  EXPECT_EQ(s["events"], json({"gamingview:deleteaction:250"}));
  Cmd("advance 1.5");
  s = State();
  EXPECT_EQ(s["coins"], 4750) << "one flight, one charge";
  EXPECT_EQ(s["prices"]["delete"], 500);
  EXPECT_NE(s["piece"]["kind"], "none");

  // A press while a drop is resolved, when no piece is on offer, with and
  // without the coins for it.
  for (std::int32_t coins : {5000, 0}) {
    SCOPED_TRACE("coins " + std::to_string(coins));
    Cmd("settle");
    // With the dropped 1 in the middle, the 1s to its left and above it make a group of three that
    // becomes a 2. The board is set up again for each balance.
    std::vector<int> board(25, 0);
    board[CellIndex(-1, 0)] = 1;
    board[CellIndex(0, 1)] = 1;
    SetBoard(board);
    SetSingle(1);
    Cmd("set coins " + std::to_string(coins));
    // Leaves the merge running, which is the time when no piece is on offer.
    ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, 0)));
    s = State();
    ASSERT_TRUE(s["resolving"].get<bool>()) << "the merge is still playing";
    ASSERT_EQ(s["piece"]["kind"], "none");
    Press("UIGamingViewDeleteAction");
    s = State();
    // The price is 500 by now, after the one deletion completed above.
    EXPECT_EQ(s["events"], json({"gamingview:deleteaction:500"}));
    if (coins == 0) {
      // The coin test comes first: short of coins, the store opens.
      EXPECT_EQ(s["sounds"], json({"CLICK"}));
      Drain();
      Settle();
      EXPECT_EQ(TakeSounds(), Strings{"WINDOW_OPEN"});
      s = State();
      EXPECT_TRUE(Has(s["screens"], "shopView"));
      // Closes the store, so that the resolution is checked in the game itself.
      Press("UIShopViewCloseAction");
    } else {
      EXPECT_EQ(s["sounds"], json({"CLICK"}));
      EXPECT_FALSE(Has(s["screens"], "shopView")) << "nothing to delete, nothing to pay for";
    }
    Cmd("settle");
    Cmd("advance 1.5");
    s = State();
    // Neither the press nor the finished merge may change the balance, with or without enough
    // coins.
    EXPECT_EQ(s["coins"], coins);
    EXPECT_EQ(s["prices"]["delete"], 500);
    EXPECT_NE(s["piece"]["kind"], "none") << "the resolution still offers its piece";
    EXPECT_EQ(s["board"][CellIndex(0, 0)], 2) << "the merge went through";
  }
}

TEST_F(Tools, TheDeletePriceStopsAtTheLargest32BitValue) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  // Counted in 64 bits, so the test's own doubling cannot overflow.
  std::int64_t expected = 250;
  // Two more than the 24 deletions that reach the limit, so the price is also seen to stay there
  // and to be paid in full.
  for (int n = 0; n < 26; ++n) {
    SCOPED_TRACE("delete " + std::to_string(n + 1));
    // Filled up before each deletion, since the late prices use up nearly the whole balance or all
    // of it.
    Cmd("set coins " + std::to_string(kMax));
    Drain();
    Press("UIGamingViewDeleteAction");
    json s = State();
    EXPECT_EQ(s["events"], json({"gamingview:deleteaction:" + std::to_string(expected)}));
    EXPECT_EQ(s["sounds"], json({"CLICK", "COIN_OUT", "DELETE"})) << "a balance at the limit affords the limit";
    Cmd("advance 1.02");
    s = State();
    EXPECT_EQ(s["coins"], kMax - expected);
    // After 23 deletions the price is 250 times 2 to the 23rd, or 2097152000, which still fits.
    // Doubling it once more would pass 2147483647, so from the 24th on the limit itself is
    // expected.
    expected = n + 1 >= 24 ? kMax : expected * 2;
    EXPECT_EQ(s["prices"]["delete"], expected);
    EXPECT_EQ(s["labels"]["DeletePrice"], PriceLabel(expected));
  }
}

// ---------------------------------------------------------------- bomb

TEST_F(Tools, ABombCostsItsPriceOrOpensTheStore) {
  struct Case {
    std::int32_t coins;
    bool affordable;
  };
  // The first bomb costs 1000, so these are the last balance that pays for it and the first that
  // does not.
  const Case cases[] = {{1000, true}, {999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("coins " + std::to_string(c.coins));
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
    std::vector<int> board(25, 0);
    // A bomb on (1, 1) clears x and y from 0 to 2. The 5 and the 2 sit on opposite corners of that
    // block, and the 4 lies just outside it.
    board[CellIndex(1, 1)] = 3;
    board[CellIndex(2, 2)] = 2;
    board[CellIndex(0, 0)] = 5;
    board[CellIndex(-1, 1)] = 4;  // outside the block of (1, 1)
    SetBoard(board);
    Cmd("set coins " + std::to_string(c.coins));
    // The bomb's resting place, with which its rectangle is compared after the drag.
    const json home = Cmd("locate bomb");
    Drain();

    ASSERT_NO_FATAL_FAILURE(BombTo(Cell(1, 1)));
    json s = State();
    if (!c.affordable) {
      Settle();
      EXPECT_EQ(TakeSounds(), Strings{"WINDOW_OPEN"});
      // Without the coins the drag never begins, so no bomb event is sent, unlike the delete
      // button, which sends its event on every press.
      EXPECT_EQ(TakeEvents(), Strings{});
      s = State();
      EXPECT_TRUE(Has(s["screens"], "shopView")) << s["screens"];
      Cmd("frames 2");
      s = State();
      EXPECT_EQ(Board(s), board);
      EXPECT_EQ(s["coins"], c.coins);
      EXPECT_EQ(s["prices"]["bomb"], 1000);
      EXPECT_TRUE(SameRect(Cmd("locate bomb"), home)) << "the bomb never left its place";
      Stop();
      continue;
    }
    EXPECT_EQ(s["events"], json({"gamingview:bombaction:1000"}));
    EXPECT_EQ(s["coins"], c.coins - 1000) << "charged at the release";
    EXPECT_EQ(Board(s), board) << "the block is emptied one frame after the bomb goes off";
    // The effects are gathered from two reads, because the first one empties the list and the
    // explosion may add its own a frame later.
    std::vector<std::string> sounds = s["sounds"].get<std::vector<std::string>>();
    Cmd("frames 1");
    s = State();
    for (const auto& x : s["sounds"]) sounds.push_back(x.get<std::string>());
    EXPECT_EQ(sounds, (std::vector<std::string>{"CLICK", "COIN_OUT", "BOMB"}));
    std::vector<int> after = board;
    for (int x = 0; x <= 2; ++x)
      for (int y = 0; y <= 2; ++y) after[CellIndex(x, y)] = 0;
    EXPECT_EQ(Board(s), after);
    // The 5 and the 2 count, but the 3 under the bomb does not.
    EXPECT_EQ(s["score"], 2 + 5) << "the block's values but the centre's";
    EXPECT_EQ(s["prices"]["bomb"], 2000);
    EXPECT_EQ(s["labels"]["BombPrice"], "-2000");
    EXPECT_TRUE(SameRect(Cmd("locate bomb"), home)) << "the bomb is put back";
    Stop();
  }
}

TEST_F(Tools, ABombReleasedOffTheCellsChargesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  std::vector<int> board(25, 0);
  board[CellIndex(0, 0)] = 2;
  board[CellIndex(1, 0)] = 3;
  board[CellIndex(0, 1)] = 4;
  SetBoard(board);
  const json home = Cmd("locate bomb");
  // Cell y grows upwards while the located rectangles measure y downwards, so (0, 1) is drawn
  // above (0, 0) and its bottom edge faces the other's top.
  const json c00 = Cmd("locate cell:0,0"), c10 = Cmd("locate cell:1,0"), c01 = Cmd("locate cell:0,1");
  const Pt centre = Centre(c00);
  // The distance between neighbouring centres. One such step beyond an outer cell gives a point
  // off the board.
  const double pitch = Centre(c10).x - centre.x;
  const double right00 = c00["x"].get<double>() + c00["w"].get<double>();
  const double top00 = c00["y"].get<double>();
  const double bottom01 = c01["y"].get<double>() + c01["h"].get<double>();
  // The gap cases aim half-way between two edges, which makes sense only if the cells do not
  // touch.
  ASSERT_LT(right00, c10["x"].get<double>()) << "the cells have gaps between them";

  const struct {
    const char* where;
    Pt at;
  } cases[] = {
      {"in the gap right of (0, 0)", {(right00 + c10["x"].get<double>()) / 2, centre.y}},
      {"in the gap above (0, 0)", {centre.x, (top00 + bottom01) / 2}},
      {"where four cells meet", {(right00 + c10["x"].get<double>()) / 2, (top00 + bottom01) / 2}},
      {"left of the board", {Centre(Cmd("locate cell:-2,0")).x - pitch, centre.y}},
      {"above the board", {centre.x, Centre(Cmd("locate cell:0,2")).y - pitch}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    // Exactly one bomb's price, so even a single wrong charge would leave 0.
    Cmd("set coins 1000");
    Drain();
    ASSERT_NO_FATAL_FAILURE(BombTo(c.at));
    Cmd("frames 2");
    json s = State();
    EXPECT_EQ(s["sounds"], json({"CLICK", "CANNOTDROP"}));
    // The event belongs to the start of the drag and is sent although the bomb is refused at its
    // release.
    EXPECT_EQ(s["events"], json({"gamingview:bombaction:1000"}));
    EXPECT_EQ(s["coins"], 1000);
    EXPECT_EQ(s["prices"]["bomb"], 1000);
    EXPECT_EQ(Board(s), board);
    EXPECT_TRUE(SameRect(Cmd("locate bomb"), home)) << "back at its place";
  }

  // The same drag aimed at the cell itself does go off: the aim is right.
  Drain();
  ASSERT_NO_FATAL_FAILURE(BombTo(centre));
  Cmd("frames 2");
  json s = State();
  EXPECT_EQ(s["coins"], 0);
  // All three tiles lie in the block around (0, 0), so the board ends up empty.
  EXPECT_EQ(Board(s), std::vector<int>(25, 0));
}

TEST_F(Tools, ABombOnTheMiddleCellScoresItsEightNeighbours) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  std::vector<int> board(25, 0);
  // Eight 1s surround a 6. A score of 8 shows that the middle is left out; with it the score would
  // be 14.
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) board[CellIndex(x, y)] = 1;
  board[CellIndex(0, 0)] = 6;
  // The four tiles from here on lie outside the block and must survive.
  board[CellIndex(-2, -2)] = 4;
  board[CellIndex(2, 2)] = 3;
  board[CellIndex(0, 2)] = 5;
  board[CellIndex(-2, 0)] = 2;
  SetBoard(board);
  ASSERT_EQ(State()["score"], 0);
  ASSERT_NO_FATAL_FAILURE(BombTo(Cell(0, 0)));
  Cmd("frames 2");
  json s = State();
  std::vector<int> after = board;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) after[CellIndex(x, y)] = 0;
  EXPECT_EQ(Board(s), after);
  EXPECT_EQ(s["score"], 8);
  // The starting 1000 coins pay for exactly one bomb.
  EXPECT_EQ(s["coins"], 0);
  EXPECT_EQ(s["status"], "GAMING");
}

// Bursts still playing in the scene.
int Bursts(const tessoro::platform::Object& o) {
  // A destroyed object may still hang in the tree, so it is skipped together with everything below
  // it.
  if (o.destroyed()) return 0;
  int n = o.GetComponent<ExplodeAnim>() ? 1 : 0;
  for (const auto& ch : o.children()) n += Bursts(*ch);
  return n;
}

// Clearing the board while a bomb goes off ends the explosion with it: the
// next game's board keeps its tiles and its score, and no burst of the old
// board plays on over it.
TEST_F(Tools, ClearingTheBoardDuringABombsExplosionStopsIt) {
  // The cases cross two moments with two ways out, because a pending clearing of the block and
  // bursts already playing have to be stopped separately.
  const struct {
    const char* name;
    bool soon;  // cleared before the frame in which the block goes
    bool home;  // home and a new game, or replay
  } cases[] = {
      {"replay before the block goes", true, false},
      {"home before the block goes", true, true},
      {"replay while the bursts play", false, false},
      {"home while the bursts play", false, true},
  };
  std::vector<int> board(25, 0);
  // Fills the whole block of (1, 1) with values from 1 to 6: (0, 0) gets 1, (1, 1) gets 4 and (2,
  // 2) gets 1 again. No two touching tiles are equal, and each cell holds something that a late
  // explosion would remove.
  for (int x = 0; x <= 2; ++x)
    for (int y = 0; y <= 2; ++y) board[CellIndex(x, y)] = 1 + (x + 2 * y) % 6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
    SetBoard(board);
    Cmd("set coins 1000");
    ASSERT_NO_FATAL_FAILURE(BombTo(Cell(1, 1)));
    // The charge falls at the release, so an empty balance proves the explosion has begun even
    // while the block is still on the board.
    ASSERT_EQ(State()["coins"], 0) << "the bomb went off";
    if (c.soon) {
      // A press takes a frame, so the controller is called as the press would.
      GameMng* g = GameMng::instance.get();
      ASSERT_NE(g, nullptr);
      if (c.home) g->PauseViewHomeAction();
      else g->UIOverViewReplayAction();
    } else {
      // Past the frame in which the block is emptied, but with the bursts still running; the two
      // ASSERTs confirm both.
      Cmd("frames 3");
      ASSERT_GT(Bursts(Engine().scene().root()), 0) << "the bursts are playing";
      ASSERT_NE(Board(State()), board) << "the block is gone";
      Press("UIGamingViewPauseAction");
      Press(c.home ? "PauseViewHomeAction" : "UIOverViewReplayAction");
    }
    // Replay has already started a game; only the way through home needs this press.
    if (c.home) Press("UIBeginViewStartGameAction 0");
    ASSERT_EQ(Status(), "GAMING");
    // Fills the same nine cells again, so a clearing left over from the old bomb would hit them
    // and also raise the score.
    SetBoard(board);
    EXPECT_EQ(Bursts(Engine().scene().root()), 0) << "right after the clear";
    // Time for a leftover explosion to act before the board and the score are compared.
    Cmd("frames 60");
    const json s = State();
    EXPECT_EQ(Board(s), board);
    EXPECT_EQ(s["score"], 0);
    EXPECT_EQ(Bursts(Engine().scene().root()), 0);
    Stop();
  }
}

TEST_F(Tools, ABombWhoseBalanceRunsOutDuringTheDragIsPutBackUncharged) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  std::vector<int> board(25, 0);
  board[CellIndex(0, 0)] = 3;
  SetBoard(board);
  const json home = Cmd("locate bomb");
  const Pt grab = Centre(home);
  const Pt target = Cell(0, 0);
  // The bomb is carried above the finger by this distance, so the finger has to end that much
  // below the target cell.
  const double lift = LiftPx();
  const Pt to{target.x, target.y + lift};
  Drain();

  // One drag, split so that the balance can change half-way.
  auto& engine = Engine();
  const float h = engine.screenSize().y;
  // Sends one pointer event and runs one frame, so each position is handled before the next. Input
  // measures y from the bottom of the screen and the located rectangles from the top, hence the
  // flip with the screen height.
  auto push = [&](tessoro::platform::PointerEvent::Type t, Pt p) {
    engine.input().Push({t, {static_cast<float>(p.x), h - static_cast<float>(p.y)}});
    Cmd("frames 1");
  };
  using T = tessoro::platform::PointerEvent::Type;
  // The pointer goes down 12 pixels from the bomb's centre, so the first move already covers some
  // distance.
  push(T::Down, {grab.x, grab.y + 12});
  push(T::Move, grab);
  const int steps = 20;
  // The first ten of twenty even steps take the bomb half-way to the cell.
  for (int i = 1; i <= steps / 2; ++i)
    push(T::Move, {grab.x + (to.x - grab.x) * i / steps, grab.y + (to.y - grab.y) * i / steps});
  json s = State();
  EXPECT_EQ(s["sounds"], json({"CLICK"}));
  EXPECT_EQ(s["events"], json({"gamingview:bombaction:1000"}));
  EXPECT_FALSE(SameRect(Cmd("locate bomb"), home)) << "the bomb follows the finger";

  // The drag was accepted with 1000 coins; from here on the balance no longer covers the price,
  // which must be noticed at the release.
  Cmd("set coins 0");
  // Goes on from step 11 with the same formula, so the path has no jump and ends at the target.
  for (int i = steps / 2 + 1; i <= steps; ++i)
    push(T::Move, {grab.x + (to.x - grab.x) * i / steps, grab.y + (to.y - grab.y) * i / steps});
  push(T::Up, to);
  Cmd("frames 2");
  s = State();
  EXPECT_EQ(s["sounds"], json::array()) << "neither charged nor refused: the drag is ignored";
  EXPECT_EQ(s["coins"], 0);
  EXPECT_EQ(Board(s), board);
  EXPECT_EQ(s["prices"]["bomb"], 1000);
  EXPECT_TRUE(SameRect(Cmd("locate bomb"), home)) << "put back at its place";
}

TEST_F(Tools, TheBombPriceStopsAtTheLargest32BitValue) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  const Pt target = Cell(0, 0);
  // In 64 bits for the same reason as the delete price.
  std::int64_t expected = 1000;
  // One more than the 22 bombs that reach the limit, so the last one is paid for at the limit and
  // leaves no coins.
  for (int n = 0; n < 23; ++n) {
    SCOPED_TRACE("bomb " + std::to_string(n + 1));
    Cmd("set coins " + std::to_string(kMax));
    Drain();
    // The board is empty throughout: a bomb that clears nothing is still charged when it lands on
    // a cell.
    ASSERT_NO_FATAL_FAILURE(BombTo(target));
    json s = State();
    EXPECT_EQ(s["events"], json({"gamingview:bombaction:" + std::to_string(expected)}));
    EXPECT_EQ(s["coins"], kMax - expected);
    // After 21 bombs the price is 1000 times 2 to the 21st, or 2097152000. The next doubling would
    // pass the limit, so from the 22nd on the limit is expected.
    expected = n + 1 >= 22 ? kMax : expected * 2;
    EXPECT_EQ(s["prices"]["bomb"], expected);
    // The price in the state is new right after the release; the label is given one more frame
    // before it is read.
    Cmd("frames 1");
    EXPECT_EQ(State()["labels"]["BombPrice"], PriceLabel(expected));
  }
}

}  // namespace
}  // namespace tessoro_test
