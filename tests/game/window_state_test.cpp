// Where the desktop window opens, and the small file that remembers it.
#include "app/window_state.h"
#include "console_fixture.h"
#include "platform/store/posix_files.h"

namespace tessoro_test {
namespace {

// One row of the table: the area the window may use, the thickness of its frame, and the rectangle
// FitPortrait must return. That rectangle leaves the frame out, so a title bar lies above its y.
struct FitCase {
  const char* name;
  ScreenRect usable;
  Borders borders;
  ScreenRect want;
  // googletest finds this friend by argument-dependent lookup and prints the name; without it a
  // failure would show the struct's raw bytes.
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

// Sizes move in whole steps of 9 by 16. In FullHdWithFrame the borders leave 1050 - 32 = 1018
// pixels of height, which hold 63 steps: 567x1008. The 10 spare pixels are halved, so y is 30 + 5
// = 35, and x is 2 + (1920 - 4 - 567) / 2, rounded down to 676.
const FitCase kFits[] = {
    // The whole height of a panel-less laptop screen, centred.
    {"Laptop1366x768", {0, 0, 1366, 768}, {}, {467, 0, 432, 768}},
    // A title bar and a panel take height; the frame stays on the screen.
    {"FullHdWithFrame", {0, 0, 1920, 1050}, {30, 2, 2, 2}, {676, 35, 567, 1008}},
    {"PortraitMonitor", {0, 0, 1080, 1920}, {}, {0, 0, 1080, 1920}},
    // Width, not height, is what limits a narrow area.
    {"NarrowArea", {0, 0, 500, 1500}, {}, {2, 310, 495, 880}},
    // A second display to the right, its usable area below a top panel.
    {"SecondDisplay", {1920, 27, 1280, 997}, {}, {2281, 29, 558, 992}},
    // Smaller than the window's minimum: the minimum, at the area's corner.
    {"TinyScreen", {0, 0, 320, 400}, {20, 0, 0, 0}, {0, 20, 270, 480}},
};

class WindowFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFit, LargestNineBySixteenThatFitsWithItsFrame) {
  const FitCase& c = GetParam();
  const ScreenRect r = FitPortrait(c.usable, c.borders);
  EXPECT_EQ(r, c.want) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  // Cross-multiplied in integers, so the ratio must be exact; a width merely rounded from the
  // height would fail here.
  EXPECT_EQ(r.w * 16, r.h * 9);
  // TinyScreen skips this check: its minimum height of 480 plus a 20 pixel title bar needs 500,
  // and the area has 400.
  if (c.usable.h >= kMinWindowHeight + c.borders.top + c.borders.bottom) {
    EXPECT_TRUE(FitsIn(r, c.borders, c.usable));
  }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowFit, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

// Position and size are both judged. At x 1000 the right edge is 1000 + 432 = 1432, past 1366, and
// a 20 pixel title bar on a window at y 0 starts at -20.
TEST(WindowFitsIn, AFrameOverAnyEdgeOrASizeBelowTheMinimumDoesNotFit) {
  const ScreenRect screen{0, 0, 1366, 768};
  EXPECT_TRUE(FitsIn({100, 0, 432, 768}, {}, screen));
  EXPECT_FALSE(FitsIn({100, 0, 432, 768}, {20, 0, 0, 0}, screen)) << "the title bar is off the top";
  EXPECT_FALSE(FitsIn({-1, 0, 432, 768}, {}, screen));
  EXPECT_FALSE(FitsIn({1000, 0, 432, 768}, {}, screen));
  EXPECT_FALSE(FitsIn({0, 0, 540, 960}, {}, screen)) << "the old default on a laptop";
  EXPECT_FALSE(FitsIn({0, 0, 200, 400}, {}, screen));
}

class WindowStateFile : public ::testing::Test {
 protected:
  ScratchDir dir;
  tessoro::platform::PosixFiles disk;
  fs::path File() const { return dir.path() / "window.json"; }
  // Lists the copies by prefix, since the rest of their name is not fixed here. rfind with
  // position 0 can match only at the start of the name.
  std::vector<fs::path> KeptAside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("window.json.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
  }
};

TEST_F(WindowStateFile, WhatIsSavedIsReadBack) {
  WindowState none;
  // Starts false so that the check below proves the load set it: a missing file gives no state but
  // still allows saving.
  bool canSave = false;
  EXPECT_FALSE(LoadWindowState(disk, dir.path(), &none, &canSave)) << "no file yet";
  EXPECT_TRUE(canSave);
  // The second round saves over the first file, so replacing a state is covered too. The negative
  // x stands for a display left of the main one and must survive the round trip.
  for (const WindowState s : {WindowState{{-1200, 40, 360, 640}, false}, WindowState{{10, 20, 432, 768}, true}}) {
    std::string error;
    ASSERT_TRUE(SaveWindowState(disk, dir.path(), s, &error)) << error;
    WindowState back;
    ASSERT_TRUE(LoadWindowState(disk, dir.path(), &back, &canSave));
    EXPECT_EQ(back.rect, s.rect);
    EXPECT_EQ(back.fullscreen, s.fullscreen);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "settings.json")) << "the window's state is not among the saved keys";
}

TEST_F(WindowStateFile, AFileThatCannotBeUsedIsKeptAsideWholeAndNamedInTheLog) {
  const char* const bad[] = {
      "{\"x\": 1, \"y\": 2, \"w\": 3",                                            // cut short
      "[1, 2, 3, 4]",                                                             // not an object
      "{\"x\": 1, \"y\": 2, \"w\": \"wide\", \"h\": 4, \"fullscreen\": false}",   // a text for a size
      "{\"x\": 1, \"y\": 2, \"w\": 0, \"h\": 640, \"fullscreen\": false}",        // no width
      "{\"x\": 1e12, \"y\": 2, \"w\": 360, \"h\": 640, \"fullscreen\": false}",   // not a whole number
      "{\"x\": 99999999, \"y\": 2, \"w\": 360, \"h\": 640, \"fullscreen\": false}",
      "{\"x\": 1, \"y\": 2, \"w\": 360, \"h\": 640, \"fullscreen\": 1}",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Clears the copy left by the previous text, so the count of one below belongs to this round
    // alone.
    for (const auto& p : KeptAside()) fs::remove(p);
    WriteFile(File(), text);
    tessoro::platform::testing::LogCapture logs;
    WindowState s;
    bool canSave = false;
    EXPECT_FALSE(LoadWindowState(disk, dir.path(), &s, &canSave));
    // Saving stays allowed because the bad file has been moved out of the way, and a new one
    // cannot overwrite it.
    EXPECT_TRUE(canSave);
    EXPECT_FALSE(fs::exists(File()));
    const auto aside = KeptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), text) << "the player's file is kept as it was";
    const auto lines = logs.Texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("window.json") != std::string::npos;
    })) << Joined(lines);
  }
}

}  // namespace
}  // namespace tessoro_test
