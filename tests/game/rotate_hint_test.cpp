// The rotate hint's endless spin is replaced, not added to, at every offer of
// a double piece: spins must not pile up over a long game. Under the pause
// panel the hint goes on turning, as every animation does, and it still turns
// once play goes on, by a resume or a replay from the panel.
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

TEST_F(RotateHint, SpinsOnUnderThePausePanelAndAfterIt) {
  struct Case {
    const char* name;
    const char* leave;  // the pause panel's button that goes on playing
  };
  const Case cases[] = {{"resumed", "UIGamingViewClosePauseView"}, {"replayed", "UIOverViewReplayAction"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start());
    StartGame(2);
    SetDouble(1, 2);
    ASSERT_TRUE(GameMng::instance);
    tessoro::platform::Object* hint = GameMng::instance->doubleCubeBg.get();
    ASSERT_NE(hint, nullptr);
    Advance(0.3);
    ASSERT_TRUE(Engine().FrameDemand().ambient) << "the hint spins on screen";

    Press("UIGamingViewPauseAction");
    const float stood = hint->localRotation();
    Advance(0.3);
    EXPECT_NE(hint->localRotation(), stood) << "the hint stopped under the pause panel";
    EXPECT_TRUE(Engine().FrameDemand().ambient);

    Press(c.leave);
    if (std::string(c.leave) == "UIOverViewReplayAction") SetDouble(2, 3);
    const float before = hint->localRotation();
    Advance(0.3);
    EXPECT_NE(hint->localRotation(), before) << "the hint does not spin once play goes on";
    EXPECT_TRUE(Engine().FrameDemand().ambient);
    Stop();
  }
}

}  // namespace
