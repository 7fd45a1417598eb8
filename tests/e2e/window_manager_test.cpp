// The desktop window under a real window manager (openbox on Xvfb) on a
// 1366 x 768 laptop screen whose bottom a panel reserves: the window opens
// wholly inside the area the panel leaves, F11 makes it cover the whole
// screen, panel included, and F11 again gives back the size and place it had.
#include "console_window.h"

namespace tessoro_test {
namespace {

constexpr int kScreenW = 1366, kScreenH = 768, kPanelH = 48;
constexpr long kPanelColour = 0x2a6a3c;  // as the panel helper paints it

struct Box {
  long x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
}

bool Inside(const Box& inner, const Box& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

std::vector<long> Numbers(const std::string& text) {
  std::vector<long> out;
  const std::regex number(R"(-?\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stol(it->str()));
  return out;
}

class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"Xvfb", "xdotool", "xwininfo", "xprop", "openbox"})
      if (!FindProgram(p)) GTEST_SKIP() << "needs " << p << " on PATH (tools/install-deps.sh installs it)";
    if (std::string(TESSORO_XDESK).empty()) GTEST_SKIP() << "the panel helper was not built (no Xlib)";
    ASSERT_NO_FATAL_FAILURE(w_.OpenDisplay(177, std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24"));
    const std::string display = "DISPLAY=" + w_.display();
    // The stock configuration, not one of this machine's user.
    ASSERT_TRUE(wm_.Start({"openbox"}, {display, "XDG_CONFIG_HOME=" + (w_.work() / "config").string()},
                          w_.work() / "openbox.log"));
    // A loaded machine may take long to start the manager and the panel:
    // each wait ends early only when the one awaited has died.
    const auto announced = [&] { return Root("_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; };
    ASSERT_TRUE(WaitUntil([&] { return announced() || !wm_.Running(); }, 120s) && announced())
        << ReadFile(w_.work() / "openbox.log");
    ASSERT_TRUE(panel_.Start({TESSORO_XDESK, "panel", std::to_string(kPanelH)}, {display, AsanOptionsForWindow()},
                             w_.work() / "panel.log"));
    ASSERT_TRUE(WaitUntil([&] { return WorkArea() == Usable() || !panel_.Running() || !wm_.Running(); }, 120s) &&
                WorkArea() == Usable())
        << "the manager left " << WorkArea() << " for windows; panel: " << ReadFile(w_.work() / "panel.log")
        << "; openbox: " << ReadFile(w_.work() / "openbox.log");
    ASSERT_NO_FATAL_FAILURE(w_.StartGame());
  }

  static Box Usable() { return {0, 0, kScreenW, kScreenH - kPanelH}; }

  std::string Root(const std::string& property) {
    return Shell("DISPLAY=" + w_.display() + " timeout 15 xprop -root " + property + " 2>&1");
  }
  Box WorkArea() {
    const auto v = Numbers(Root("_NET_WORKAREA").substr(Root("_NET_WORKAREA").find('=') + 1));
    return v.size() >= 4 ? Box{v[0], v[1], v[2], v[3]} : Box{};
  }
  std::string WindowProperty(const std::string& property) {
    return Shell("DISPLAY=" + w_.display() + " timeout 15 xprop -id " + w_.window() + " " + property + " 2>&1");
  }
  // Where the game's own window is on the screen.
  Box Client() {
    const std::string info = Shell("DISPLAY=" + w_.display() + " timeout 15 xwininfo -id " + w_.window());
    Box b;
    std::smatch m;
    if (std::regex_search(info, m, std::regex(R"(Absolute upper-left X:\s*(-?\d+))"))) b.x = std::stol(m[1]);
    if (std::regex_search(info, m, std::regex(R"(Absolute upper-left Y:\s*(-?\d+))"))) b.y = std::stol(m[1]);
    if (std::regex_search(info, m, std::regex(R"(Width:\s*(\d+))"))) b.w = std::stol(m[1]);
    if (std::regex_search(info, m, std::regex(R"(Height:\s*(\d+))"))) b.h = std::stol(m[1]);
    return b;
  }
  // The window with the border and title bar the manager draws round it.
  Box Frame() {
    const Box c = Client();
    const std::string e = WindowProperty("_NET_FRAME_EXTENTS");
    const auto v = Numbers(e.substr(e.find('=') + 1));
    if (e.find('=') == std::string::npos || v.size() != 4) return c;
    return {c.x - v[0], c.y - v[2], c.w + v[0] + v[1], c.h + v[2] + v[3]};
  }
  bool FullscreenState() { return WindowProperty("_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; }
  void F11() {
    Shell(w_.X() + "windowfocus --sync " + w_.window() + " key F11");
    std::this_thread::sleep_for(300ms);
  }
  // The whole screen as shown, and the game's own frame, as pictures.
  fs::path ScreenShot(const std::string& name) {
    const fs::path p = w_.work() / (name + "-screen.png");
    Shell("DISPLAY=" + w_.display() + " " + AsanOptionsForWindow() + " timeout 15 " + std::string(TESSORO_XDESK) +
          " shot " + p.string());
    return p;
  }
  fs::path GameShot(const std::string& name) {
    const fs::path p = w_.work() / (name + "-game.png");
    w_.Command("screenshot " + p.string());
    return p;
  }

  ConsoleWindow w_;
  Child wm_, panel_;
};

// Two colours that differ by no more than rounding.
bool Near(long a, long b) {
  if (a < 0 || b < 0) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 6) return false;
  return true;
}

TEST_F(WindowManager, OpensInTheWorkAreaAndF11CoversTheScreenThenGivesBackItsPlace) {
  // Opened in the area the panel leaves, as large as fits there, at 9:16.
  const Box opened = Client(), frame = Frame();
  EXPECT_TRUE(Inside(frame, Usable())) << "the window " << frame << " is not wholly in " << Usable();
  EXPECT_GT(frame.h, Usable().h - 40) << "not the largest size that fits: " << frame;
  EXPECT_NEAR(opened.w * 16.0 / opened.h, 9.0, 0.05) << opened;
  const json before = w_.Command("window");
  EXPECT_EQ(before.value("w", 0), opened.w) << before.dump();
  EXPECT_EQ(before.value("h", 0), opened.h) << before.dump();
  const fs::path windowed = ScreenShot("windowed");
  EXPECT_EQ(PixelOf(windowed, 10, kScreenH - kPanelH / 2), kPanelColour) << "the panel is not on the screen";

  // F11: the manager makes it cover the whole screen, the panel too.
  F11();
  ASSERT_TRUE(WaitUntil([&] { return Client() == Box{0, 0, kScreenW, kScreenH}; }, 5s)) << "F11 left it at " << Client();
  EXPECT_TRUE(FullscreenState()) << WindowProperty("_NET_WM_STATE");
  EXPECT_TRUE(w_.Command("window").value("fullscreen", false));
  const struct {
    int x, y;
  } points[] = {{2, 2}, {kScreenW - 3, 2}, {2, kScreenH - 3}, {kScreenW - 3, kScreenH - 3},
                {kScreenW / 2, kScreenH - kPanelH / 2}, {kScreenW / 2, kScreenH / 2}};
  // What the screen shows everywhere is the game's own frame.
  bool same = false;
  fs::path screen, game;
  for (int attempt = 0; attempt < 10 && !same; ++attempt) {
    if (attempt) std::this_thread::sleep_for(300ms);
    screen = ScreenShot("fullscreen");
    game = GameShot("fullscreen");
    same = true;
    for (const auto& p : points) same = same && Near(PixelOf(screen, p.x, p.y), PixelOf(game, p.x, p.y));
  }
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_TRUE(Near(PixelOf(screen, p.x, p.y), PixelOf(game, p.x, p.y)))
        << std::hex << "the screen shows " << PixelOf(screen, p.x, p.y) << ", the game drew " << PixelOf(game, p.x, p.y);
    EXPECT_NE(PixelOf(screen, p.x, p.y), kPanelColour);
  }

  // F11 again: back to the size and the place it had, in the work area.
  F11();
  ASSERT_TRUE(WaitUntil([&] { return Client() == opened; }, 5s)) << "came back at " << Client() << ", not " << opened;
  EXPECT_FALSE(FullscreenState());
  EXPECT_TRUE(Inside(Frame(), Usable())) << Frame();
  const json after = w_.Command("window");
  EXPECT_FALSE(after.value("fullscreen", true)) << after.dump();
  EXPECT_EQ(after.value("w", 0), opened.w) << after.dump();
  EXPECT_TRUE(WaitUntil([&] { return PixelOf(ScreenShot("back"), 10, kScreenH - kPanelH / 2) == kPanelColour; }, 3s))
      << "the panel did not come back into view";
  EXPECT_TRUE(w_.Quit());
}

}  // namespace
}  // namespace tessoro_test
