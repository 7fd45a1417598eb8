// The status machine through the real buttons: home, play, pause panel,
// replay, end screen; and status changes while a merge is still playing.
#include <string>
#include <vector>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

using StatusFlow = ConsoleFixture;

// The tests press the real buttons and compare State() with the number of cells and pieces in the
// scene, so a leftover object is found even when the status looks right. This helper is the common
// yardstick for a new game after a start, a replay or an abandoned merge. It checks one snapshot:
// 25 empty cells, nothing scored or merged, maxType 2 and a piece that fits it. It returns
// nothing, so a failed ASSERT ends the helper but not the calling test.
void ExpectFreshGame(const json& s) {
  EXPECT_EQ(s["status"], "GAMING");
  EXPECT_EQ(s["board"], json(std::vector<int>(25, 0)));
  EXPECT_EQ(s["score"], 0);
  EXPECT_EQ(s["merged"], 0);
  EXPECT_EQ(s["maxType"], 2);
  EXPECT_EQ(s["resolving"], false);
  const json& p = s["piece"];
  if (p["kind"] == "single") {
    ASSERT_EQ(p["values"].size(), 1u);
    const int v = p["values"][0].get<int>();
    EXPECT_TRUE(v == 1 || v == 2) << p.dump();
  } else {
    ASSERT_EQ(p["kind"], "double") << p.dump();
    ASSERT_EQ(p["values"].size(), 2u);
    std::vector<int> v{p["values"][0].get<int>(), p["values"][1].get<int>()};
    // The two values may come in either order, so 2 and 1 are sorted into 1 and 2 before the
    // comparison.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<int>{1, 2})) << "a double piece with maxType 2 is one 1 and one 2: " << p.dump();
  }
}

TEST_F(StatusFlow, HomePlayPauseAndHomeAgain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  json s = State();
  EXPECT_EQ(s["status"], "BEGIN");
  EXPECT_EQ(s["screens"], json({"beginView"}));
  // At home the board is an empty array, not 25 zeros as in a fresh game.
  EXPECT_EQ(s["board"], json::array());
  EXPECT_EQ(s["piece"]["kind"], "none");
  EXPECT_EQ(Count().cells, 0);
  EXPECT_EQ(Count().pieces, 0);

  Cmd("press UIBeginViewStartGameAction 0");
  s = State();
  ExpectFreshGame(s);
  EXPECT_EQ(s["mode"], "Normal");
  EXPECT_EQ(s["events"], json({"beginview:mode:normal"}));
  EXPECT_TRUE(Has(s["screens"], "gamingView")) << s["screens"];
  EXPECT_FALSE(Has(s["screens"], "beginView")) << s["screens"];
  // The scene is counted as well as the state: 5 by 5 cells and the one piece on offer.
  EXPECT_EQ(Count().cells, 25);
  EXPECT_EQ(Count().pieces, 1);

  // The pause panel opens over the game without changing its status.
  Cmd("press UIGamingViewPauseAction");
  s = State();
  EXPECT_TRUE(Has(s["screens"], "pauseView")) << s["screens"];
  EXPECT_EQ(s["status"], "GAMING");
  Cmd("press UIGamingViewClosePauseView");
  s = State();
  EXPECT_FALSE(Has(s["screens"], "pauseView")) << s["screens"];
  EXPECT_EQ(s["status"], "GAMING");
  // Closing the panel must neither remove the piece nor offer a second one.
  EXPECT_EQ(Count().pieces, 1);

  Cmd("press UIGamingViewPauseAction");
  Cmd("press PauseViewHomeAction");
  s = State();
  EXPECT_EQ(s["status"], "BEGIN");
  EXPECT_EQ(s["screens"], json({"beginView"}));
  EXPECT_EQ(s["board"], json::array());
  EXPECT_EQ(s["piece"]["kind"], "none");
  // Going home must take the cells and the piece out of the scene, not just hide them behind the
  // home screen.
  EXPECT_EQ(Count().cells, 0);
  EXPECT_EQ(Count().pieces, 0);
}

TEST_F(StatusFlow, EachStartButtonSetsItsModeAndSendsItsEvent) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    int arg;
    const char* mode;
    const char* event;
  };
  // The button's argument picks the mode: 0, 1 and 2 stand for Normal, Invisible and Time.
  for (const Case& c : {Case{0, "Normal", "beginview:mode:normal"}, Case{1, "Invisible", "beginview:mode:invisible"},
                        Case{2, "Time", "beginview:mode:time"}}) {
    SCOPED_TRACE(c.mode);
    Cmd("press UIBeginViewStartGameAction " + std::to_string(c.arg));
    const json s = State();
    ExpectFreshGame(s);
    EXPECT_EQ(s["mode"], c.mode);
    EXPECT_EQ(s["events"], json({c.event}));
    Cmd("press UIGamingViewPauseAction");
    Cmd("press PauseViewHomeAction");
    // Besides checking the status, this read empties the event list, so the next start can be
    // compared with exactly one event.
    EXPECT_EQ(State()["status"], "BEGIN");
  }
}

TEST_F(StatusFlow, ReplayTwiceGivesOneFreshGame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  // A chain first, so that score, merges and maxType have something to reset.
  SetBoard({".....",
            ".....",
            "11.22",
            ".....",
            "....."});
  // The dropped 1 joins the two 1s on its left into a 2 in the middle cell. That 2 then joins the
  // two 2s on its right into a 3, which raises maxType from 2 to 3.
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
  json s = State();
  ASSERT_EQ(s["maxType"], 3) << PictureOf(s["board"]);
  ASSERT_GT(s["score"].get<int>(), 0);

  // The second replay starts from a game that is already fresh. The counts below would show a
  // second board or piece laid over the first.
  for (int i = 0; i < 2; ++i) {
    Cmd("press UIGamingViewPauseAction");
    Cmd("press UIOverViewReplayAction");
  }
  s = State();
  ExpectFreshGame(s);
  EXPECT_FALSE(Has(s["screens"], "pauseView")) << s["screens"];
  EXPECT_EQ(Count().cells, 25);
  EXPECT_EQ(Count().pieces, 1);
}

TEST_F(StatusFlow, EndScreenReplayAndHome) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  // Neighbouring cells differ everywhere, and the open middle cell has a 4 on all four sides. A 1
  // dropped there merges with nothing, fills the last cell and ends the game.
  const Picture lastCellOpen = {"34343",
                                "43434",
                                "34.43",
                                "43434",
                                "34343"};
  SetBoard(lastCellOpen);
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
  json s = State();
  ASSERT_EQ(s["status"], "END");
  EXPECT_TRUE(Has(s["screens"], "endView")) << s["screens"];
  // The end screen stands without the board: cells and piece are already gone before replay or
  // home is pressed.
  EXPECT_EQ(Count().cells, 0);
  EXPECT_EQ(Count().pieces, 0);

  Cmd("press UIOverViewReplayAction");
  s = State();
  ExpectFreshGame(s);
  EXPECT_FALSE(Has(s["screens"], "endView")) << s["screens"];
  // Looks for the event among the others, since events from the drop and the game's end may be in
  // the same list.
  EXPECT_TRUE(Has(s["events"], "endview:replayaction")) << s["events"];

  // The game is ended a second time, because the replay above has used up the first end screen.
  SetBoard(lastCellOpen);
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
  ASSERT_EQ(State()["status"], "END");
  Cmd("press UIOverViewHomeAction");
  s = State();
  EXPECT_EQ(s["status"], "BEGIN");
  EXPECT_EQ(s["screens"], json({"beginView"}));
}

// A merge is left mid-animation when the player leaves the game: the next
// game must not inherit its resolution, its piece or its cell changes.
TEST_F(StatusFlow, LeavingMidMergeStartsACleanGame) {
  struct Case {
    const char* name;
    std::vector<std::string> leave;  // commands from the running merge to the new game
  };
  const std::vector<Case> cases = {
      {"home, then start", {"press UIGamingViewPauseAction", "press PauseViewHomeAction", "press UIBeginViewStartGameAction 0"}},
      {"replay from the pause panel", {"press UIGamingViewPauseAction", "press UIOverViewReplayAction"}},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartGame();
    // Two merges to come: 1s into a 2, then that 2 with the 2s.
    SetBoard({".....",
              ".....",
              "11.22",
              ".....",
              "....."});
    SetSingle(1);
    // DragTo returns with the merge still running, whereas the other tests read a finished board
    // after DropOn.
    ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, 0)));
    // Goes a few frames into the first merge. The two ASSERTs below make sure the test really
    // leaves in the middle of it.
    Cmd("frames 5");
    json s = State();
    ASSERT_EQ(s["resolving"], true) << "the merge should still be playing";
    ASSERT_EQ(s["piece"]["kind"], "none");

    for (const auto& line : c.leave) Cmd(line);
    s = State();
    ExpectFreshGame(s);
    EXPECT_EQ(Count().pieces, 1);
    EXPECT_EQ(Count().cells, 25);
    // Kept for the comparison further down: a late step of the old resolution could offer a piece
    // of its own in place of this one.
    const json piece = s["piece"];

    // Gives anything left over from the old merge time to act on the new game. The checks that
    // follow must find the game exactly as it began.
    Settle();
    Cmd("frames 120");
    s = State();
    EXPECT_EQ(s["board"], json(std::vector<int>(25, 0))) << PictureOf(s["board"]);
    EXPECT_EQ(s["piece"], piece) << "the offered piece was replaced";
    EXPECT_EQ(s["score"], 0);
    EXPECT_EQ(s["merged"], 0);
    EXPECT_EQ(s["resolving"], false);
    EXPECT_EQ(s["connectors"], 0);
    EXPECT_EQ(Count().pieces, 1);
    EXPECT_EQ(Count().cells, 25);

    // The new game plays normally afterwards.
    SetBoard({".....",
              ".....",
              "...11",
              ".....",
              "....."});
    SetSingle(1);
    // Three 1s in a row become one 2 in the cell of the drop, and the score goes from 0 to 3.
    ASSERT_NO_FATAL_FAILURE(DropOn(0, 0));
    s = State();
    EXPECT_EQ(PictureOf(s["board"]), "...../...../..2../...../.....");
    EXPECT_EQ(s["score"], 3);
    EXPECT_EQ(Count().pieces, 1);

    // Returns to the home screen, so the next case begins where this one did.
    Cmd("press UIGamingViewPauseAction");
    Cmd("press PauseViewHomeAction");
  }
}

}  // namespace
}  // namespace tessoro_test
