// The back key as a phone's: each press closes the top-most panel or dialog,
// only a bare screen asks to quit, and a press on that prompt keeps playing.
// Leaving the window pauses a game in play.
#include "console_fixture.h"

namespace tessoro_test {
namespace {

// Drives the game through console commands and checks, after each back press, which screens are
// listed and which ad or prompt is showing. The tests open panels, press back, and expect one
// layer to go per press, with the exit prompt appearing only once nothing else is open. The later
// tests check the order of the root's canvases and what a pause sent to the engine does during a
// timed game and on the home screen. Each test starts its own game first, since every later step
// acts on that running session.
class BackKey : public ConsoleFixture {
 protected:
  // Runs two frames after the key, so callers check the state after the game has had frames to act
  // on it.
  void Back() {
    Cmd("key back");
    Cmd("frames 2");
  }
  bool Shows(const char* screen) { return Has(State()["screens"], screen); }
};

TEST_F(BackKey, ClosesEachPanelTopFirstBeforeTheExitPrompt) {
  // A fatal failure inside Start only returns from Start; this wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  Press("UIBeginViewSettingsAction");
  const Pt language = Centre(Cmd("locate Canvas/SettingsView/Panel/LanguageBtn"));
  Cmd("tap " + std::to_string(language.x) + " " + std::to_string(language.y));
  Cmd("frames 1");
  // Both panels must be open here, or the next press could not show that only the top one closes.
  ASSERT_TRUE(Shows("languageView") && Shows("settingsView")) << State()["screens"].dump();
  Back();
  EXPECT_FALSE(Shows("languageView"));
  EXPECT_TRUE(Shows("settingsView")) << "one press closes one panel";
  EXPECT_EQ(AdShowing(), "none");
  Back();
  EXPECT_FALSE(Shows("settingsView"));
  EXPECT_EQ(AdShowing(), "none");

  Press("UIBeginViewShopAction");
  Advance(1);
  Press("BuyRemoveAd");
  ASSERT_EQ(State()["purchase"], "confirm");
  Back();
  EXPECT_EQ(State()["purchase"], "none") << "back on the question is Cancel";
  EXPECT_TRUE(Shows("shopView"));
  // Gives a purchase that was still under way time to land before the stored value is checked.
  Advance(1);
  EXPECT_EQ(Stored("remove_ad"), 0);
  Back();
  EXPECT_FALSE(Shows("shopView"));
  EXPECT_EQ(AdShowing(), "none");

  Back();
  EXPECT_EQ(AdShowing(), "exit");
  Back();
  EXPECT_EQ(AdShowing(), "none") << "back on the exit prompt is Keep Playing";
  EXPECT_FALSE(Engine().quitRequested());
  EXPECT_TRUE(Shows("beginView"));
}

TEST_F(BackKey, ClosesTheLeaderboardAndThePausePanel) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  Advance(2);  // signed in
  Press("UIBeginViewLeaderboardAction");
  Advance(1);
  tessoro::platform::Object* board = Find("LeaderboardSandbox/View");
  // The null check comes first because the pointer is used again after the back press.
  ASSERT_TRUE(board && board->activeSelf()) << "the leaderboard did not open";
  Back();
  EXPECT_FALSE(board->activeSelf());
  EXPECT_EQ(AdShowing(), "none") << "the prompt opened behind the leaderboard";

  Press("UIBeginViewStartGameAction 0");
  Press("UIGamingViewPauseAction");
  ASSERT_TRUE(Shows("pauseView"));
  Back();
  EXPECT_FALSE(Shows("pauseView"));
  EXPECT_TRUE(Shows("gamingView"));
  EXPECT_EQ(AdShowing(), "none");
}

TEST_F(BackKey, TheExitPromptStandsAboveTheServicesScreens) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  auto& root = Engine().scene().root();
  // Positions among the root's children; if ads stays at -1, both comparisons fail.
  int ads = -1, leaderboard = -1, store = -1, i = 0;
  for (auto& child : root.children()) {
    if (child->name() == "AdSandbox") ads = i;
    if (child->name() == "LeaderboardSandbox") leaderboard = i;
    if (child->name() == "StoreSandbox") store = i;
    ++i;
  }
  // Later canvases draw over earlier ones and take the pointer first.
  EXPECT_GT(ads, leaderboard);
  EXPECT_GT(ads, store);
}

TEST_F(BackKey, LeavingTheWindowPausesATimeGameUntilThePlayerResumes) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Press("UIBeginViewStartGameAction 2");
  Advance(1.5);
  Engine().SendPause(true);
  Cmd("frames 1");
  ASSERT_TRUE(Shows("pauseView"));
  Advance(1.2);  // the second under way is counted
  const int clock = State()["countDown"].get<int>();
  Engine().SendPause(false);
  // Three seconds is long enough for a countdown that had resumed by itself to differ from the
  // saved value.
  Advance(3);
  EXPECT_TRUE(Shows("pauseView")) << "only the player resumes";
  EXPECT_EQ(State()["countDown"].get<int>(), clock);
  Press("UIGamingViewClosePauseView");
  Advance(2.2);
  EXPECT_LT(State()["countDown"].get<int>(), clock);
}

TEST_F(BackKey, LeavingTheWindowOnTheHomeScreenChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const json before = State()["screens"];
  Engine().SendPause(true);
  Cmd("frames 1");
  EXPECT_EQ(State()["screens"], before);
}

}  // namespace
}  // namespace tessoro_test
