// The buttons by keyboard: Tab and Shift+Tab walk the buttons of the screen
// on top in reading order, Enter presses the focused one, P pauses and
// resumes a game; the focus and the mouse's hover go when their screen does.
#include "console_fixture.h"

namespace tessoro_test {
namespace {

// Both readers hand back raw JSON: null when no button has the focus or the hover, otherwise the
// button's full scene path as a string.
class KeyboardButtons : public ConsoleFixture {
 protected:
  json Focus() { return State()["focus"]; }
  json Hover() { return State()["hover"]; }
  // Sends one key and returns the focus path it leaves. A null focus becomes "", so a comparison
  // with an expected path fails cleanly instead of throwing on the string conversion.
  std::string Key(const char* k) {
    Cmd(std::string("key ") + k);
    const json f = Focus();
    return f.is_string() ? f.get<std::string>() : "";
  }
};

TEST_F(KeyboardButtons, TabWalksTheTopScreensButtonsInReadingOrderAndShiftTabWalksBack) {
  struct Case {
    const char* screen;
    std::string ads;
    Strings setup;
    std::string owner;  // every focused button lies under it
    Strings order;      // the buttons' own names
  };
  // In the cases with a panel over another screen, the covered screen's buttons must stay out of
  // the walk.
  const std::vector<Case> cases = {
      {"home", "off", {}, "Canvas/BeginView/",
       {"NormalBtn", "InvisibleBtn", "TimeBtn", "SettingsBtn", "StoreBtn", "LeaderboardBtn", "LanguageBtn"}},
      {"settings over home", "off", {"press UIBeginViewSettingsAction"}, "Canvas/SettingsView/",
       {"CloseBtn", "SoundBtn", "LanguageBtn", "RateBtn", "FeedbackBtn"}},
      {"store over home", "off", {"press UIBeginViewShopAction", "advance 1"}, "Canvas/ShopView/",
       {"CloseBtn", "RemoveAdBtn", "DoubleCoinsBtn", "CoinsSBtn", "CoinsMBtn", "CoinsLBtn", "RestoreBtn"}},
      {"a game", "off", {"press UIBeginViewStartGameAction 0", "advance 1"}, "Canvas/GamingView/",
       {"PauseBtn", "DeleteBtn"}},
      {"the pause panel over a game", "off", {"press UIBeginViewStartGameAction 0", "press UIGamingViewPauseAction"},
       "Canvas/GamingView/PauseView/", {"ResumeBtn", "ReplayBtn", "HomeBtn"}},
      {"the end screen", "off", {"press UIBeginViewStartGameAction 2", "advance 125", "settle"}, "Canvas/EndView/",
       {"ShopBtn", "ReplayBtn", "HomeBtn"}},
      {"the exit prompt over the home screen", "on", {"advance 1", "key back"}, "AdSandbox/ExitPrompt/",
       {"StayBtn", "QuitBtn"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    ASSERT_NO_FATAL_FAILURE(Start({.ads = c.ads, .freshData = true}));
    for (const auto& line : c.setup) Cmd(line);
    // The walk has to begin with no focus, otherwise the first Tab would not land on the first
    // button in reading order.
    ASSERT_TRUE(Focus().is_null());
    Strings forth, back;
    // One press more than there are buttons, to show the wrap. In a game, three Tabs give
    // PauseBtn, DeleteBtn, PauseBtn.
    for (std::size_t i = 0; i <= c.order.size(); ++i) forth.push_back(Key("tab"));
    // This starts where the forward walk ended, on the first button, so the first Shift+Tab
    // already wraps to the last one.
    for (std::size_t i = 0; i <= c.order.size(); ++i) back.push_back(Key("backtab"));
    // Searching from position 0 makes this a prefix test. It is needed because the order check
    // below keeps only the last path segment, and names such as CloseBtn and ReplayBtn occur on
    // several screens.
    for (const auto& path : forth) EXPECT_EQ(path.rfind(c.owner, 0), 0u) << path << " is not on the top screen";
    auto names = [](Strings paths) {
      for (auto& p : paths) p = p.substr(p.rfind('/') + 1);
      return paths;
    };
    Strings wantForth = c.order, wantBack;
    wantForth.push_back(c.order.front());  // round the end
    // The test runs before the decrement, so the unsigned index stops at 0 without wrapping. For
    // PauseBtn, DeleteBtn the expected walk back is DeleteBtn, PauseBtn, DeleteBtn.
    for (std::size_t i = c.order.size(); i-- > 0;) wantBack.push_back(c.order[i]);
    wantBack.push_back(c.order.back());
    EXPECT_EQ(names(forth), wantForth);
    EXPECT_EQ(names(back), wantBack);
  }
}

TEST_F(KeyboardButtons, EnterPressesTheFocusedButtonAndTheFocusGoesWithItsScreen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  Cmd("key enter");
  EXPECT_EQ(Status(), "BEGIN") << "Enter with no focus pressed a button";
  EXPECT_EQ(Key("tab"), "Canvas/BeginView/NormalBtn");
  Cmd("key enter");
  EXPECT_EQ(Status(), "GAMING");
  EXPECT_EQ(State()["mode"], "Normal");
  EXPECT_TRUE(Focus().is_null()) << "the focus stayed on the home screen's button";

  EXPECT_EQ(Key("tab"), "Canvas/GamingView/PauseBtn");
  Cmd("key enter");
  // Fatal on failure, since the Tab and Enter below only make sense with the panel open.
  ASSERT_TRUE(Screen("pauseView"));
  EXPECT_TRUE(Focus().is_null()) << "the panel opened over a focused button";
  EXPECT_EQ(Key("tab"), "Canvas/GamingView/PauseView/Panel/ResumeBtn");
  Cmd("key enter");
  EXPECT_FALSE(Screen("pauseView"));
  EXPECT_TRUE(Focus().is_null());

  // The mouse's hover goes too when a panel covers its button.
  const Pt tool = Locate("DeleteBtn");
  // A reply without "changed" counts as false, so the expectation fails.
  EXPECT_TRUE(Cmd("hover " + std::to_string(tool.x) + " " + std::to_string(tool.y)).value("changed", false));
  EXPECT_EQ(Hover(), "Canvas/GamingView/BottomView/DeleteBtn");
  Press("UIGamingViewPauseAction");
  EXPECT_TRUE(Hover().is_null());
  Press("PauseViewHomeAction");
  EXPECT_TRUE(Screen("beginView"));
  EXPECT_TRUE(Focus().is_null());
  EXPECT_TRUE(Hover().is_null());
}

TEST_F(KeyboardButtons, PPausesAndResumesATimeGameAndItsClockStopsMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  Cmd("key pause");
  EXPECT_EQ(State()["screens"], json::array({"beginView"})) << "P on the home screen did something";
  Press("UIBeginViewStartGameAction 2");
  Advance(2);
  Cmd("key pause");
  ASSERT_TRUE(Screen("pauseView"));
  Advance(1.2);  // the second under way when it paused is counted
  // Read only after the paused second has run out, so the five seconds that follow must leave it
  // exactly as it is.
  const int clock = State()["countDown"].get<int>();
  Advance(5);
  EXPECT_EQ(State()["countDown"].get<int>(), clock) << "the clock ran on under the pause panel";
  Cmd("key pause");
  EXPECT_FALSE(Screen("pauseView"));
  // The extra 0.2 s keeps the check off the tick boundary: three whole seconds are counted, not a
  // fourth.
  Advance(3.2);
  EXPECT_EQ(State()["countDown"].get<int>(), clock - 3);

  // Under the exit prompt P does nothing; the prompt's own keys decide.
  Cmd("key back");
  ASSERT_EQ(AdShowing(), "exit");
  Cmd("key pause");
  EXPECT_FALSE(Screen("pauseView"));
  EXPECT_EQ(AdShowing(), "exit");
  // A second back dismisses the prompt, and the two frames let that take effect before the state
  // is read.
  Cmd("key back");
  Cmd("frames 2");
  EXPECT_NE(AdShowing(), "exit");
  EXPECT_FALSE(Screen("pauseView"));
}

}  // namespace
}  // namespace tessoro_test
