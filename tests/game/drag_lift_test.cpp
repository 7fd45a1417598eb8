// How far a dragged piece or the bomb stands above the pointer: 1.8 units on
// touch, so that the finger does not hide it; with a mouse only as far as
// keeps the cursor just below it, wherever it was taken hold of.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "platform/render/sprite_renderer.h"

namespace tessoro_test {
namespace {

class DragLift : public ConsoleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(0);
  }
  double PxPerUnit() { return (Cell(1, 0).x - Cell(0, 0).x) / 1.075; }

  // Presses at `grab`, drags to `to` and keeps the pointer down there; the
  // drag begins on the first move, which lands on `grab` exactly.
  void Hold(Pt grab, Pt to) {
    const double d = std::hypot(to.x - grab.x, to.y - grab.y);
    ASSERT_GE(d, 10.0);
    const int rest = std::max(1, static_cast<int>(d / 12));
    std::ostringstream line;
    line.precision(10);
    line << "drag " << grab.x - (to.x - grab.x) / rest << " " << grab.y - (to.y - grab.y) / rest << " " << to.x << " "
         << to.y << " " << rest + 1 << " hold";
    Cmd(line.str());
  }
};

TEST_F(DragLift, TouchLiftsFarAndAMouseJustClearOfTheCursor) {
  const struct {
    const char* name;
    std::vector<int> piece;  // empty: the bomb
    bool mouse;
    double grabDy;  // where it is taken hold of, world units above its centre
  } cases[] = {
      {"a single on touch", {2}, false, 0.0},
      {"a single with a mouse, by its centre", {2}, true, 0.0},
      {"a single with a mouse, near its top", {2}, true, 0.3},
      {"a single with a mouse, near its bottom: hardly lifted", {2}, true, -0.5},
      {"a double with a mouse, by tile 1", {1, 3}, true, 0.0},
      {"the bomb on touch", {}, false, 0.0},
      {"the bomb with a mouse", {}, true, 0.0},
  };
  const double px = PxPerUnit();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Cmd("press UIGamingViewPauseAction");
    Cmd("press UIOverViewReplayAction");
    Settle();
    SetBoard({".....", ".....", ".....", ".....", "....."});
    Cmd("set coins 1000");
    const bool bomb = c.piece.empty();
    if (c.piece.size() == 1) SetSingle(c.piece[0]);
    if (c.piece.size() == 2) SetDouble(c.piece[0], c.piece[1]);
    Cmd(std::string("pointer ") + (c.mouse ? "mouse" : "touch"));
    const char* what = bomb ? "bomb" : "piece:1";
    const json box = Cmd(std::string("locate ") + what);
    // Half the height of what is drawn, world units: a tile's square, the
    // bomb's picture (its pick-up box is larger).
    double half = 0.45;
    if (bomb) {
      auto* r = Find("BombBtn")->GetComponent<tessoro::platform::SpriteRenderer>();
      ASSERT_NE(r, nullptr);
      half = r->bounds().h / 2;
    }
    const double lift = c.mouse ? std::max(0.0, c.grabDy + half + 0.1) : 1.8;
    const Pt centre = Centre(box);
    const Pt grab{centre.x, centre.y - c.grabDy * px};
    const Pt target = Cell(-1, 1);
    // Screen y grows downwards: the pointer is `lift` below where it holds.
    const Pt pointer{target.x, target.y - c.grabDy * px + lift * px};
    ASSERT_NO_FATAL_FAILURE(Hold(grab, pointer));

    const Pt now = Locate(what);
    EXPECT_NEAR(now.x, target.x, 1.0);
    EXPECT_NEAR(now.y, target.y, 1.0) << "lift " << lift;
    if (c.mouse) {
      const double bottom = now.y + half * px;
      EXPECT_GT(pointer.y, bottom) << "the cursor sits below what it drags";
      if (lift > 0) {
        EXPECT_NEAR(pointer.y, bottom + 0.1 * px, 1.0) << "and no farther than it must";
      }
    }
    const std::vector<int> lit = State()["preview"].get<std::vector<int>>();
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front(), bomb ? CellIndex(-2, 0) : CellIndex(-1, 1));

    Cmd("release");
    Settle();
    const json s = State();
    if (bomb) {
      EXPECT_EQ(s["coins"], 0) << "the bomb went off";
    } else {
      EXPECT_EQ(s["board"][CellIndex(-1, 1)], c.piece[0]) << "tile 1 landed on the cell it was held over";
    }
  }
  Cmd("pointer touch");
}

}  // namespace
}  // namespace tessoro_test
