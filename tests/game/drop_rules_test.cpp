// The board rules played through real drags: merges, chains and their
// scores, explosions, drops that fly back, the turn of a double piece, and
// the drop that ends a game.
#include <cmath>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

// Plays board rules end to end on a running game: a test brings the game into a fresh round,
// writes a board and a piece through console commands, drags the piece with the pointer and
// compares the state reply with an expected picture, score and counters. The table-driven tests
// reuse one running game for all their rows, so the round has to be restarted before the board and
// piece are set, and those before the drag. Replies are read once movement has settled, except
// where a test looks at a merge halfway through.
class DropRules : public ConsoleFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start()); }

  // Picks the button presses by the current status, because table rows can leave the game in
  // different states: the full-board row ends at END, while the others stay in play and have to go
  // through pause before replay.
  void NewGame() {
    if (State()["status"] == "BEGIN") {
      Cmd("press UIBeginViewStartGameAction 0");
    } else if (State()["status"] == "END") {
      Cmd("press UIOverViewReplayAction");
    } else {
      Cmd("press UIGamingViewPauseAction");
      Cmd("press UIOverViewReplayAction");
    }
    Settle();
  }

  // Any size other than one is read as a double, so the vector must then hold two values.
  void Offer(const std::vector<int>& piece) {
    if (piece.size() == 1) SetSingle(piece[0]);
    else SetDouble(piece[0], piece[1]);
  }
};

// The numbers are totals for the round, not changes, so they hold only when the row starts from a
// new game. maxType is not the highest value on the board: both explosion rows drop a 7 and still
// expect 2.
struct MergeCase {
  const char* name;
  Picture before;
  std::vector<int> piece;  // one value: a single piece; two: tile 1, tile 2
  int x, y;                // where tile 1 goes (tile 2 one cell to its right)
  Picture after;
  int score, maxType, merged;
};

TEST_F(DropRules, MergesChainsAndExplosions) {
  // A merge scores the sum of its tiles, and a chain multiplies its total by the number of steps:
  // three 1s and four 2s give (3 + 8) x 2 = 22. Two groups completed separately by a double are
  // just added, 3 + 9 = 12. An explosion adds what is left in the block round the drop cell: 7 + 6
  // + 9 = 22 on top of 21, and in the corner only the 5, so 21 + 5 = 26.
  const std::vector<MergeCase> cases = {
      {"a third 1 dropped at the end of a line",
       {".....", ".....", "...11", ".....", "....."}, {1}, 0, 0,
       {".....", ".....", "..2..", ".....", "....."}, 3, 2, 1},
      {"a dropped tile of another value does not merge",
       {".....", ".....", "...11", ".....", "....."}, {2}, 0, 0,
       {".....", ".....", "..211", ".....", "....."}, 0, 2, 0},
      {"an L group",
       {".....", "..11.", ".....", ".....", "....."}, {1}, 0, 0,
       {".....", ".....", "..2..", ".....", "....."}, 3, 2, 1},
      {"a T group of four makes one tile",
       {".....", "..1..", ".1.1.", ".....", "....."}, {1}, 0, 0,
       {".....", ".....", "..2..", ".....", "....."}, 4, 2, 1},
      {"a group of five 3s makes one 4",
       {".....", "..3..", ".3.3.", "..3..", "....."}, {3}, 0, 0,
       {".....", ".....", "..4..", ".....", "....."}, 15, 4, 1},
      {"chain 1, 2, 3 with three 2s scores (3 + 6) x 2",
       {".....", ".....", "11.22", ".....", "....."}, {1}, 0, 0,
       {".....", ".....", "..3..", ".....", "....."}, 18, 3, 2},
      {"chain into four 2s scores 22",
       {".....", ".....", "11.22", "..2..", "....."}, {1}, 0, 0,
       {".....", ".....", "..3..", ".....", "....."}, 22, 3, 2},
      {"double 1 + 3 completing two groups scores 12",
       {".....", ".1...", "1..33", ".....", "....."}, {1, 3}, -1, 0,
       {".....", ".....", ".24..", ".....", "....."}, 12, 4, 2},
      {"double 2 + 1: the lower tile resolves first and chains into the 2s",
       {"..2..", "..2..", ".....", "...1.", "...1."}, {2, 1}, 0, 0,
       {".....", ".....", "...3.", ".....", "....."}, 22, 3, 2},
      {"three 6s make a 7",
       {".....", ".....", "...66", ".....", "....."}, {6}, 0, 0,
       {".....", ".....", "..7..", ".....", "....."}, 18, 7, 1},
      {"three 7s explode: 21 for the merge, 22 for the block",
       {"2.5..", ".241.", "77.66", ".135.", "..4.3"}, {7}, 0, 0,
       {"2.5..", ".....", "....6", ".....", "..4.3"}, 43, 2, 1},
      {"an explosion in the corner clears a 2 x 2 block",
       {".....", ".....", "412..", "751..", ".73.."}, {7}, -2, -2,
       {".....", ".....", "412..", "..1..", "..3.."}, 26, 2, 1},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame();
    SetBoard(c.before);
    Offer(c.piece);
    ASSERT_NO_FATAL_FAILURE(DropOn(c.x, c.y));
    const json s = State();
    EXPECT_EQ(PictureOf(s["board"]), PictureOf(c.after));
    EXPECT_EQ(s["score"], c.score);
    EXPECT_EQ(s["maxType"], c.maxType);
    EXPECT_EQ(s["merged"], c.merged);
    // The per-drop counters must be back at zero once the drop is over, or the next drop would
    // start from this one's figures.
    EXPECT_EQ(s["oneDropScore"], 0);
    EXPECT_EQ(s["generateNewCubesOneDrop"], 0);
    EXPECT_EQ(s["resolving"], false);
    EXPECT_EQ(s["connectors"], 0);
    EXPECT_EQ(s["status"], "GAMING");
    EXPECT_NE(s["piece"]["kind"], "none") << "the next piece should be offered";
    // Counts the pieces themselves as well as the reported one, so a used piece left beside the
    // new one fails here.
    EXPECT_EQ(Count().pieces, 1);
  }
}

TEST_F(DropRules, MergeLeavesConnectorsThatRemoveThemselves) {
  NewGame();
  // A vertical run with the target at the bottom: one connector for each
  // absorbed cell.
  SetBoard({".....", "..1..", "..1..", ".....", "....."});
  SetSingle(1);
  // The 1s at y = 1 and y = 0 are absorbed into the drop cell at y = -1, hence two connectors.
  // Only three frames are run before the first look, since after settling there would be none left
  // to count.
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, -1)));
  Cmd("frames 3");
  json s = State();
  EXPECT_EQ(s["resolving"], true);
  EXPECT_EQ(s["connectors"], 2);
  Settle();
  s = State();
  EXPECT_EQ(s["connectors"], 0);
  EXPECT_EQ(PictureOf(s["board"]), "...../...../...../..2../.....");
}

TEST_F(DropRules, ProgressAgreesWithStateThroughoutADrop) {
  NewGame();
  SetBoard({".....", "..1..", "..1..", ".....", "....."});
  SetSingle(1);
  // Asks for both replies with no frames requested in between, so that they describe the same
  // moment. The progress reply is returned because agreement alone would not show that the shared
  // values are right.
  auto same = [&](const char* when) -> json {
    SCOPED_TRACE(when);
    const json p = Cmd("progress"), s = State();
    EXPECT_EQ(p["ok"], true) << p.dump();
    for (const char* k : {"status", "merged", "resolving", "connectors"}) EXPECT_EQ(p[k], s[k]) << k;
    return p;
  };
  same("before the drop");
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, -1)));
  Cmd("frames 3");
  const json mid = same("while it resolves");
  EXPECT_EQ(mid["resolving"], true);
  EXPECT_EQ(mid["connectors"], 2);
  Settle();
  const json after = same("after it");
  EXPECT_EQ(after["resolving"], false);
  EXPECT_EQ(after["merged"], 1);
}

// A drop that must be refused, given as a cell plus an offset so that gaps and points outside the
// grid can be expressed: y = -2 with dy = -1 is one row below the bottom one.
struct MissCase {
  const char* name;
  Picture board;
  std::vector<int> piece;
  // Where tile 1 is let go: the centre of cell (x, y), moved by (dx, dy)
  // cell pitches.
  int x, y;
  double dx, dy;
};

TEST_F(DropRules, ADropOffTargetFliesBackAndChangesNothing) {
  const Picture empty = {".....", ".....", ".....", ".....", "....."};
  const std::vector<MissCase> cases = {
      {"single in the gap between two cells", empty, {1}, 0, 0, 0.5, 0},
      {"single in the gap between two rows", empty, {2}, -1, 1, 0, 0.5},
      {"single over a full cell beside empty ones", {".....", ".....", "..3..", ".....", "....."}, {1}, 0, 0, 0, 0},
      {"double with its second tile over a full cell", {".....", ".....", "...3.", ".....", "....."}, {1, 2}, 0, 0, 0, 0},
      {"double with its second tile off the board", empty, {2, 1}, 2, 0, 0, 0},
      {"single below the board", empty, {1}, 0, -2, 0, -1},
  };
  for (const MissCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame();
    SetBoard(c.board);
    Offer(c.piece);
    // Taken after the piece is offered and before the drag, so the later comparison shows that the
    // same piece came back, not a new one.
    const json before = State();
    const Pt tile1 = Locate("piece:1");
    const Pt a = Cell(0, 0), b = Cell(1, 0);
    // Measured between columns but used for rows too, which relies on the cells being equally
    // spaced both ways.
    const double pitch = b.x - a.x;
    const Pt cell = Cell(c.x, c.y);
    // Screen y grows downwards, rows grow upwards.
    ASSERT_NO_FATAL_FAILURE(DragTo(tile1, {cell.x + c.dx * pitch, cell.y - c.dy * pitch}));
    Settle();
    const json s = State();
    EXPECT_EQ(PictureOf(s["board"]), PictureOf(c.board));
    EXPECT_EQ(s["piece"], before["piece"]);
    EXPECT_EQ(s["resolving"], false);
    EXPECT_EQ(s["score"], 0);
    const Pt back = Locate("piece:1");
    EXPECT_NEAR(back.x, tile1.x, 0.5);
    EXPECT_NEAR(back.y, tile1.y, 0.5);
    EXPECT_EQ(Count().pieces, 1);
  }
}

TEST_F(DropRules, TappingADoublePieceTurnsItAQuarterAtATime) {
  NewGame();
  SetDouble(1, 2);
  const Pt first = Locate("piece:1"), second = Locate("piece:2");
  ASSERT_LT(first.x, second.x) << "tile 1 starts on the left";
  ASSERT_NEAR(first.y, second.y, 0.5);
  // Found once and used for every tap, so the piece has to stay under this point as it turns.
  const Pt centre = Locate("piece");
  auto tap = [&] {
    std::ostringstream line;
    // The default of six significant digits could round the coordinates.
    line.precision(10);
    line << "tap " << centre.x << " " << centre.y;
    Cmd(line.str());
  };
  struct Turn {
    const char* layout;
    int dx, dy;  // tile 1 relative to tile 2, in the screen's axes (y down)
  };
  // Clockwise: left, top, right, bottom, left again.
  const std::vector<Turn> turns = {{"tile 1 above", 0, -1}, {"tile 1 right", 1, 0}, {"tile 1 below", 0, 1},
                                   {"tile 1 left again", -1, 0}};
  // Signed distance from tile 1 to tile 2 at the start. With tile 1 above, dy = -1 expects its y
  // to be one pitch smaller.
  const double pitch = second.x - first.x;
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.layout);
    tap();
    // A tap while the turn plays is ignored.
    Cmd("frames 1");
    // If this tap counted, the piece would end a half turn on and the layout check below would
    // fail.
    tap();
    Settle();
    const Pt p1 = Locate("piece:1"), p2 = Locate("piece:2");
    EXPECT_NEAR(p1.x - p2.x, t.dx * pitch, 1.0);
    EXPECT_NEAR(p1.y - p2.y, t.dy * pitch, 1.0);
  }
  // The loop checks only how the tiles lie relative to each other; this shows that four turns also
  // bring the piece back to its place without drift.
  const Pt p1 = Locate("piece:1"), p2 = Locate("piece:2");
  EXPECT_NEAR(p1.x, first.x, 0.5);
  EXPECT_NEAR(p1.y, first.y, 0.5);
  EXPECT_NEAR(p2.x, second.x, 0.5);
  EXPECT_NEAR(p2.y, second.y, 0.5);

  // Turned once, the piece lies on two cells of a column: tile 1 on top.
  tap();
  Settle();
  // Tile 1 goes to y = 1, so tile 2 lands below it at y = 0. The values 1 and 2 differ, so nothing
  // merges and both stay visible.
  ASSERT_NO_FATAL_FAILURE(DropOn(0, 1));
  const json s = State();
  EXPECT_EQ(PictureOf(s["board"]), "...../..1../..2../...../.....");
  EXPECT_EQ(s["resolving"], false);
  EXPECT_NE(s["piece"]["kind"], "none");
}

// Both rows fill the only empty cell. In the second, the dropped 1 joins the two 1s on its right,
// scores 3 and frees two cells, so the end of the game must be judged after merging, not on
// placing.
TEST_F(DropRules, FillingTheLastCellEndsTheGameUnlessItMerges) {
  struct Case {
    const char* name;
    Picture before;
    const char* status;
    const char* afterBoard;  // picture, or "" for no board
    int score;
  };
  const std::vector<Case> cases = {
      {"no merge: the board is full", {"34343", "43434", "34.43", "43434", "34343"}, "END", "", 0},
      {"a merge frees cells", {"34343", "43434", "34.11", "43434", "34343"}, "GAMING",
       "34343/43434/342../43434/34343", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame();
    SetBoard(c.before);
    SetSingle(1);
    ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
    const json s = State();
    EXPECT_EQ(s["status"], c.status);
    EXPECT_EQ(s["score"], c.score);
    EXPECT_EQ(s["resolving"], false);
    // Wrapped in a string because comparing two char pointers would compare addresses, not text.
    if (std::string(c.status) == "END") {
      EXPECT_TRUE(Has(s["screens"], "endView")) << s["screens"];
      EXPECT_FALSE(Has(s["screens"], "gamingView")) << s["screens"];
      EXPECT_EQ(s["piece"]["kind"], "none");
      EXPECT_EQ(Count().pieces, 0);
    } else {
      EXPECT_EQ(PictureOf(s["board"]), c.afterBoard);
      EXPECT_FALSE(Has(s["screens"], "endView")) << s["screens"];
      EXPECT_NE(s["piece"]["kind"], "none");
      EXPECT_EQ(Count().pieces, 1);
    }
  }
}

}  // namespace
}  // namespace tessoro_test
