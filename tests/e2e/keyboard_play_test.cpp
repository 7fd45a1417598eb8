// Play on the board with the keyboard alone, in the real window on Xvfb
// through xdotool: the arrows, Space, Enter, D and B as the X server sends
// them. The console only lays out the board and reads what happened.
#include "console_window.h"

namespace tessoro_test {
namespace {

void Keys(ConsoleWindow& w, const std::string& keys) {
  Shell(w.X() + "windowfocus --sync " + w.window() + " key --delay 80 " + keys);
  std::this_thread::sleep_for(400ms);
}

std::string Board(ConsoleWindow& w) { return PictureOf(w.Command("state")["board"]); }

TEST(KeyboardPlay, MovesTurnsPlacesDeletesAndBombsWithKeysAlone) {
  if (!CanRunWindows()) GTEST_SKIP() << "needs Xvfb and xdotool on PATH";
  ConsoleWindow w;
  ASSERT_NO_FATAL_FAILURE(w.Open(161, "1366x768x24"));
  ASSERT_TRUE(w.Command("press UIBeginViewStartGameAction 0").value("ok", false));
  ASSERT_TRUE(w.Command("settle").value("ok", false));
  std::string line = "set board";
  for (int v : FromPicture({".....", ".....", "11...", ".....", "....."})) line += " " + std::to_string(v);
  ASSERT_TRUE(w.Command(line).value("ok", false));

  // Enter on the target where it starts, the middle: the third 1 merges.
  ASSERT_TRUE(w.Command("set piece single 1").value("ok", false));
  Keys(w, "Return");
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("merged", 0) == 1; }, 3s)) << Board(w);
  EXPECT_EQ(Board(w), "...../...../..2../...../.....");
  EXPECT_EQ(w.Command("state")["target"], json({{"x", 0}, {"y", 0}, {"shown", true}}));

  // Right, Up, a turn and Enter: tile 1 on the target, tile 2 under it.
  ASSERT_TRUE(w.Command("settle").value("ok", false));
  ASSERT_TRUE(w.Command("set piece double 3 4").value("ok", false));
  Keys(w, "Right Up space");
  Keys(w, "Return");
  ASSERT_TRUE(WaitUntil([&] { return Board(w) == "...../...3./..24./...../....."; }, 3s)) << Board(w);

  // D throws the next piece away and is paid for when it has flown.
  ASSERT_TRUE(w.Command("settle").value("ok", false));
  ASSERT_TRUE(w.Command("set coins 5000").value("ok", false));
  Keys(w, "d");
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("coins", 0) == 4750; }, 4s))
      << w.Command("state").value("coins", 0);

  // B blows up the block around the target.
  ASSERT_TRUE(w.Command("settle").value("ok", false));
  Keys(w, "b");
  ASSERT_TRUE(WaitUntil([&] { return w.Command("state").value("coins", 0) == 3750; }, 3s));
  ASSERT_TRUE(WaitUntil([&] { return Board(w) == "...../...../...../...../....."; }, 4s)) << Board(w);
  EXPECT_EQ(w.Command("state")["prices"], json({{"delete", 500}, {"bomb", 2000}}));
}

}  // namespace
}  // namespace tessoro_test
