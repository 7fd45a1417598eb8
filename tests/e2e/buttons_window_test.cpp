// The buttons in the real window on Xvfb through xdotool: the mouse lights
// the button under it and nothing else, motion that moves onto no button
// presents no frame, the keyboard's Tab, Enter and P reach the game, and a
// whole game is played with the keyboard alone.
#include <SDL_image.h>

#include "console_window.h"

namespace tessoro_test {
namespace {

// A screenshot's pixels (0xRRGGBB), empty when it cannot be read.
struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  static Picture Load(const fs::path& png) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return p;
    if (SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
      p.w = s->w;
      p.h = s->h;
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
          p.px.push_back(static_cast<const std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] & 0xFFFFFF);
      SDL_FreeSurface(s);
    }
    SDL_FreeSurface(loaded);
    return p;
  }
};

// Pixels that differ between two pictures, inside and outside a box.
struct Differences {
  int inside = 0, outside = 0;
};
Differences Compare(const Picture& a, const Picture& b, Pt topLeft, Pt bottomRight) {
  Differences d;
  for (int y = 0; y < std::min(a.h, b.h); ++y)
    for (int x = 0; x < std::min(a.w, b.w); ++x) {
      if (a.px[static_cast<std::size_t>(y * a.w + x)] == b.px[static_cast<std::size_t>(y * b.w + x)]) continue;
      const bool in = x >= topLeft.x && x <= bottomRight.x && y >= topLeft.y && y <= bottomRight.y;
      ++(in ? d.inside : d.outside);
    }
  return d;
}

class ButtonsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
    ASSERT_NO_FATAL_FAILURE(w.Open(171, "1366x768x24"));
  }
  int Presents() { return w.Command("state").value("presents", -1); }
  // The path of the focused or hovered button; "" for none.
  std::string PathOf(const char* which) {
    const json p = w.Command("state")[which];
    return p.is_string() ? p.get<std::string>() : "";
  }
  // Waits until the picture stops changing (the home screen's opening moves).
  int Still() {
    int last = Presents();
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(250ms);
      const int now = Presents();
      if (now == last) return now;
      last = now;
    }
    return last;
  }
  void MoveTo(Pt design) {
    const Pt p = w.InWindow(design);
    Shell(w.X() + "mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
          std::to_string(static_cast<int>(p.y)));
    std::this_thread::sleep_for(60ms);
  }
  Picture Shot(const std::string& name) {
    const fs::path file = w.data() / (name + ".png");
    EXPECT_TRUE(w.Command("screenshot " + file.string()).value("ok", false));
    return Picture::Load(file);
  }
  void Key(const std::string& key) {
    Shell(w.X() + "windowfocus --sync " + w.window() + " key --delay 80 " + key);
    std::this_thread::sleep_for(300ms);
  }
  ConsoleWindow w;
};

TEST_F(ButtonsWindow, TheMouseChangesThePictureOnlyOverAButton) {
  // Wander over the sky between the title and the buttons.
  MoveTo({30, 320});
  const int still = Still();
  const Picture before = Shot("before");
  ASSERT_GT(before.w, 0) << IMG_GetError();
  for (const Pt p : {Pt{60, 330}, Pt{200, 340}, Pt{480, 320}, Pt{30, 760}, Pt{250, 760}}) MoveTo(p);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Presents(), still) << "motion over no button presented frames";

  const json normal = w.Command("locate NormalBtn");
  ASSERT_TRUE(normal.value("ok", false)) << normal.dump();
  MoveTo(Centre(normal));
  ASSERT_TRUE(WaitUntil([&] { return PathOf("hover") == "Canvas/BeginView/NormalBtn"; }, 2s));
  std::this_thread::sleep_for(200ms);
  const int lit = Presents();
  EXPECT_GT(lit, still);
  const Picture over = Shot("over");
  // The glow stays within a few pixels round the button.
  const double margin = 12;
  const Pt a = w.InWindow({normal.value("x", 0.0) - margin, normal.value("y", 0.0) - margin});
  const Pt b = w.InWindow({normal.value("x", 0.0) + normal.value("w", 0.0) + margin,
                           normal.value("y", 0.0) + normal.value("h", 0.0) + margin});
  const Differences d = Compare(before, over, a, b);
  EXPECT_GT(d.inside, 500) << "the hovered button looks the same";
  EXPECT_EQ(d.outside, 0) << "the hover changed the picture away from its button";

  for (const double dx : {-80.0, 40.0, 100.0}) MoveTo({Centre(normal).x + dx, Centre(normal).y + 5});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Presents(), lit) << "motion within the hovered button presented frames";

  MoveTo({30, 320});
  ASSERT_TRUE(WaitUntil([&] { return PathOf("hover").empty(); }, 2s));
  std::this_thread::sleep_for(200ms);
  const Differences back = Compare(before, Shot("after"), {0, 0}, {-1, -1});
  EXPECT_EQ(back.outside, 0) << "the button did not come back to its rest";
}

TEST_F(ButtonsWindow, ASweepWithNoButtonHeldWakesTheGameAFewTimesAndEndsLitWhereItStops) {
  MoveTo({30, 320});
  const json before = w.Command("pointer");
  ASSERT_TRUE(before.value("ok", false)) << before.dump();
  ASSERT_TRUE(before.value("hints", false)) << "no motion hints on X11";
  // 50 moves over a second across the sky, the last onto a button.
  const json normal = w.Command("locate NormalBtn");
  ASSERT_TRUE(normal.value("ok", false)) << normal.dump();
  std::string chain;
  for (int i = 0; i < 50; ++i) {
    const Pt p = w.InWindow(i < 49 ? Pt{30.0 + 9 * i, 320.0 + (i % 2) * 20} : Centre(normal));
    chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
             std::to_string(static_cast<int>(p.y)) + " sleep 0.02";
  }
  Shell(w.X() + chain);
  ASSERT_TRUE(WaitUntil([&] { return PathOf("hover") == "Canvas/BeginView/NormalBtn"; }, 1s))
      << "the sweep's last place was not followed: " << w.Command("pointer").dump();
  const json after = w.Command("pointer");
  const int motions = after.value("motions", 0) - before.value("motions", 0);
  const int asks = after.value("asks", 0) - before.value("asks", 0);
  // One motion event after each ask, an ask at most every 100 ms.
  EXPECT_LE(motions, 20) << "every move reached the game";
  EXPECT_GE(asks, 3);
  EXPECT_LE(asks, 20);
}

// While the pointer sweeps the game asks for it on its own, so the window
// system sends no motion meanwhile (one wake-up an ask, not two); once the
// pointer stops the game stops asking, and the next motion is heard again.
TEST_F(ButtonsWindow, ASweepIsFollowedByAskingAloneUntilThePointerStops) {
  MoveTo({30, 320});
  Still();
  auto count = [&](const char* what) { return w.Command("pointer").value(what, -1); };
  const int motions0 = count("motions"), asks0 = count("asks");
  // A second of moves 20 ms apart over the sky.
  std::string chain;
  for (int i = 0; i < 50; ++i) {
    const Pt p = w.InWindow({30.0 + 9 * i, 320.0 + (i % 2) * 20});
    chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
             std::to_string(static_cast<int>(p.y)) + " sleep 0.02";
  }
  Shell(w.X() + chain);
  std::this_thread::sleep_for(500ms);
  const int motions1 = count("motions"), asks1 = count("asks");
  EXPECT_LE(motions1 - motions0, 3) << "motion kept coming while the game asked on its own";
  EXPECT_GE(asks1 - asks0, 5) << "the sweep was not followed";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(count("asks"), asks1) << "the game kept asking after the pointer stopped";

  const Pt normal = Centre(w.Command("locate NormalBtn"));
  MoveTo(normal);
  EXPECT_TRUE(WaitUntil([&] { return PathOf("hover") == "Canvas/BeginView/NormalBtn"; }, 1s))
      << "motion after the sweep was not heard: " << w.Command("pointer").dump();
  EXPECT_GT(count("motions"), motions1);
}

// A drag begun while the game is asking for the pointer on its own (the
// window system sending no motion) still carries the piece.
TEST_F(ButtonsWindow, APieceDraggedRightAfterASweepLands) {
  ASSERT_TRUE(w.Command("press UIBeginViewStartGameAction 0").value("ok", false));
  ASSERT_TRUE(w.Command("set piece single 1").value("ok", false));
  json piece;
  ASSERT_TRUE(WaitUntil([&] {
    piece = w.Command("locate piece:1");
    return piece.value("w", 0.0) > 0;
  }, 3s)) << piece.dump();
  std::this_thread::sleep_for(1s);  // flown in
  const Pt grab = w.Locate("piece:1");
  std::string chain;
  for (int i = 0; i < 25; ++i) {
    const Pt p = w.InWindow({grab.x - 150 + 6 * i, grab.y - 40 + (i % 2) * 10});
    chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
             std::to_string(static_cast<int>(p.y)) + " sleep 0.02";
  }
  Shell(w.X() + chain);
  w.DropPieceOn(0, 0);  // the middle cell
  ASSERT_TRUE(WaitUntil([&] { return w.LoggedAt("drop resolved").has_value(); }, 3s))
      << "the drag after the sweep did not drop the piece: " << w.Command("pointer").dump();
  const json board = w.Command("state")["board"];
  ASSERT_EQ(board.size(), 25u) << board.dump();
  EXPECT_EQ(board[12], 1) << board.dump();
}

TEST_F(ButtonsWindow, AButtonCrossedInUnderATenthOfASecondStillGlows) {
  const json normal = w.Command("locate NormalBtn");
  ASSERT_TRUE(normal.value("ok", false)) << normal.dump();
  const double y = Centre(normal).y, left = normal.value("x", 0.0), right = left + normal.value("w", 0.0);
  MoveTo({left - 60, y});
  const int still = Still();
  // Back and forth over the button in moves 20 ms apart, two of them on it,
  // with time in the sky on either side: each pass lights it and puts it out.
  const double step = (right - left + 100) / 3;
  std::string chain;
  auto move = [&](double x) {
    const Pt p = w.InWindow({x, y});
    chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
             std::to_string(static_cast<int>(p.y)) + " sleep 0.02";
  };
  const int passes = 6;
  for (int pass = 0; pass < passes; ++pass) {
    const double from = pass % 2 ? right + 40 : left - 60, dir = pass % 2 ? -1 : 1;
    for (int i = 0; i <= 3; ++i) move(from + dir * step * i);
    // A wander in the sky beyond, 300 ms.
    for (int i = 0; i < 15; ++i) move(from + dir * (step * 3 + (i % 2) * 10));
  }
  Shell(w.X() + chain);
  std::this_thread::sleep_for(400ms);
  EXPECT_GE(Presents() - still, 2 * passes) << "a quick pass left the button dark: " << w.Command("pointer").dump();
  EXPECT_EQ(PathOf("hover"), "") << "the glow stayed after the pointer left";
}

TEST_F(ButtonsWindow, AClickRightAfterASweepLandsWhereThePointerIs) {
  MoveTo({30, 320});
  const Pt normal = Centre(w.Command("locate NormalBtn"));
  // Moves every 5 ms over the sky, then onto the button and a click at once:
  // the window system's last motion event is most likely well behind.
  for (int round = 0; round < 3; ++round) {
    std::string chain;
    for (int i = 0; i < 40; ++i) {
      const Pt p = w.InWindow({30.0 + 11 * i, 320.0 + (i % 2) * 20});
      chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(p.x)) + " " +
               std::to_string(static_cast<int>(p.y)) + " sleep 0.005";
    }
    const Pt at = w.InWindow(normal);
    chain += " mousemove --window " + w.window() + " " + std::to_string(static_cast<int>(at.x)) + " " +
             std::to_string(static_cast<int>(at.y)) + " click 1";
    Shell(w.X() + chain);
    ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("status", "") == "GAMING"; }, 2s))
        << "round " << round << ": the click missed the button";
    // Home again for the next round.
    ASSERT_TRUE(WaitUntil([&] { return w.Command("press UIGamingViewPauseAction").value("ok", false); }, 2s));
    ASSERT_TRUE(WaitUntil([&] { return w.Command("press PauseViewHomeAction").value("ok", false); }, 2s));
    ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("status", "") == "BEGIN"; }, 2s));
    MoveTo({30, 320});
  }
}

TEST_F(ButtonsWindow, TabEnterAndPReachTheGameFromTheKeyboard) {
  Key("Tab");
  EXPECT_EQ(PathOf("focus"), "Canvas/BeginView/NormalBtn");
  Key("shift+Tab");
  EXPECT_EQ(PathOf("focus"), "Canvas/BeginView/LanguageBtn");
  Key("Tab");
  Key("Tab");
  Key("Tab");
  EXPECT_EQ(PathOf("focus"), "Canvas/BeginView/TimeBtn");
  Key("KP_Enter");
  json s = w.Command("state");
  EXPECT_EQ(s.value("status", ""), "GAMING");
  EXPECT_EQ(s.value("mode", ""), "Time");
  Key("p");
  ASSERT_TRUE(WaitUntil([&] { return Has(w.Command("state")["screens"], "pauseView"); }, 2s)) << "P did not pause";
  Key("p");
  EXPECT_FALSE(Has(w.Command("state")["screens"], "pauseView")) << "P did not resume";
}

TEST_F(ButtonsWindow, AWholeGameIsPlayedWithTheKeyboardAlone) {
  // From the home screen to a Normal game by Tab and Enter.
  Key("Tab");
  ASSERT_EQ(PathOf("focus"), "Canvas/BeginView/NormalBtn");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("status", "") == "GAMING"; }, 2s));
  // A board one drop from full, so the game ends soon; the console only
  // lays it out, every move is a key.
  ASSERT_TRUE(w.Command("settle").value("ok", false));
  std::string line = "set board";
  for (int v : FromPicture({"2323.", "32323", "23232", "32323", "23232"})) line += " " + std::to_string(v);
  ASSERT_TRUE(w.Command(line).value("ok", false));
  ASSERT_TRUE(w.Command("set piece single 1").value("ok", false));
  // The target starts in the middle: up and right twice to the empty corner.
  Key("Right Right Up Up");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Has(w.Command("state")["screens"], "endView"); }, 8s))
      << w.Command("state")["screens"].dump();
  EXPECT_EQ(w.Command("state").value("status", ""), "END");
  // The end screen's buttons by Tab, and home by Enter.
  Key("shift+Tab");
  EXPECT_EQ(PathOf("focus"), "Canvas/EndView/Panel/HomeBtn");
  Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return Has(w.Command("state")["screens"], "beginView"); }, 2s));
  EXPECT_EQ(w.Command("state").value("status", ""), "BEGIN");
}

}  // namespace
}  // namespace tessoro_test
