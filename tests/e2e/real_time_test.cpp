// Real time in the real window: the game runs on Xvfb with its console on
// standard input (used only to read state and lay out pieces; the drop is
// a real X drag), and its waits are measured against the wall clock. The
// headless console steps exact frames, so only this shows a loop whose
// clock runs slow after it sleeps.
#include <cmath>
#include <regex>

#include "console_window.h"

namespace tessoro_test {
namespace {

using Clock = std::chrono::steady_clock;


struct PieceCase {
  const char* name;
  const char* piece;  // the console's `set piece` arguments
  friend void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }
};
const PieceCase kPieces[] = {{"single", "single 1"}, {"double", "double 1 2"}};

class RealTime : public ::testing::TestWithParam<PieceCase> {
 protected:
  // A game of `mode` in the window with the case's piece on offer, once it
  // has flown in. Call through ASSERT_NO_FATAL_FAILURE.
  void Start(int mode) {
    ASSERT_NO_FATAL_FAILURE(w.Open(mode == 2 ? (GetParam().piece[0] == 's' ? 61 : 71) : (GetParam().piece[0] == 's' ? 81 : 51)));
    for (const std::string& line :
         Strings{"press UIBeginViewStartGameAction " + std::to_string(mode), std::string("set piece ") + GetParam().piece}) {
      const json r = w.Command(line);
      ASSERT_TRUE(r.value("ok", false)) << line << ": " << r.dump();
    }
    std::this_thread::sleep_for(1s);
  }
  ConsoleWindow w;
};

TEST_P(RealTime, ATimeGamesClockFallsOneASecondOfWallTime) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ASSERT_NO_FATAL_FAILURE(Start(2));  // nothing moves now but, for a double piece, the hint

  const json before = w.Command("state");
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(10s);
  const json after = w.Command("state");
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  ASSERT_EQ(before.value("mode", ""), "Time") << before.dump();
  const int fell = before.value("countDown", 0) - after.value("countDown", 0);
  EXPECT_NEAR(fell, wall, 1.0) << "the clock fell " << fell << " in " << wall << " s of wall time";
  // Nothing moved but (for a double piece) the hint: the window was not
  // redrawn sixty times a second meanwhile.
  const double presents = after.value("presents", 0.0) - before.value("presents", 0.0);
  EXPECT_LT(presents / wall, 40) << presents << " frames presented in " << wall << " s";
}

TEST_P(RealTime, InvisibleTilesHideOneSecondAfterTheDropResolves) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ASSERT_NO_FATAL_FAILURE(Start(1));
  w.DropPieceOn(0, 0);
  std::optional<double> resolved, covered;
  for (int i = 0; i < 100 && !covered; ++i) {
    std::this_thread::sleep_for(50ms);
    resolved = w.LoggedAt("drop resolved");
    covered = w.LoggedAt("tiles covered");
  }
  ASSERT_TRUE(resolved && covered) << "the drop was not taken or the tiles never hid; log:\n" << w.Log();
  EXPECT_NEAR(*covered - *resolved, 1.0, 0.1);
  const json s = w.Command("state");
  EXPECT_FALSE(s.value("covered", json::array()).empty()) << s.dump();
}

INSTANTIATE_TEST_SUITE_P(Pieces, RealTime, ::testing::ValuesIn(kPieces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessoro_test
