// The Invisible covers and the Time clock, driven through the console: what
// the player sees of the board between drops, and the caption and game-over
// timing of a Time game across pause, replay, home and an early end.
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/cube.h"
#include "game/game_mng.h"

namespace tessoro_test {
namespace {

using ModesCaption = ConsoleFixture;
using ModesInvisible = ConsoleFixture;
using ModesTime = ConsoleFixture;

// A value of 0 marks an empty cell. The indices come out in ascending order, so the result can be
// compared directly with the state's list of covered cells: {0, 3, 0, 1} gives {1, 3}.
std::vector<int> NonEmptyIndices(const json& board) {
  std::vector<int> out;
  for (std::size_t i = 0; i < board.size(); ++i)
    if (board[i].get<int>() != 0) out.push_back(static_cast<int>(i));
  return out;
}

std::vector<int> AsInts(const json& a) { return a.get<std::vector<int>>(); }

TEST_F(ModesCaption, EachModeNamesItselfAtTheStart) {
  struct Case {
    int mode;
    const char* caption;
  };
  // Normal stands at both ends so that the last pass starts it right after a Time game, where a
  // caption left over from the clock would show.
  const Case cases[] = {{0, "Normal"}, {1, "Invisible"}, {2, "Time: 120s"}, {0, "Normal"}};
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    StartGame(c.mode);
    EXPECT_EQ(State()["labels"]["ModeText"], c.caption);
    // Going home through the pause panel gives the next pass a home screen to start its game from.
    Press("UIGamingViewPauseAction");
    Press("PauseViewHomeAction");
  }
}

// ---------------------------------------------------------------- Invisible

TEST_F(ModesInvisible, ValuesStayVisibleForOneSecondAfterADropThenTheNextPieceComes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(1);
  // This vector doubles as the expected board: the dropped value is written into it by hand
  // further down and the whole is compared with the state.
  std::vector<int> board(25, 0);
  board[CellIndex(-2, -2)] = 1;
  board[CellIndex(2, 2)] = 2;
  board[CellIndex(0, 1)] = 3;
  SetBoard(board);
  SetSingle(1);
  // The sounds are compared as an exact list after the drop, so whatever the start of the game
  // sounded has to be gone by then.
  Drain();

  // A 1 on (1, -1) touches nothing of its value.
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(1, -1)));
  json s = State();
  board[CellIndex(1, -1)] = 1;
  EXPECT_EQ(AsInts(s["board"]), board);
  EXPECT_EQ(s["covered"], json::array()) << "the values show while the drop is resolved";
  EXPECT_EQ(s["piece"]["kind"], "none");
  EXPECT_TRUE(s["resolving"].get<bool>());
  EXPECT_EQ(s["sounds"], json({"DROP"}));

  // The two advances bracket the one-second limit: 0.9 s is just short of it, and the 0.2 s that
  // follow make 1.1 s, just past it.
  Cmd("advance 0.9");
  s = State();
  EXPECT_EQ(s["covered"], json::array()) << "still inside the second of visible values";
  EXPECT_EQ(s["piece"]["kind"], "none") << "no piece before the board is covered";

  Cmd("advance 0.2");
  s = State();
  EXPECT_EQ(AsInts(s["covered"]), NonEmptyIndices(s["board"])) << "every non-empty cell, and only those";
  // Three cells set up plus the one dropped. The fixed count keeps the comparison above from
  // passing on two empty lists.
  EXPECT_EQ(AsInts(s["covered"]).size(), 4u);
  EXPECT_NE(s["piece"]["kind"], "none") << "the next piece comes once the board is covered";
  EXPECT_FALSE(s["resolving"].get<bool>());
  EXPECT_EQ(s["status"], "GAMING");

  // The next drop uncovers the board again while it is resolved.
  SetSingle(2);
  // The neighbours of (-2, 2) are empty, so this 2 merges with nothing and the count of filled
  // cells goes from 4 to 5.
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(-2, 2)));
  s = State();
  EXPECT_EQ(s["covered"], json::array());
  Cmd("settle");
  s = State();
  EXPECT_EQ(AsInts(s["covered"]), NonEmptyIndices(s["board"]));
  EXPECT_EQ(AsInts(s["covered"]).size(), 5u);
}

TEST_F(ModesInvisible, FillingTheLastCellCoversTheBoardThenEndsTheGame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(1);
  SetBoard(kAlmostFullBoard);
  SetSingle(1);
  Drain();

  // The end of the game clears the board in the same frame as the covers go
  // on, so keep the cells' cover objects alive to look at them afterwards.
  std::vector<std::shared_ptr<tessoro::platform::Object>> covers;
  GameMng* g = GameMng::instance.get();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->cubeList.size(), 25u);
  for (auto& c : g->cubeList) {
    Cube* cube = c.get();
    ASSERT_NE(cube, nullptr);
    tessoro::platform::Object* cover = cube->invisible.get();
    ASSERT_NE(cover, nullptr) << "a board cell without its cover part";
    // Taking shared ownership keeps the cover object alive, and its active flag readable, even if
    // its cell lets go of it when the board is cleared.
    covers.push_back(cover->shared_from_this());
  }

  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(2, 2)));
  json s = State();
  EXPECT_EQ(s["status"], "GAMING");
  // All 25 cells filled also shows that the last drop merged nothing; a merge would have freed
  // cells and the game would not be ending.
  EXPECT_EQ(NonEmptyIndices(s["board"]).size(), 25u);
  EXPECT_EQ(s["covered"], json::array());

  Cmd("advance 0.9");
  s = State();
  EXPECT_EQ(s["status"], "GAMING") << "the values show for a second before the game-over offer";
  EXPECT_EQ(s["covered"], json::array());
  EXPECT_FALSE(Has(s["sounds"], "GAMEOVER"));

  // At 1.1 s the covers are due and the end is announced by its sound, while the status changes
  // only after the further second below.
  Cmd("advance 0.2");
  s = State();
  EXPECT_TRUE(Has(s["sounds"], "GAMEOVER")) << s["sounds"];
  EXPECT_EQ(s["status"], "GAMING") << "the game's end is named before it comes";
  Cmd("advance 1");
  s = State();
  EXPECT_EQ(s["status"], "END");
  int shown = 0;
  // The state describes a board that has been cleared by now, so the count is taken from the
  // objects held since before the drop.
  for (auto& cover : covers) shown += cover->activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 25) << "the full board is covered before the game ends";
}

// ---------------------------------------------------------------- Time

std::string TimeCaption(int seconds) { return "Time: " + std::to_string(seconds) + "s"; }

TEST_F(ModesTime, TheClockCountsDownOncePerSecondAndEndsTheGameASecondAfterZero) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  json s = State();
  EXPECT_EQ(s["labels"]["ModeText"], TimeCaption(120));
  EXPECT_EQ(s["events"], json({"beginview:mode:time"}));

  // Sampled half-way between ticks: elapsed seconds -> seconds shown.
  struct Sample {
    double at;
    int shows;
  };
  // The expected value is 120 less the whole seconds elapsed: 30.5 s gives 120 - 30 = 90. Samples
  // on the half second keep clear of the tick itself, where a frame more or less would change the
  // answer.
  const Sample samples[] = {{0.5, 120}, {1.5, 119}, {2.5, 118}, {3.5, 117}, {30.5, 90},
                            {60.5, 60}, {100.5, 20}, {119.5, 1}, {120.5, 0}};
  double now = 0;
  for (const Sample& x : samples) {
    // The console advances by a span, not to a point in time, so the previous sample is
    // subtracted: going from 3.5 to 30.5 advances 27 s.
    Cmd("advance " + std::to_string(x.at - now));
    now = x.at;
    s = State();
    SCOPED_TRACE("after " + std::to_string(x.at) + " s");
    EXPECT_EQ(s["labels"]["ModeText"], TimeCaption(x.shows));
    EXPECT_EQ(s["countDown"], x.shows);
    EXPECT_EQ(s["status"], "GAMING");
  }
  EXPECT_FALSE(Has(s["sounds"], "GAMEOVER"));

  Cmd("advance 1");  // 121.5 s
  s = State();
  EXPECT_TRUE(Has(s["sounds"], "GAMEOVER")) << "the game's end comes one second after the caption shows 0 s";
  EXPECT_EQ(s["status"], "GAMING") << "its banner first";
  Cmd("advance 1");  // 122.5 s
  s = State();
  EXPECT_EQ(s["status"], "END");
  EXPECT_EQ(s["screens"], json({"endView"}));
}

TEST_F(ModesTime, APauseHoldsTheClockAfterAtMostOneStep) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  // 63 whole seconds have passed, so 120 - 63 = 57 is shown, with half a second of the next step
  // already under way.
  Cmd("advance 63.5");
  ASSERT_EQ(State()["labels"]["ModeText"], TimeCaption(57));

  Press("UIGamingViewPauseAction");
  Cmd("advance 1");
  // Whether the step under way still lands is left open; the checks below count from the value
  // found here, not from a fixed one.
  const int held = State()["countDown"].get<int>();
  EXPECT_TRUE(held == 57 || held == 56) << "a pause lets at most the second under way elapse: " << held;
  Cmd("advance 9");
  json s = State();
  EXPECT_EQ(s["countDown"], held) << "the clock holds while the panel is open";
  EXPECT_EQ(s["labels"]["ModeText"], TimeCaption(held));
  EXPECT_EQ(s["status"], "GAMING");
  // Nothing moves on a paused board with a single piece: nothing is left
  // to tick for until the player resumes.
  SetSingle(2);
  Drain();
  EXPECT_FALSE(Engine().NeedsFrame()) << "the paused clock still polls";

  Press("UIGamingViewClosePauseView");
  const char* const after[] = {"after 1.5 s", "after 2.5 s", "after 3.5 s"};
  for (int k = 1; k <= 3; ++k) {
    // The first advance is half a second longer so that the samples fall between ticks again. With
    // 56 held, the captions read 55, 54 and 53.
    Cmd(k == 1 ? "advance 1.5" : "advance 1");
    SCOPED_TRACE(after[k - 1]);
    EXPECT_EQ(State()["labels"]["ModeText"], TimeCaption(held - k)) << "one step a second once resumed";
  }
}

TEST_F(ModesTime, AReplayStartsOneFreshClock) {
  struct Case {
    const char* name;
    bool fromEndScreen;
  };
  const Case cases[] = {{"replay from the pause panel", false}, {"replay from the end screen", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(2);
    Cmd("advance 5.5");
    ASSERT_EQ(State()["labels"]["ModeText"], TimeCaption(115));
    if (c.fromEndScreen) {
      ASSERT_NO_FATAL_FAILURE(FillBoard());
      ASSERT_EQ(State()["status"], "END");
    } else {
      Press("UIGamingViewPauseAction");
    }
    // The same action serves both the pause panel and the end screen, so the two cases differ just
    // in how they reach it.
    Press("UIOverViewReplayAction");
    json s = State();
    EXPECT_EQ(s["status"], "GAMING");
    EXPECT_EQ(s["labels"]["ModeText"], TimeCaption(120));

    // One clock shows 120 - 5 = 115 here; an old one still running beside it would bring the
    // caption to about 110.
    Cmd("advance 5");
    s = State();
    EXPECT_EQ(s["labels"]["ModeText"], TimeCaption(115)) << "two clocks would count twice as fast";
    Cmd("advance 50");
    EXPECT_EQ(State()["labels"]["ModeText"], TimeCaption(65));
    Stop();
  }
}

TEST_F(ModesTime, AGameEndedByAFullBoardIsPaidOnceAndItsClockStaysQuiet) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  Cmd("advance 10");
  Drain();
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  json s = State();
  ASSERT_EQ(s["status"], "END");
  const int paid = s["coins"].get<int>();
  EXPECT_GT(paid, 1000) << "the game end pays its coin gain";
  const Strings sounds = TakeSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "COIN_IN"), 1);

  // The game ended about 10 s in, leaving some 110 s on its clock. Waiting 130 s goes well past
  // the point where that clock would have run out and ended the game again.
  Cmd("advance 130");
  s = State();
  EXPECT_EQ(s["status"], "END") << "no game-over offer for a game that is over";
  EXPECT_EQ(s["coins"], paid) << "no second payment on the end screen";
  EXPECT_EQ(s["sounds"], json::array());
  EXPECT_EQ(s["events"], json::array());
  EXPECT_EQ(s["screens"], json({"endView"}));

  Press("UIOverViewHomeAction");
  Drain();
  // The same wait is repeated at home, since leaving the end screen must not set the old clock or
  // its payment going again.
  Cmd("advance 130");
  s = State();
  EXPECT_EQ(s["status"], "BEGIN");
  EXPECT_EQ(s["coins"], paid) << "no second payment on the home screen";
  EXPECT_EQ(s["sounds"], json::array());
  EXPECT_EQ(s["events"], json::array());
  EXPECT_EQ(s["screens"], json({"beginView"}));
}

TEST_F(ModesTime, ANormalGameAfterATimeGameLeftThroughThePausePanelShowsTheNormalCaption) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);
  Cmd("advance 3.5");
  Press("UIGamingViewPauseAction");
  Press("PauseViewHomeAction");
  // With the 3.5 s before it this reaches the fourth second, when the abandoned clock's next step
  // would fall due, close to the start of the new game.
  Cmd("advance 0.5");
  StartGame(0);
  EXPECT_EQ(State()["labels"]["ModeText"], "Normal");
  for (int k = 0; k < 3; ++k) {
    Cmd("advance 1");
    json s = State();
    EXPECT_EQ(s["labels"]["ModeText"], "Normal") << "after " << k + 1 << " s";
    // The Time game had already counted below 120, so this also shows that the new game put the
    // count back.
    EXPECT_EQ(s["countDown"], 120) << "no clock counts in a Normal game";
    EXPECT_EQ(s["status"], "GAMING");
  }
  // Longer than a whole Time game with its closing seconds, so a clock started by mistake would
  // have ended this one.
  Cmd("advance 130");
  json s = State();
  EXPECT_EQ(s["status"], "GAMING") << "a Normal game has no time limit";
  EXPECT_EQ(s["labels"]["ModeText"], "Normal");
}

}  // namespace
}  // namespace tessoro_test
