// A Time game's clock running out while the game-over offer, or the video it
// asked for, is still open: the offer is the game's only one, and the video
// pays its doubled gain once when the player closes it.
#include <gtest/gtest.h>

#include "console_fixture.h"

namespace {

using tessoro_test::ConsoleFixture;
using tessoro_test::PlusAmount;

class CoinsLateReward : public ConsoleFixture {};

TEST_F(CoinsLateReward, TheClockRunningOutDuringTheOfferNeitherEndsTheGameNorLosesTheDoubledGain) {
  Start({.ads = "on"});
  ASSERT_FALSE(HasFatalFailure());
  StartGame(2);  // Time
  WaitRewardReady();
  ASSERT_FALSE(HasFatalFailure());
  const int before = Coins();
  FillBoard();
  ASSERT_TRUE(Screen("gainCoinsView"));
  const int amount = PlusAmount(Label("Panel", "Amount"));
  Press("UIGamingGainCoinsOKAction");
  ASSERT_EQ(AdShowing(), "rewarded");
  Drain();
  // The clock runs out while the video sits finished, waiting to be closed.
  Advance(125);
  EXPECT_EQ(Status(), "GAMING") << "the offer is still the player's";
  EXPECT_EQ(Coins(), before) << "nothing is paid behind the open video";
  Press("AdClose");
  Cmd("frames 2");
  EXPECT_EQ(Status(), "END");
  EXPECT_EQ(Coins() - before, 2 * amount) << "the watched video doubles the offer's own gain";
  const auto events = TakeEvents();
  for (const auto& e : events) EXPECT_NE(e.rfind("endview:", 0), 0u) << "no interstitial after a watched video: " << e;
  Advance(2);
  EXPECT_EQ(Coins() - before, 2 * amount) << "paid once";
}

}  // namespace

// The bonus offer closes before its video; a Time game that runs out while
// the video plays ends and pays its own gain, and the watched video still
// pays the bonus it was asked for, doubled.
TEST_F(CoinsLateReward, AGameEndingDuringTheBonusVideoLosesNeitherPayment) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  StartGame(2);  // Time
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  const int bonus = PlusAmount(Label("BonusBtn", "Amount"));
  Press("BonusBtnAction");
  const int before = Coins();
  Press("BonusDoubleGetAction");
  ASSERT_EQ(AdShowing(), "rewarded");
  Advance(125);  // the clock runs out behind the video
  ASSERT_EQ(Status(), "END");
  const int gameOverGain = Coins() - before;
  EXPECT_GE(gameOverGain, 1 + 3 * 10);
  EXPECT_LE(gameOverGain, 8 + 3 * 10);
  Press("AdClose");
  Cmd("frames 2");
  EXPECT_EQ(Coins() - before, gameOverGain + 2 * bonus);
  Advance(2);
  EXPECT_EQ(Coins() - before, gameOverGain + 2 * bonus) << "paid once";
}
