// The landing preview: while a piece or the bomb is held over the board, the
// cells it would land on (the bomb: the block it would clear) are lit, and
// letting go there does exactly what the preview showed; nothing is lit in a
// gap, and a release there goes back.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/ui/input.h"

namespace tessoro_test {
namespace {

using tessoro::platform::PointerEvent;

class LandingPreview : public ConsoleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
  }

  void Push(PointerEvent::Type t, Pt p) {
    Engine().input().Push({t, {static_cast<float>(p.x), Engine().screenSize().y - static_cast<float>(p.y)}});
    Cmd("frames 1");
  }
  // Drags from `grab` so that the dragged thing stands over `target`, and
  // holds it there.
  void Hold(Pt grab, Pt target) {
    const double lift = LiftPx();
    held_ = {target.x, target.y + lift};
    // The drag begins on the first move, which lands on `grab` exactly.
    Push(PointerEvent::Type::Down, {grab.x, grab.y + 12});
    for (int i = 0; i <= 12; ++i)
      Push(PointerEvent::Type::Move, {grab.x + (held_.x - grab.x) * i / 12, grab.y + (held_.y - grab.y) * i / 12});
  }
  void Release() {
    Push(PointerEvent::Type::Up, held_);
    Settle();
  }
  std::vector<int> Lit() { return State()["preview"].get<std::vector<int>>(); }
  // A cell's centre moved by (dx, dy) world units (screen y grows down).
  Pt Near(int x, int y, double dx, double dy) {
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    const double px = (b.x - a.x) / 1.075;  // design pixels a world unit
    const Pt c = Cell(x, y);
    return {c.x + dx * px, c.y - dy * px};
  }

  Pt held_;
};

struct HoldCase {
  const char* name;
  Picture board;
  std::vector<int> piece;  // one value: single; two: tile 1, tile 2; empty: the bomb
  int x, y;                // tile 1 (or the bomb) over this cell's centre …
  double dx, dy;           // … moved by this many world units
  std::vector<std::pair<int, int>> lit;  // the cells lit, tile 1's first
};

// A square is 0.9 wide and the gap 0.175: 0.48 from a centre is in the gap,
// 0.03 from that cell and 0.145 from the next.
TEST_F(LandingPreview, ShowsWhereTheDropLandsAndTheDropLandsThere) {
  const Picture empty = {".....", ".....", ".....", ".....", "....."};
  const std::vector<HoldCase> cases = {
      {"a single over an empty cell", empty, {1}, -1, 1, 0.2, -0.3, {{-1, 1}}},
      {"a single over a full cell", {".....", ".....", "..5..", ".....", "....."}, {1}, 0, 0, 0, 0, {}},
      {"a double over two empty cells", empty, {1, 3}, 0, -2, 0, 0, {{0, -2}, {1, -2}}},
      {"a double whose tile 2 is over a full cell", {".....", ".....", "...5.", ".....", "....."}, {1, 3}, 0, 0, 0,
       0, {}},
      {"a double whose tile 2 is off the board", empty, {1, 3}, 2, 1, 0, 0, {}},
      {"a single on the edge of an empty cell's square", empty, {2}, 0, 0, 0.45, 0, {{0, 0}}},
      {"a single in the gap, nearer the left cell", empty, {2}, 0, 0, 0.48, 0, {}},
      {"a single in the gap, nearer the cell above", empty, {2}, 0, 0, 0.1, 0.58, {}},
      {"a single in the middle of a gap", empty, {2}, 0, 0, 0.5375, 0, {}},
      {"a single just off the board's edge", empty, {2}, -2, 0, -0.5, 0, {}},
      {"a single far off the board", empty, {2}, -2, 0, -1.0, 0, {}},
      {"a double in the gap between rows", empty, {1, 3}, -1, 0, 0, 0.49, {}},
      {"the bomb over a cell lights its block", {".....", ".....", "..5..", ".....", "....."}, {}, 1, 1, 0, 0,
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}},
      {"the bomb in a corner lights four cells", empty, {}, -2, -2, 0, 0, {{-2, -2}, {-2, -1}, {-1, -2}, {-1, -1}}},
      {"the bomb in the middle of a gap", empty, {}, 0, 0, 0, 0.5375, {}},
      {"the bomb in a gap, near a cell", empty, {}, 0, 0, 0.48, 0, {}},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd("press UIGamingViewPauseAction");
    Cmd("press UIOverViewReplayAction");
    Settle();
    SetBoard(c.board);
    Cmd("set coins 1000");
    if (c.piece.size() == 1) SetSingle(c.piece[0]);
    if (c.piece.size() == 2) SetDouble(c.piece[0], c.piece[1]);
    const bool bomb = c.piece.empty();
    EXPECT_EQ(Lit(), std::vector<int>{}) << "nothing is lit before the drag";
    ASSERT_NO_FATAL_FAILURE(Hold(Locate(bomb ? "bomb" : "piece:1"), Near(c.x, c.y, c.dx, c.dy)));
    std::vector<int> want;
    for (auto [x, y] : c.lit) want.push_back(CellIndex(x, y));
    const std::vector<int> lit = Lit();
    EXPECT_EQ(lit, want);

    // Letting go there does what the preview said.
    const std::vector<int> before = FromPicture(c.board);
    ASSERT_NO_FATAL_FAILURE(Release());
    const json s = State();
    const std::vector<int> after = s["board"].get<std::vector<int>>();
    EXPECT_EQ(Lit(), std::vector<int>{}) << "nothing is lit once it is let go";
    if (bomb) {
      EXPECT_EQ(s["coins"], want.empty() ? 1000 : 0);
      for (int i : want) EXPECT_EQ(after[i], 0) << "cell " << i << " is cleared";
      continue;
    }
    if (want.empty()) {
      EXPECT_EQ(after, before) << "refused";
      continue;
    }
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(after[want[i]], c.piece[i]) << "tile " << i + 1;
    int changed = 0;
    for (int i = 0; i < 25; ++i) changed += after[i] != before[i];
    EXPECT_EQ(changed, static_cast<int>(want.size()));
  }
}

TEST_F(LandingPreview, ShowsWhereEnterWouldPutThePieceOnceTheKeyboardIsUsed) {
  SetBoard({".....", ".....", ".....", ".....", "....."});
  SetDouble(1, 2);
  EXPECT_EQ(Lit(), std::vector<int>{}) << "not before a key is used";
  Cmd("key up");
  EXPECT_EQ(Lit(), (std::vector<int>{CellIndex(0, 1), CellIndex(1, 1)}));
  Cmd("key space");
  Settle();
  EXPECT_EQ(Lit(), (std::vector<int>{CellIndex(0, 1), CellIndex(0, 0)})) << "tile 2 under tile 1 after a turn";
  Cmd("key down");
  Cmd("key down");
  Cmd("key down");
  EXPECT_EQ(Lit(), std::vector<int>{}) << "tile 2 would leave the board";
  // The pointer takes over: the preview goes with the target.
  const Pt c = Cell(2, 2);
  Cmd("tap " + std::to_string(c.x) + " " + std::to_string(c.y));
  Cmd("key up");
  EXPECT_EQ(Lit(), (std::vector<int>{CellIndex(0, -1), CellIndex(0, -2)}));
  Cmd("tap " + std::to_string(c.x) + " " + std::to_string(c.y));
  EXPECT_EQ(Lit(), std::vector<int>{});
}

}  // namespace
}  // namespace tessoro_test
