// The rotate hint's endless spin is replaced, not added to, at every offer of
// a double piece: spins must not pile up over a long game.
#include <gtest/gtest.h>

#include "console_fixture.h"
#include "game/game_mng.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

namespace {

using tessoro_test::ConsoleFixture;

class RotateHint : public ConsoleFixture {};

TEST_F(RotateHint, SpinsDoNotPileUpOverManyDoublePieces) {
  Start();
  ASSERT_FALSE(HasFatalFailure());
  StartGame();
  Cmd("advance 1");  // the first piece has grown in
  ASSERT_TRUE(GameMng::instance);
  auto& tweens = GameMng::instance->scene().tweens();
  for (int i = 0; i < 12; ++i) {
    Cmd("set piece double 1 2");
    Cmd("advance 0.5");
  }
  // The spin, and at most the grow-in of the piece on offer.
  EXPECT_LE(tweens.count(), 3u);
}

}  // namespace
