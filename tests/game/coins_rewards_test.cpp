// Coin gains: the payment at a game's end, the game-over offer and its video,
// the bonus button and offer, free coins from the store, and the
// notification's reward — all played through the real game and the ad
// stand-in, coins read from the stored settings the game writes.
#include "console_fixture.h"

namespace tessoro_test {
namespace {

const char* kDoubleCoins = "double_coins";

// ---------------------------------------------------------------- game end, no video

struct EndCase {
  const char* name;
  int doubleCoins;
  int merges;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class CoinsGameEnd : public ConsoleFixture, public ::testing::WithParamInterface<EndCase> {
 protected:
  CoinsGameEnd() { filesOnDisk_ = true; }  // the payment is read back from the disk
};

// Without a playable video the full board ends the game at once and pays
// 1..8 + 3 per merge, twice that with bought doubling.
TEST_P(CoinsGameEnd, FullBoardPaysTheDrawnGain) {
  const EndCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{kDoubleCoins, c.doubleCoins}}}));
  StartGame();
  for (int i = 0; i < c.merges; ++i) ASSERT_NO_FATAL_FAILURE(MergeOnce());
  const int before = Coins();
  TakeSounds();
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  EXPECT_EQ(Status(), "END");
  EXPECT_FALSE(Screen("gainCoinsView")) << "no video is playable, so no offer";
  const int gain = Coins() - before;
  const int factor = c.doubleCoins == 1 ? 2 : 1;
  EXPECT_EQ(gain % factor, 0) << gain;
  EXPECT_GE(gain / factor, 1 + 3 * c.merges);
  EXPECT_LE(gain / factor, 8 + 3 * c.merges);
  const Strings sounds = TakeSounds();
  EXPECT_TRUE(Has(sounds, "GAMEOVER")) << Joined(sounds);
  EXPECT_TRUE(Has(sounds, "COIN_IN")) << Joined(sounds);
  // The payment is saved at once, not only when the run ends.
  EXPECT_EQ(json::parse(ReadFile(SettingsFile())).value("coins", -1), before + gain);
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinsGameEnd,
                         ::testing::Values(EndCase{"NoMerges", 0, 0}, EndCase{"NoMergesDoubled", 1, 0},
                                           EndCase{"TwoMerges", 0, 2}, EndCase{"ThreeMergesDoubled", 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

using CoinsGameEndDraw = ConsoleFixture;

// The same seed and the same play draw the same gain; bought doubling pays
// exactly twice it.
TEST_F(CoinsGameEndDraw, DoubleCoinsPaysExactlyTwiceTheSameDraw) {
  int gain[2] = {0, 0};
  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE(d ? "double_coins 1" : "double_coins 0");
    ASSERT_NO_FATAL_FAILURE(Start({.seed = 23, .settings = {{kDoubleCoins, d}}, .freshData = true}));
    StartGame();
    ASSERT_NO_FATAL_FAILURE(MergeOnce());
    const int before = Coins();
    ASSERT_NO_FATAL_FAILURE(FillBoard());
    ASSERT_EQ(Status(), "END");
    gain[d] = Coins() - before;
    Stop();
  }
  EXPECT_GE(gain[0], 4);
  EXPECT_LE(gain[0], 11);
  EXPECT_EQ(gain[1], 2 * gain[0]);
}

// ---------------------------------------------------------------- game-over offer

enum class Choice { Decline, Watch, SkipThenDecline };

struct OfferCase {
  const char* name;
  Choice choice;
  int doubleCoins;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class CoinsGameOverOffer : public ConsoleFixture, public ::testing::WithParamInterface<OfferCase> {
 protected:
  // Plays one merge, waits for a playable video and fills the board: the
  // offer opens with its amount. Returns the coins before the offer.
  int OpenOffer(int doubleCoins, int* amount) {
    Start({.ads = "on", .settings = {{kDoubleCoins, doubleCoins}}});
    if (HasFatalFailure()) return 0;
    StartGame();
    MergeOnce();
    WaitRewardReady();
    if (HasFatalFailure()) return 0;
    const int before = Coins();
    FillBoard();
    EXPECT_EQ(Status(), "GAMING") << "the offer waits for the player";
    EXPECT_TRUE(Screen("gainCoinsView"));
    *amount = PlusAmount(Label("Panel", "Amount"));
    EXPECT_GE(*amount, 1 + 3);
    EXPECT_LE(*amount, 8 + 3);
    const std::string content = Label("Panel", "Content");
    EXPECT_NE(content.find(std::to_string(*amount)), std::string::npos) << content;
    EXPECT_EQ(Coins(), before) << "nothing is paid while the offer is open";
    Drain();
    return before;
  }
};

TEST_P(CoinsGameOverOffer, PaysByTheChoice) {
  const OfferCase& c = GetParam();
  int amount = 0;
  const int before = OpenOffer(c.doubleCoins, &amount);
  ASSERT_FALSE(HasFatalFailure());
  const int bought = c.doubleCoins == 1 ? 2 : 1;
  switch (c.choice) {
    case Choice::Decline: {
      Press("UIGamingViewGainCoinsCancelAction");
      EXPECT_EQ(Status(), "END");
      EXPECT_EQ(Coins() - before, amount * bought);
      EXPECT_EQ(TakeEvents(), (Strings{"endview:showinterstitialad:0", "gamingview:gainview:intersitialad"}));
      break;
    }
    case Choice::Watch: {
      Press("UIGamingGainCoinsOKAction");
      EXPECT_EQ(TakeEvents(), Strings{"gamingview:gainview:rewardvideoad"});
      EXPECT_EQ(Status(), "GAMING") << "the game ends only when the video pays";
      ASSERT_NO_FATAL_FAILURE(WatchVideo());
      EXPECT_EQ(Status(), "END");
      EXPECT_EQ(Coins() - before, 2 * amount * bought);
      const Strings events = TakeEvents();
      EXPECT_FALSE(AnyStartsWith(events, "endview:")) << "a watched video asks for no interstitial: " << Joined(events);
      Advance(1);
      EXPECT_NE(AdShowing(), "interstitial");
      break;
    }
    case Choice::SkipThenDecline: {
      Press("UIGamingGainCoinsOKAction");
      ASSERT_NO_FATAL_FAILURE(SkipVideo());
      EXPECT_EQ(Status(), "GAMING");
      EXPECT_TRUE(Screen("gainCoinsView")) << "the offer stays open after a skipped video";
      EXPECT_EQ(Coins(), before);
      Press("UIGamingViewGainCoinsCancelAction");
      EXPECT_EQ(Status(), "END");
      EXPECT_EQ(Coins() - before, amount * bought);
      // The request alone counts as a video for this game's end.
      EXPECT_EQ(TakeEvents(), (Strings{"gamingview:gainview:rewardvideoad", "gamingview:gainview:intersitialad"}));
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinsGameOverOffer,
                         ::testing::Values(OfferCase{"Decline", Choice::Decline, 0},
                                           OfferCase{"DeclineDoubled", Choice::Decline, 1},
                                           OfferCase{"Watch", Choice::Watch, 0},
                                           OfferCase{"WatchDoubled", Choice::Watch, 1},
                                           OfferCase{"SkipThenDecline", Choice::SkipThenDecline, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

using CoinsGameOverOfferFlow = CoinsGameOverOffer;

// After a game that ended through a watched video, the next game's end asks
// for an interstitial again.
TEST_F(CoinsGameOverOfferFlow, TheGameAfterAWatchedVideoEndsNormally) {
  int amount = 0;
  OpenOffer(0, &amount);
  ASSERT_FALSE(HasFatalFailure());
  Press("UIGamingGainCoinsOKAction");
  ASSERT_NO_FATAL_FAILURE(WatchVideo());
  ASSERT_EQ(Status(), "END");
  EXPECT_FALSE(Screen("gainCoinsView")) << "the offer closes when the end screen takes over";
  Press("UIOverViewReplayAction");
  Settle();
  ASSERT_EQ(Status(), "GAMING");
  WaitRewardReady();
  Drain();
  ASSERT_NO_FATAL_FAILURE(EndGame());
  const Strings events = TakeEvents();
  EXPECT_TRUE(Has(events, "endview:showinterstitialad:0")) << Joined(events);
}

// A video that becomes playable during the game (the network retries its
// load) is enough for the offer to open.
TEST_F(CoinsGameOverOfferFlow, AVideoThatArrivesLaterOpensTheOffer) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "off"}));
  StartGame();
  Advance(1);
  ASSERT_FALSE(State()["rewardReady"].get<bool>());
  Cmd("ads fill on");
  ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("rewardReady", false); }, 3));
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  EXPECT_EQ(Status(), "GAMING");
  EXPECT_TRUE(Screen("gainCoinsView"));
  EXPECT_EQ(Label("WatchBtn", "Text"), "Watch Video");
}

// Closing the offer before choosing leaves the game in play, unpaid; only
// the pause panel leads away from it then, and that pays nothing.
// Closing the offer while the game still waits on it ends the game as
// declining does: the gain is paid, the high score stored, the interstitial
// rule applies. On the end screen the close button only closes the view.
TEST_F(CoinsGameOverOfferFlow, ClosingTheOfferEndsTheGameAsDecliningDoes) {
  int amount = 0;
  const int before = OpenOffer(0, &amount);
  ASSERT_FALSE(HasFatalFailure());
  Press("UIOverViewCloseBonusDialogAction");
  EXPECT_FALSE(Screen("gainCoinsView"));
  EXPECT_EQ(Status(), "END") << "a full board must not stay in play";
  EXPECT_EQ(Coins() - before, amount) << "the pending gain is paid once";
  EXPECT_GT(Stored("normal_hiscore"), 0) << "the game's score is kept as the high score";
  EXPECT_EQ(TakeEvents(), Strings{"endview:showinterstitialad:0"});
  Advance(1);
  EXPECT_EQ(Coins() - before, amount) << "nothing is paid twice";
}

// ---------------------------------------------------------------- bonus

struct BonusTakeCase {
  const char* name;
  int removeAd;
  int doubleCoins;
  const char* event;
};
void PrintTo(const BonusTakeCase& c, std::ostream* os) { *os << c.name; }

class CoinsBonus : public ConsoleFixture, public ::testing::WithParamInterface<BonusTakeCase> {
 protected:
  CoinsBonus() { filesOnDisk_ = true; }  // the payment is read back from the disk
  // Reaches ten merges and taps the gift; returns its amount.
  int OpenBonus() {
    ReachMerged(10);
    if (HasFatalFailure()) return -1;
    Advance(0.5);  // the button grows in from nothing
    const int shown = PlusAmount(Label("BonusBtn", "Amount"));
    EXPECT_GE(shown, 10);
    EXPECT_LE(shown, 99);
    Drain();
    Press("BonusBtnAction");
    EXPECT_EQ(TakeEvents(), Strings{"gamingview:bonusbtnaction"});
    EXPECT_TRUE(Screen("bonusView"));
    EXPECT_FALSE(Visible("BonusBtnAction")) << "the gift hides when tapped";
    EXPECT_EQ(PlusAmount(Label("Panel", "Amount")), shown) << "the offer shows the gift's amount";
    EXPECT_TRUE(TakeSounds().empty()) << "the gift makes no sound";
    return shown;
  }
};

TEST_P(CoinsBonus, TakingPaysTheAmountAndAsksForAnInterstitial) {
  const BonusTakeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.settings = {{"remove_ad", c.removeAd}, {kDoubleCoins, c.doubleCoins}}}));
  StartGame();
  const int amount = OpenBonus();
  ASSERT_FALSE(HasFatalFailure());
  const int before = Coins();
  Press("BonusGetAction");
  const int paid = Coins() - before;
  EXPECT_EQ(paid, amount * (c.doubleCoins == 1 ? 2 : 1));
  EXPECT_EQ(TakeEvents(), Strings{c.event});
  EXPECT_TRUE(Has(TakeSounds(), "COIN_IN"));
  EXPECT_FALSE(Screen("bonusView"));
  EXPECT_EQ(Status(), "GAMING");
  EXPECT_EQ(json::parse(ReadFile(SettingsFile())).value("coins", -1), before + paid) << "the store is saved";
}

INSTANTIATE_TEST_SUITE_P(
    Coins, CoinsBonus,
    ::testing::Values(BonusTakeCase{"Plain", 0, 0, "gamingview:bonusview:showinterstitialad:0"},
                      BonusTakeCase{"Doubled", 0, 1, "gamingview:bonusview:showinterstitialad:0"},
                      BonusTakeCase{"AdsRemoved", 1, 0, "gamingview:bonusview:removeda:0"},
                      BonusTakeCase{"AdsRemovedDoubled", 1, 1, "gamingview:bonusview:removeda:0"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BonusVideoCase {
  const char* name;
  bool watched;
  int doubleCoins;
};
void PrintTo(const BonusVideoCase& c, std::ostream* os) { *os << c.name; }

class CoinsBonusDoubleByVideo : public ConsoleFixture, public ::testing::WithParamInterface<BonusVideoCase> {};

// The offer closes before the video: a watched one pays twice the amount
// and asks for no interstitial; a skipped one loses the bonus.
TEST_P(CoinsBonusDoubleByVideo, PaysOnlyAWatchedVideo) {
  const BonusVideoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on", .settings = {{kDoubleCoins, c.doubleCoins}}}));
  StartGame();
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  const int amount = PlusAmount(Label("BonusBtn", "Amount"));
  ASSERT_GE(amount, 10);
  Press("BonusBtnAction");
  ASSERT_EQ(PlusAmount(Label("Panel", "Amount")), amount);
  const int before = Coins();
  Drain();
  Press("BonusDoubleGetAction");
  EXPECT_EQ(TakeEvents(), Strings{"gamingview:bonusview:rewardvideoad"});
  EXPECT_FALSE(Screen("bonusView")) << "the offer closes before the video";
  if (c.watched) {
    ASSERT_NO_FATAL_FAILURE(WatchVideo());
    EXPECT_EQ(Coins() - before, 2 * amount * (c.doubleCoins == 1 ? 2 : 1));
    EXPECT_TRUE(Has(TakeSounds(), "COIN_IN"));
  } else {
    ASSERT_NO_FATAL_FAILURE(SkipVideo());
    EXPECT_EQ(Coins(), before);
  }
  const Strings events = TakeEvents();
  EXPECT_TRUE(events.empty()) << "no interstitial after the video: " << Joined(events);
  Advance(1);
  EXPECT_EQ(Coins() - before, c.watched ? 2 * amount * (c.doubleCoins == 1 ? 2 : 1) : 0) << "paid once";
  EXPECT_FALSE(Screen("bonusView")) << "the offer does not come back";
  EXPECT_FALSE(Visible("BonusBtnAction")) << "ten merges are used up by the tap";
  EXPECT_EQ(Status(), "GAMING");
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinsBonusDoubleByVideo,
                         ::testing::Values(BonusVideoCase{"Watched", true, 0}, BonusVideoCase{"WatchedDoubled", true, 1},
                                           BonusVideoCase{"Skipped", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

using CoinsBonusMilestones = ConsoleFixture;

// An untapped gift comes back with a fresh amount while the merge count
// stays on the milestone, and not once it has moved on.
TEST_F(CoinsBonusMilestones, UntappedGiftReturnsOnlyWhileOnTheMilestone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  Advance(0.5);
  std::vector<int> amounts{PlusAmount(Label("BonusBtn", "Amount"))};
  for (int round = 0; round < 4; ++round) {
    Advance(6);  // one run of the gift's animation
    ASSERT_TRUE(Visible("BonusBtnAction")) << "round " << round;
    amounts.push_back(PlusAmount(Label("BonusBtn", "Amount")));
  }
  for (int a : amounts) {
    EXPECT_GE(a, 10);
    EXPECT_LE(a, 99);
  }
  EXPECT_TRUE(std::any_of(amounts.begin(), amounts.end(), [&](int a) { return a != amounts[0]; }))
      << "each return draws a new amount";
  ASSERT_NO_FATAL_FAILURE(MergeOnce());  // 11
  Advance(6.5);
  EXPECT_FALSE(Visible("BonusBtnAction"));
  EXPECT_EQ(State()["merged"], 11);
}

// After one tap the milestones are the multiples of 20.
TEST_F(CoinsBonusMilestones, AfterATapTheNextGiftIsAtTwenty) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  Advance(0.5);
  Press("BonusBtnAction");
  Press("BonusGetAction");
  for (int m = 11; m < 20; ++m) {
    ASSERT_NO_FATAL_FAILURE(MergeOnce());
    ASSERT_FALSE(Visible("BonusBtnAction")) << "no gift at " << m << " merges";
  }
  ASSERT_NO_FATAL_FAILURE(MergeOnce());
  Advance(0.5);
  EXPECT_TRUE(Visible("BonusBtnAction")) << "a gift at 20 merges";
}

// ---------------------------------------------------------------- free coins

struct FreeCase {
  const char* name;
  bool watched;
  int doubleCoins;
  int paid;
};
void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }

class CoinsFreeCoins : public ConsoleFixture, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(CoinsFreeCoins, StoreVideoPaysTwoHundredFifty) {
  const FreeCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on", .settings = {{kDoubleCoins, c.doubleCoins}}}));
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  Press("UIBeginViewShopAction");
  const int before = Coins();
  Drain();
  Press("GetFreeCoins");
  EXPECT_EQ(TakeEvents(), Strings{"shopview:getfreecoin:rewardvideoad:250"}) << "sent when requested";
  if (c.watched) {
    ASSERT_NO_FATAL_FAILURE(WatchVideo());
  } else {
    ASSERT_NO_FATAL_FAILURE(SkipVideo());
  }
  EXPECT_EQ(Coins() - before, c.paid);
  Advance(1);
  EXPECT_EQ(Coins() - before, c.paid);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Status(), "BEGIN");
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinsFreeCoins,
                         ::testing::Values(FreeCase{"Watched", true, 0, 250}, FreeCase{"WatchedDoubled", true, 1, 500},
                                           FreeCase{"Skipped", false, 0, 0}, FreeCase{"SkippedDoubled", false, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

using CoinsVideoButtons = ConsoleFixture;

// Without a playable video the video buttons read "Unavailable" and cannot
// be pressed; once one is playable they take their own label and work.
TEST_F(CoinsVideoButtons, FollowWhetherAVideoIsPlayable) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "off"}));
  Press("UIBeginViewShopAction");
  Advance(1);
  EXPECT_EQ(Label("FreeCoinsBtn", "Text"), "Unavailable");
  EXPECT_FALSE(Raw("press GetFreeCoins").value("ok", true));
  EXPECT_TRUE(TakeEvents().empty()) << "a disabled button sends nothing";
  Cmd("ads fill on");
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  Cmd("frames 1");
  EXPECT_EQ(Label("FreeCoinsBtn", "Text"), "Free Coins");
  Press("GetFreeCoins");
  EXPECT_EQ(AdShowing(), "rewarded");
}

// ---------------------------------------------------------------- notification

struct NotifyCase {
  const char* name;
  bool whileOfferOpen;  // else tapped on the home screen before the game
  int lo, hi;           // what the declined offer pays
};
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class CoinsNotification : public ConsoleFixture, public ::testing::WithParamInterface<NotifyCase> {};

// The toast's reward replaces the pending gain (10..99); it pays only through
// an offer that is open when it arrives. With no merges the game-over draw is
// 1..8, so the two are told apart by the amount.
TEST_P(CoinsNotification, ReplacesOnlyAPendingGain) {
  const NotifyCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  auto tap = [&] {
    Cmd("notification show");
    ASSERT_EQ(AdShowing(), "notification");
    Press("AdNotificationTap");
    Cmd("frames 2");
    EXPECT_NE(AdShowing(), "notification");
  };
  if (!c.whileOfferOpen) {
    ASSERT_NO_FATAL_FAILURE(tap());
  }
  StartGame();
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  const int before = Coins();
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  ASSERT_TRUE(Screen("gainCoinsView"));
  if (c.whileOfferOpen) {
    ASSERT_NO_FATAL_FAILURE(tap());
  }
  EXPECT_EQ(Coins(), before) << "the toast pays nothing by itself";
  Press("UIGamingViewGainCoinsCancelAction");
  ASSERT_EQ(Status(), "END");
  const int paid = Coins() - before;
  EXPECT_GE(paid, c.lo);
  EXPECT_LE(paid, c.hi);
}

INSTANTIATE_TEST_SUITE_P(Coins, CoinsNotification,
                         ::testing::Values(NotifyCase{"WhileTheOfferIsOpen", true, 10, 99},
                                           NotifyCase{"BeforeTheGame", false, 1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessoro_test
