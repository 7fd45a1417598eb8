// The desktop window as a new player meets it, on Xvfb through xdotool: it
// fits a laptop's screen, Escape walks back through the open panels before it
// asks to quit, leaving the window pauses a Time game, and F11 and the size
// the player gave it are kept for the next start.
#include "console_window.h"

namespace tessoro_test {
namespace {

// Drives the game from outside with real keys, clicks, focus changes and resizes, and reads the
// outcome as JSON from its console. Every test opens its own ConsoleWindow, whose first display
// number is ten from its neighbour's because Open passes on a range of ten. What X sends takes
// effect some time after the xdotool call, so the tests poll with WaitUntil or pause before they
// read the state.
struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

Geometry WindowGeometry(ConsoleWindow& w) {
  const std::string g = Shell(w.X() + "getwindowgeometry " + w.window());
  std::smatch m;
  Geometry out;
  // The position may be negative, and [\s\S]* crosses the line break that a plain dot would stop
  // at. "Position: 467,0" followed by "Geometry: 432x768" gives {467, 0, 432, 768}; without a
  // match all four stay 0, which the height check then refuses.
  if (std::regex_search(g, m, std::regex(R"(Position:\s*(-?\d+),(-?\d+)[\s\S]*Geometry:\s*(\d+)x(\d+))")))
    out = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
  return out;
}

// A real key press: the window takes the focus, then the X server's key.
void PressKey(ConsoleWindow& w, const std::string& key) {
  // Without a window of its own, xdotool's `key` goes to whichever window has the focus, so the
  // focus must have arrived first; --sync waits for that.
  Shell(w.X() + "windowfocus --sync " + w.window() + " key " + key);
  // Callers read the state straight after this returns, so the pause is the game's time to act on
  // the key.
  std::this_thread::sleep_for(300ms);
}

// An error reply has no "screens" and reads as an empty list, so Shows answers false instead of
// throwing.
json Screens(ConsoleWindow& w) { return w.Command("state").value("screens", json::array()); }
bool Shows(ConsoleWindow& w, const std::string& screen) {
  const json s = Screens(w);
  return std::find(s.begin(), s.end(), screen) != s.end();
}

TEST(DesktopWindow, FitsWhollyOnALaptopScreenAtNineBySixteen) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(111, "1366x768x24"));
  const Geometry g = WindowGeometry(w);
  EXPECT_GE(g.x, 0);
  EXPECT_GE(g.y, 0);
  EXPECT_LE(g.x + g.w, 1366);
  EXPECT_LE(g.y + g.h, 768);
  // The largest portrait that fits: the whole height of a screen without a panel.
  EXPECT_EQ(g.h, 768);
  // Cross-multiplied to stay in whole numbers: a height of 768 asks for a width of 432, as 432 *
  // 16 = 768 * 9 = 6912.
  EXPECT_EQ(g.w * 16, g.h * 9) << g.w << " x " << g.h;
}

TEST(DesktopWindow, EscapeClosesTheTopPanelFirstThenAsksAndASecondEscapeKeepsPlaying) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(121, "1366x768x24"));
  // Each panel from the home screen, one Escape apiece.
  ASSERT_TRUE(w.Command("press UIBeginViewSettingsAction").value("ok", false));
  const json language = w.Command("locate Canvas/SettingsView/Panel/LanguageBtn");
  ASSERT_TRUE(language.value("ok", false)) << language.dump();
  w.Click(Centre(language));
  ASSERT_TRUE(WaitUntil([&] { return Shows(w, "languageView"); }, 2s));
  // Both panels must be open at once, or the next Escape could not show that it closes just the
  // upper one.
  ASSERT_TRUE(Shows(w, "languageView") && Shows(w, "settingsView")) << Screens(w).dump();
  PressKey(w, "Escape");
  EXPECT_FALSE(Shows(w, "languageView"));
  EXPECT_TRUE(Shows(w, "settingsView")) << "Escape closed more than the top panel";
  PressKey(w, "Escape");
  EXPECT_FALSE(Shows(w, "settingsView"));
  EXPECT_EQ(w.Command("state").value("ad", ""), "none");

  ASSERT_TRUE(w.Command("press UIBeginViewShopAction").value("ok", false));
  ASSERT_TRUE(w.Command("press BuyRemoveAd").value("ok", false));
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("purchase", "") == "confirm"; }, 3s));
  PressKey(w, "Escape");
  // The purchase prompt is a layer above the shop: the first Escape takes away the prompt, the
  // second the shop.
  EXPECT_EQ(w.Command("state").value("purchase", ""), "none") << "Escape did not cancel the purchase";
  EXPECT_TRUE(Shows(w, "shopView"));
  PressKey(w, "Escape");
  EXPECT_FALSE(Shows(w, "shopView"));

  // Sign-in may finish after the window is up, so the leaderboard is not pressed before it has.
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("signedIn", false); }, 5s));
  ASSERT_TRUE(w.Command("press UIBeginViewLeaderboardAction").value("ok", false));
  ASSERT_TRUE(WaitUntil([&] { return w.Command("locate LeaderboardSandbox/View").value("ok", false); }, 3s))
      << "the leaderboard did not open";
  PressKey(w, "Escape");
  // The fallback is the failing answer: a reply without "ok" reads as true and does not pass for a
  // closed leaderboard.
  EXPECT_FALSE(w.Command("locate LeaderboardSandbox/View").value("ok", true)) << "Escape left the leaderboard open";
  EXPECT_EQ(w.Command("state").value("ad", ""), "none") << "the prompt opened behind the leaderboard";
  PressKey(w, "Escape");
  EXPECT_EQ(w.Command("state").value("ad", ""), "exit") << "Escape on a bare home screen asks to quit";
  PressKey(w, "Escape");
  EXPECT_EQ(w.Command("state").value("ad", ""), "none") << "a second Escape keeps playing";
  EXPECT_TRUE(Shows(w, "beginView"));

  ASSERT_TRUE(w.Command("press UIBeginViewStartGameAction 0").value("ok", false));
  ASSERT_TRUE(w.Command("press UIGamingViewPauseAction").value("ok", false));
  PressKey(w, "Escape");
  EXPECT_FALSE(Shows(w, "pauseView"));
  EXPECT_EQ(w.Command("state").value("ad", ""), "none");
  EXPECT_TRUE(Shows(w, "gamingView"));
}

TEST(DesktopWindow, LosingTheFocusPausesATimeGameUntilThePlayerResumes) {
  if (!CanRunWindows() || !FindProgram("xwininfo")) GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(131, "1366x768x24"));
  ASSERT_TRUE(w.Command("press UIBeginViewStartGameAction 2").value("ok", false));
  // The game must hold the focus first, or moving it to the root window would take nothing away.
  Shell(w.X() + "windowfocus --sync " + w.window());
  std::this_thread::sleep_for(300ms);
  ASSERT_FALSE(Shows(w, "pauseView"));
  std::smatch m;
  const std::string root = Shell("DISPLAY=" + w.display() + " xwininfo -root");
  ASSERT_TRUE(std::regex_search(root, m, std::regex(R"(Window id:\s*(0x[0-9a-f]+))"))) << root;
  // No --sync here; the WaitUntil below does the waiting, for the pause panel itself.
  Shell(w.X() + "windowfocus " + std::string(m[1]));
  ASSERT_TRUE(WaitUntil([&] { return Shows(w, "pauseView"); }, 3s)) << "the game went on without the player";
  std::this_thread::sleep_for(1200ms);  // the second under way when it paused is counted
  const int clock = w.Command("state").value("countDown", 0);
  // Coming back shows the panel still; the clock waits for the player.
  Shell(w.X() + "windowfocus --sync " + w.window());
  // Longer than two seconds of play, so a clock that had started again would show a different
  // count.
  std::this_thread::sleep_for(2500ms);
  EXPECT_TRUE(Shows(w, "pauseView"));
  EXPECT_EQ(w.Command("state").value("countDown", 0), clock);
}

TEST(DesktopWindow, F11TogglesFullscreenAndTheSizeAndStateAreKeptForTheNextStart) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(141, "1366x768x24"));
  PressKey(w, "F11");
  EXPECT_TRUE(w.Command("window").value("fullscreen", false));
  PressKey(w, "F11");
  EXPECT_FALSE(w.Command("window").value("fullscreen", true));

  Shell(w.X() + "windowsize --sync " + w.window() + " 360 640");
  // Waits until the game itself has taken in the new size, since quitting earlier could leave the
  // old one to be kept.
  ASSERT_TRUE(WaitUntil([&] { return w.Command("window")["windowed"].value("w", 0) == 360; }, 3s))
      << w.Command("window").dump();
  // The old process must have ended before StartGame, which closes its pipes and starts the next
  // one on the same display and data folder.
  ASSERT_TRUE(w.Quit());
  ASSERT_NO_FATAL_FAILURE(w.StartGame());
  json s = w.Command("window");
  EXPECT_EQ(s.value("w", 0), 360) << s.dump();
  EXPECT_EQ(s.value("h", 0), 640) << s.dump();
  EXPECT_FALSE(s.value("fullscreen", true));

  // This time the game quits while fullscreen, so the next start must bring back two things: the
  // fullscreen state and the 360 wide window behind it.
  PressKey(w, "F11");
  ASSERT_TRUE(w.Quit());
  ASSERT_NO_FATAL_FAILURE(w.StartGame());
  s = w.Command("window");
  EXPECT_TRUE(s.value("fullscreen", false)) << s.dump();
  EXPECT_EQ(s["windowed"].value("w", 0), 360) << "fullscreen forgot the window's own size: " << s.dump();
}

TEST(DesktopWindow, TheSidesOfALandscapeWindowShowTheBackgroundArt) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(151, "1366x768x24"));
  // The scale is the smaller of 1000 / 540 and 600 / 960, which is 0.625, so the picture is 337.5
  // wide and each bar 331.25. Of the columns sampled below, 10 and 150 fall in the left bar and
  // 990 in the right, which begins near 669.
  Shell(w.X() + "windowsize --sync " + w.window() + " 1000 600");
  ASSERT_TRUE(WaitUntil([&] { return w.Command("window").value("w", 0) == 1000; }, 3s));
  const fs::path shot = w.data() / "landscape.png";
  ASSERT_TRUE(w.Command("screenshot " + shot.string()).value("ok", false));
  // The design area is 337 wide in the middle; its sides are the bars.
  for (const int x : {10, 150, 990}) {
    // A negative value means that no pixel could be read, which must not pass for a colour other
    // than black.
    const long rgb = PixelOf(shot, x, 300);
    ASSERT_GE(rgb, 0) << IMG_GetError();
    EXPECT_NE(rgb, 0) << "a black bar at x = " << x;
  }
}

}  // namespace
}  // namespace tessoro_test
