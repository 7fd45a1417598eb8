// Play on the board by keyboard: the target cell the arrows move, Space
// turning a double piece, Enter placing the piece on offer, D and B using the
// tools; each through the path the pointer takes, so what it costs and what
// it refuses are the same.
#include <algorithm>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/ui/input.h"

namespace tessoro_test {
namespace {

// Each test plays a running game through console commands and judges the result from the JSON that
// State() returns, so no game object is inspected directly. Cells are counted from the centre of
// the 5 by 5 board: x runs from -2 at the left to 2, y from -2 at the bottom to 2. Boards are
// written as five strings, top row first, with a dot for an empty cell. A test usually sets the
// board and the piece, moves the target with TargetTo, drains earlier sounds and events, presses a
// key and lets the game settle before comparing.
class BoardKeys : public ConsoleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
  }

  void Keys(const Strings& keys) {
    for (const std::string& k : keys) Cmd("key " + k);
  }
  // Moves the target from wherever it is to cell (x, y) by arrows alone.
  void TargetTo(int x, int y) {
    // The steps are counted from the target's present cell, because it keeps its place between
    // calls. From (1, 1) to (2, -2) that makes one right and three downs. The arrows stop at the
    // edge, so a cell outside -2..2 fails the checks at the end.
    const json t = State()["target"];
    // A fatal failure only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(t.is_object()) << t;
    for (int dx = x - t["x"].get<int>(); dx != 0; dx += dx > 0 ? -1 : 1) Cmd(dx > 0 ? "key right" : "key left");
    for (int dy = y - t["y"].get<int>(); dy != 0; dy += dy > 0 ? -1 : 1) Cmd(dy > 0 ? "key up" : "key down");
    const json now = State()["target"];
    ASSERT_EQ(now["x"], x);
    ASSERT_EQ(now["y"], y);
  }
};

TEST_F(BoardKeys, TheArrowsMoveTheTargetAndNeverOffTheBoard) {
  json t = State()["target"];
  EXPECT_EQ(t, json({{"x", 0}, {"y", 0}, {"shown", false}})) << "hidden until a key is used";
  // The rows build on each other: each starts where the one before ended. Four lefts from x = -1
  // stop at -2, and the last row leaves the target on (1, -1), which the checks after the loop
  // rely on.
  const struct {
    Strings keys;
    int x, y;
  } cases[] = {
      {{"left"}, -1, 0},
      {{"left", "left", "left", "left"}, -2, 0},
      {{"up", "up", "up"}, -2, 2},
      {{"right", "right", "right", "right", "right", "right"}, 2, 2},
      {{"down", "down", "down", "down", "down"}, 2, -2},
      {{"left", "up"}, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.keys));
    Keys(c.keys);
    t = State()["target"];
    EXPECT_EQ(t["x"], c.x);
    EXPECT_EQ(t["y"], c.y);
    EXPECT_EQ(t["shown"], true);
  }
  // The target sits on its cell.
  const json at = Cmd("locate BoardTarget");
  EXPECT_NEAR(Centre(at).x, Cell(1, -1).x, 0.5);
  EXPECT_NEAR(Centre(at).y, Cell(1, -1).y, 0.5);
  // The pointer hides it; a key shows it again where it was.
  const Pt empty = Cell(-2, 2);
  Cmd("tap " + std::to_string(empty.x) + " " + std::to_string(empty.y));
  EXPECT_EQ(State()["target"]["shown"], false);
  // Space does not move the target, so the unchanged cell shows that hiding it did not reset its
  // position.
  Cmd("key space");
  EXPECT_EQ(State()["target"], json({{"x", 1}, {"y", -1}, {"shown", true}}));
}

struct PlaceCase {
  const char* name;
  // Tile 1 lands on the target and tile 2 goes round it clockwise with each turn: right, below,
  // left, above.
  std::vector<int> piece;  // one value: single; two: tile 1, tile 2
  int turns;               // Space presses before Enter
  int x, y;                // the target
  // With one turn at (1, 1), tile 1 is in the second row, fourth column, and tile 2 directly under
  // it.
  Picture after;
};

TEST_F(BoardKeys, EnterPlacesThePieceOnTheTarget) {
  const Picture empty = {".....", ".....", ".....", ".....", "....."};
  const std::vector<PlaceCase> cases = {
      {"a single", {3}, 0, -2, 2, {"3....", ".....", ".....", ".....", "....."}},
      {"a double as offered: tile 2 to the right", {1, 2}, 0, 0, 0,
       {".....", ".....", "..12.", ".....", "....."}},
      {"after one turn tile 1 is above tile 2", {1, 2}, 1, 1, 1,
       {".....", "...1.", "...2.", ".....", "....."}},
      {"after two turns tile 2 is on the left", {1, 2}, 2, 2, -2,
       {".....", ".....", ".....", ".....", "...21"}},
      {"after three turns tile 2 is above", {1, 3}, 3, -2, -2,
       {".....", ".....", ".....", "3....", "1...."}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetBoard(empty);
    if (c.piece.size() == 1) SetSingle(c.piece[0]);
    else SetDouble(c.piece[0], c.piece[1]);
    ASSERT_NO_FATAL_FAILURE(TargetTo(c.x, c.y));
    for (int i = 0; i < c.turns; ++i) {
      Cmd("key space");
      // Each turn finishes before the next key; the test after this one covers Enter pressed
      // without that wait.
      Settle();
    }
    // Sounds from the set-up and the turns are dropped here, so a DROP found below belongs to
    // Enter.
    Drain();
    Cmd("key enter");
    Settle();
    const json s = State();
    EXPECT_EQ(PictureOf(s["board"]), PictureOf(c.after));
    EXPECT_TRUE(Has(sounds_, "DROP")) << Joined(sounds_);
    EXPECT_NE(s["piece"]["kind"], "none") << "the next piece is offered";
  }
}

TEST_F(BoardKeys, EnterRightAfterATurnWaitsForTheTurn) {
  SetBoard({".....", ".....", ".....", ".....", "....."});
  SetDouble(2, 1);
  ASSERT_NO_FATAL_FAILURE(TargetTo(0, 0));
  // Both keys in one frame: the turn plays first, the piece lands turned.
  Engine().input().PressKey(tessoro::platform::Key::Space);
  Engine().input().PressKey(tessoro::platform::Key::Enter);
  Cmd("frames 1");
  Settle();
  EXPECT_EQ(PictureOf(State()["board"]), PictureOf(Picture{".....", ".....", "..2..", "..1..", "....."}));
}

TEST_F(BoardKeys, EnterWhereThePieceDoesNotFitIsRefusedAndChargesNothing) {
  // In the two double cases the target cell itself is free. Only tile 2 is in the way: at (1, 0)
  // it meets the 4, and from (2, 0) it would need x = 3.
  const struct {
    const char* name;
    Picture board;
    std::vector<int> piece;
    int x, y;
  } cases[] = {
      {"a single on a full cell", {".....", ".....", "..4..", ".....", "....."}, {1}, 0, 0},
      {"a double whose tile 2 is on a full cell", {".....", ".....", "...4.", ".....", "....."}, {1, 2}, 0, 0},
      {"a double whose tile 2 would leave the board", {".....", ".....", ".....", ".....", "....."}, {1, 2}, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetBoard(c.board);
    if (c.piece.size() == 1) SetSingle(c.piece[0]);
    else SetDouble(c.piece[0], c.piece[1]);
    ASSERT_NO_FATAL_FAILURE(TargetTo(c.x, c.y));
    // Taken after the target has moved, so that any difference later comes from Enter alone.
    const json before = State();
    const Pt tile1 = Locate("piece:1");
    Drain();
    Cmd("key enter");
    Settle();
    const json s = State();
    EXPECT_EQ(PictureOf(s["board"]), PictureOf(c.board));
    EXPECT_EQ(s["piece"], before["piece"]);
    EXPECT_EQ(s["coins"], before["coins"]);
    EXPECT_EQ(s["score"], 0);
    EXPECT_EQ(sounds_, Strings({"CANNOTDROP"}));
    const Pt back = Locate("piece:1");
    EXPECT_NEAR(back.x, tile1.x, 0.5) << "the piece is back at its place";
    EXPECT_NEAR(back.y, tile1.y, 0.5);
    if (c.piece.size() == 2) {
      EXPECT_EQ(Cmd("locate DoubleCubeBg")["ok"], true) << "the turn hint shows again";
    }
  }
}

// What a tool use leaves behind, from one state to the next.
struct ToolUse {
  int coins;
  json prices;
  Strings sounds, events;
  std::string board;
  json screens;
};

TEST_F(BoardKeys, DAndBChargeWhatTheButtonAndTheBombDragCharge) {
  const Picture board = {".....", ".....", ".2...", ".....", "....."};
  const struct {
    const char* name;
    // 6000 covers all four uses, 3750 in total. 400 pays the first delete at 250 and leaves 150,
    // too little for the bomb or a second delete. 100 pays for nothing.
    int coins;
  } cases[] = {{"both affordable", 6000}, {"delete only", 400}, {"neither", 100}};
  // Plays the same two rounds by either means and returns what they left. Pausing and replaying
  // first starts a new game with the starting prices; otherwise the second run would pay the
  // prices raised by the first.
  auto use = [&](bool byKeys, int coins) {
    Cmd("press UIGamingViewPauseAction");
    Cmd("press UIOverViewReplayAction");
    Settle();
    SetBoard(board);
    SetSingle(3);
    Cmd("set coins " + std::to_string(coins));
    Drain();
    ToolUse u;
    // The second round checks that the raised prices are charged alike as well.
    for (int round = 0; round < 2; ++round) {
      if (byKeys) {
        Cmd("key d");
      } else {
        Press("UIGamingViewDeleteAction");
      }
      Advance(1.2);
      // An open shop would cover the board, and the next tool could not be used.
      if (Screen("shopView")) Press("UIShopViewCloseAction");
      if (byKeys) {
        // This is the cell of the 2 on the board set above.
        TargetTo(-1, 0);
        Cmd("key b");
      } else {
        BombTo(Cell(-1, 0));
      }
      Settle();
      if (Screen("shopView")) Press("UIShopViewCloseAction");
    }
    const json s = State();
    u.coins = s["coins"].get<int>();
    u.prices = s["prices"];
    // Taking the lists also empties them, so the next run does not inherit these entries.
    u.sounds = std::exchange(sounds_, {});
    u.events = std::exchange(events_, {});
    u.board = PictureOf(s["board"]);
    u.screens = s["screens"];
    return u;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolUse byButtons = use(false, c.coins);
    const ToolUse byKeys = use(true, c.coins);
    EXPECT_EQ(byKeys.coins, byButtons.coins);
    EXPECT_EQ(byKeys.prices, byButtons.prices);
    EXPECT_EQ(byKeys.sounds, byButtons.sounds);
    EXPECT_EQ(byKeys.events, byButtons.events);
    EXPECT_EQ(byKeys.board, byButtons.board);
    EXPECT_EQ(byKeys.screens, byButtons.screens);
  }
  // The figures themselves, for the first case: two deletes and two bombs.
  const ToolUse rich = use(true, 6000);
  // Each use doubles its tool's price: delete costs 250 then 500, the bomb 1000 then 2000. That
  // leaves 2250 coins, with the next prices at 1000 and 4000.
  EXPECT_EQ(rich.coins, 6000 - 250 - 500 - 1000 - 2000);
  EXPECT_EQ(rich.prices, json({{"delete", 1000}, {"bomb", 4000}}));
}

TEST_F(BoardKeys, KeysDoNothingWhileAPanelCoversTheBoard) {
  SetBoard({".....", ".....", ".....", ".....", "....."});
  SetSingle(2);
  // Enough for either tool, so unchanged coins cannot be put down to a lack of money.
  Cmd("set coins 5000");
  Press("UIGamingViewPauseAction");
  Drain();
  for (const char* k : {"left", "d", "b"}) Cmd(std::string("key ") + k);
  Advance(1.2);
  const json s = State();
  EXPECT_EQ(PictureOf(s["board"]), "...../...../...../...../.....");
  EXPECT_EQ(s["coins"], 5000);
  EXPECT_EQ(s["piece"], json({{"kind", "single"}, {"values", {2}}}));
  EXPECT_EQ(s["target"], json({{"x", 0}, {"y", 0}, {"shown", false}}));
  EXPECT_TRUE(Has(s["screens"], "pauseView"));
}

// A player who only has a keyboard: each piece goes to the first cell it
// fits, the target moved there by arrows, until the board fills.
TEST_F(BoardKeys, AGamePlayedByKeysAloneMergesAndEnds) {
  int drops = 0;
  bool merged = false;
  // The limit makes a game that never ends fail at the status check below instead of looping
  // forever.
  for (; drops < 200; ++drops) {
    json s = State();
    if (s["status"] != "GAMING") break;
    if (s["merged"].get<int>() > 0) merged = true;
    const std::vector<int> b = s["board"].get<std::vector<int>>();
    // A 0 in the flat board list is an empty cell.
    if (std::count(b.begin(), b.end(), 0) == 0) {
      // Full: the game's end is on its way.
      WaitUntil([](const json& st) { return st["status"] != "GAMING"; }, 10);
      break;
    }
    const bool dbl = s["piece"]["kind"] == "double";
    bool placed = false;
    for (int x = -2; x <= 2 && !placed; ++x)
      for (int y = -2; y <= 2 && !placed; ++y) {
        if (b[CellIndex(x, y)] != 0) continue;
        // The edge is tested before the neighbour is looked up, so CellIndex is not asked for a
        // cell off the board.
        const bool right = x < 2 && b[CellIndex(x + 1, y)] == 0;
        const bool below = y > -2 && b[CellIndex(x, y - 1)] == 0;
        // Looking right and below is enough: two free neighbours are always found from the left or
        // the upper one of them. A double therefore needs no turn or just one.
        if (dbl && !right && !below) continue;
        ASSERT_NO_FATAL_FAILURE(TargetTo(x, y));
        if (dbl && !right) {
          Cmd("key space");  // tile 1 above tile 2
          Settle();
        }
        Cmd("key enter");
        Settle();
        placed = true;
      }
    ASSERT_TRUE(placed) << "a piece is offered only while it fits somewhere: " << PictureOf(s["board"]);
  }
  EXPECT_TRUE(merged) << "no merge in " << drops << " drops";
  EXPECT_EQ(Status(), "END") << "the board filled after " << drops << " drops";
}

}  // namespace
}  // namespace tessoro_test
