/*
 * Prints elapsed real time, the frame count and the game's countDown after each of nine advances
 * through a mode 2 game, leaving the numbers to be read by eye.
 */
#include <iostream>
#include "screens_support.h"
#include "game/game_mng.h"
namespace tessoro_screens {
namespace {
using ScreensProbe = GameFixture;
TEST_F(ScreensProbe, Dump) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartMode(2);
  auto* g = GameMng::instance.get();
  auto& clk = session_->engine().clock();
  double t0 = clk.realTime;
  for (double step : {0.5, 1.0, 1.0, 1.0, 27.0, 30.0, 40.0, 19.0, 1.0}) {
    Cmd("advance " + std::to_string(step)); State();
    std::cout << "elapsed " << clk.realTime - t0 << " frame " << clk.frame << " countDown " << g->countDown << "\n";
  }
}
}
}
