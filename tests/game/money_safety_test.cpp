// Money that cannot be lost or conjured: every charge and grant on disk at
// once, a purchase finished only once its grant is saved, full-screen ads
// that keep their callbacks, a game that ends and pays once, offers that pay
// what they show, and tools that never charge what the balance no longer
// covers nor act after their game.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "game/game_mng.h"
#include "services/ads_manager.h"

namespace tessoro_test {
namespace {

using tessoro::platform::testing::LogCapture;

const char* const kLargePack = "com.plimsoft.tessoro.coins_l_pack";

class Money : public ConsoleFixture {
 protected:
  Money() { filesOnDisk_ = true; }  // what is on disk before a tool acts
 protected:
  json OnDisk() { return ReadJsonFile(SettingsFile()); }
  fs::path PendingFile() { return Data("purchases_pending.json"); }
  GameMng& Game() { return *GameMng::instance.get(); }
  // The store is up once its initialisation has been answered.
  void OpenStore() {
    Press("UIBeginViewShopAction");
    Advance(1);
  }
  void PayForLargePack() {
    Cmd(std::string("iap buy ") + kLargePack);
    Cmd("iap answer buy");
  }
  // Runs until the Time clock shows 0: its game ends one second later.
  void RunClockToZero() {
    Advance(119.5);
    for (int i = 0; i < 120 && State()["countDown"].get<int>() > 0; ++i) Cmd("frames 1");
    ASSERT_EQ(State()["countDown"], 0);
  }
  // The store's free coins by video: the video is playing; returns the balance before.
  int PlayFreeCoinsVideo() {
    Start({.ads = "on"});
    if (HasFatalFailure()) return 0;
    WaitRewardReady();
    if (HasFatalFailure()) return 0;
    Press("UIBeginViewShopAction");
    const int before = Coins();
    Press("GetFreeCoins");
    EXPECT_EQ(AdShowing(), "rewarded");
    return before;
  }
  static bool Logged(const LogCapture& logs, const std::string& part) {
    for (const auto& t : logs.Texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
};

// ---------------------------------------------------------------- saved at once

TEST_F(Money, EveryChargeIsOnDiskBeforeTheToolActs) {
  struct Case {
    const char* name;
    std::function<void(Money&)> use;
    int coins;
  };
  const Case cases[] = {
      {"delete", [](Money& m) { m.Press("UIGamingViewDeleteAction"); m.Advance(1.1); }, 750},
      {"bomb", [](Money& m) { m.BombTo(m.Cell(0, 0)); m.Cmd("frames 2"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Start({.freshData = true}));
    StartGame(0);
    ASSERT_EQ(OnDisk().value("coins", -1), 1000);
    c.use(*this);
    EXPECT_EQ(Coins(), c.coins);
    EXPECT_EQ(OnDisk().value("coins", -1), c.coins) << "what is on disk is what the player has";
    Stop();
  }
}

// A kill after the grant was saved but before the store heard that it was
// complete: the store delivers the purchase again, and it is not granted twice.
TEST_F(Money, APurchaseDeliveredAgainAfterItsGrantIsFinishedWithoutASecondGrant) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  PayForLargePack();
  const std::string paid = ReadFile(PendingFile());
  ASSERT_NE(paid.find(kLargePack), std::string::npos) << "the payment is on disk before the grant: " << paid;
  Advance(0.5);
  ASSERT_EQ(Coins(), 9000);
  EXPECT_EQ(TakeBusiness().size(), 1u);
  EXPECT_EQ(ReadJsonFile(PendingFile())["unfinished"], json::array()) << "finished once granted";
  Stop();

  WriteFile(PendingFile(), paid);  // as the file stood when the kill came
  ASSERT_NO_FATAL_FAILURE(Start());
  Advance(1.5);
  EXPECT_EQ(Coins(), 9000);
  EXPECT_EQ(OnDisk().value("coins", -1), 9000);
  EXPECT_EQ(TakeBusiness(), Strings{}) << "no second sale";
  EXPECT_EQ(ReadJsonFile(PendingFile())["unfinished"], json::array());
}

// A grant the disk refuses is not reported complete: the purchase comes
// again at the next start and is granted then.
TEST_F(Money, AGrantThatCannotBeSavedStaysPendingUntilTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(OpenStore());
  // A folder in the settings file's place: the atomic save cannot rename onto it.
  fs::remove(SettingsFile());
  fs::create_directory(SettingsFile());
  LogCapture logs;
  PayForLargePack();
  Advance(0.5);
  EXPECT_TRUE(Logged(logs, "could not be saved; the purchase stays pending"));
  EXPECT_NE(ReadFile(PendingFile()).find(kLargePack), std::string::npos) << "still unfinished";
  EXPECT_EQ(Coins(), 1000) << "no coins on screen that are not on disk";
  // With one purchase unfinished the store takes no other: the game's
  // receipt of its last grant must stay that purchase's.
  fs::remove(SettingsFile());
  Cmd(std::string("iap buy ") + kLargePack);
  Cmd("frames 2");
  EXPECT_TRUE(Logged(logs, "PurchaseFailureReason: ExistingPurchasePending"));
  EXPECT_NE(State()["purchase"], "confirm") << "no payment asked for";
  Stop();

  fs::remove(SettingsFile());
  ASSERT_NO_FATAL_FAILURE(Start());
  Advance(1.5);
  EXPECT_EQ(Coins(), 1000 + 8000);
  EXPECT_EQ(OnDisk().value("coins", -1), 9000);
  EXPECT_EQ(ReadJsonFile(PendingFile())["unfinished"], json::array());
}

// The store's file of unfinished purchases, damaged: named in the log, kept
// aside rather than overwritten, and the store goes on selling.
TEST_F(Money, ADamagedFileOfUnfinishedPurchasesIsNamedAndKeptAside) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"not JSON", "{\"unfinished\": [", "is not valid JSON"},
      {"wrong shape", "[1, 2, 3]", "does not hold"},
      {"a bad entry", R"({"nextTransaction": 3, "unfinished": [{"product": 7}]})", "has an unfinished purchase that is not {\"product\", \"transaction\"}"},
      {"nested deep", std::string(5000, '[') + std::string(5000, ']'), "nests arrays and objects deeper than"},
      {"a FIFO", "", "is a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_ = std::make_unique<ScratchDir>();
    const bool fifo = std::string(c.name) == "a FIFO";
    if (fifo) {
      ASSERT_EQ(::mkfifo(PendingFile().c_str(), 0600), 0);
    } else {
      WriteFile(PendingFile(), c.text);
    }
    LogCapture logs;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenStore());
    EXPECT_TRUE(Logged(logs, "purchases_pending.json " + std::string(c.fault))) << Joined(logs.Texts());
    fs::path aside;
    for (const auto& e : fs::directory_iterator(DataDir()))
      if (e.path().filename().string().starts_with("purchases_pending.json.corrupt-")) aside = e.path();
    ASSERT_FALSE(aside.empty()) << "kept aside";
    EXPECT_TRUE(Logged(logs, aside.filename().string())) << Joined(logs.Texts());
    if (fifo) {
      EXPECT_TRUE(fs::is_fifo(aside));
    } else {
      EXPECT_EQ(ReadFile(aside), c.text) << "kept as it was";
    }
    PayForLargePack();
    Advance(0.5);
    EXPECT_EQ(Coins(), 9000) << "the store still sells";
    Stop();
  }
}

// ---------------------------------------------------------------- full-screen ads

TEST_F(Money, AnInterstitialClosesOnTheBackKeyAndNoExitPromptOpens) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  StartGame(0);
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  if (Screen("gainCoinsView")) Press("UIGamingViewGainCoinsCancelAction");
  Advance(1);
  ASSERT_EQ(AdShowing(), "interstitial");
  Cmd("key back");
  Cmd("frames 2");
  EXPECT_EQ(AdShowing(), "none") << "closed, and no exit prompt over it";
  Cmd("key back");
  Cmd("frames 2");
  EXPECT_EQ(AdShowing(), "exit") << "with no ad up, the back key asks to leave";
  Cmd("key back");
  Cmd("frames 2");
  EXPECT_EQ(AdShowing(), "none") << "and the prompt closes on it as well";
  EXPECT_EQ(Status(), "END");
}

TEST_F(Money, ARewardedVideoIgnoresTheBackKeyUntilItMayBeClosedAndStillPays) {
  const int before = PlayFreeCoinsVideo();
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < 3; ++i) {
    Advance(1);
    Cmd("key back");
    Cmd("frames 2");
    EXPECT_EQ(AdShowing(), "rewarded") << "the video plays on";
  }
  EXPECT_EQ(Coins(), before);
  Advance(2.5);
  Cmd("key back");
  Cmd("frames 3");
  EXPECT_EQ(AdShowing(), "none");
  EXPECT_EQ(Coins(), before + 250) << "watched to the end, then closed: paid";
}

TEST_F(Money, ASecondAdRequestedWhileOneIsUpFailsAndTheFirstKeepsItsCallbacks) {
  LogCapture logs;
  const int before = PlayFreeCoinsVideo();
  ASSERT_FALSE(HasFailure());
  AdsManager::Instance()->ShowInterstitialAd();
  Advance(1);
  EXPECT_EQ(AdShowing(), "rewarded") << "the video stays on screen";
  EXPECT_TRUE(Logged(logs, "AdsManager==============InterstitialAdError : 6")) << "the SDK's already-showing error";
  ASSERT_NO_FATAL_FAILURE(WatchVideo());
  EXPECT_EQ(Coins(), before + 250);
}

// ---------------------------------------------------------------- a game ends once

TEST_F(Money, TheGameOverOffersButtonsDoNothingOnceItsGameIsOver) {
  enum class End { WatchedVideo, Declined };
  for (End end : {End::WatchedVideo, End::Declined}) {
    SCOPED_TRACE(end == End::WatchedVideo ? "ended by a watched video" : "ended by declining");
    ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
    StartGame(0);
    ASSERT_NO_FATAL_FAILURE(MergeOnce());
    ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    ASSERT_NO_FATAL_FAILURE(FillBoard());
    ASSERT_TRUE(Screen("gainCoinsView"));
    if (end == End::WatchedVideo) {
      Press("UIGamingGainCoinsOKAction");
      ASSERT_NO_FATAL_FAILURE(WatchVideo());
    } else {
      Press("UIGamingViewGainCoinsCancelAction");
      Advance(1);
      if (AdShowing() == "interstitial") Press("AdClose");
    }
    ASSERT_EQ(Status(), "END");
    EXPECT_FALSE(Screen("gainCoinsView")) << "the end screen takes over";
    ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    const int coins = Coins();
    Drain();
    // The offer's handlers, reached after the fact (a late tap, a stale binding).
    Game().UIGamingViewGainCoinsCancelAction();
    Game().UIGamingGainCoinsOKAction();
    Cmd("frames 2");
    const json s = State();
    EXPECT_EQ(s["coins"], coins) << "no second payment";
    EXPECT_EQ(s["events"], json::array()) << "no second game end, interstitial or video request";
    EXPECT_EQ(s["sounds"], json::array());
    EXPECT_NE(s["ad"], "rewarded") << "no video for a finished game";
    EXPECT_FALSE(s["isShowedVideo"].get<bool>()) << "the next game's end is not spared its interstitial";
    Stop();
  }
}

// ---------------------------------------------------------------- the amount shown is the amount paid

TEST_F(Money, TheGameOverOfferPaysTheAmountItShows) {
  enum class Change { BonusMilestone, NotificationReward };
  for (Change change : {Change::BonusMilestone, Change::NotificationReward}) {
    SCOPED_TRACE(change == Change::BonusMilestone ? "the board fills on a bonus milestone"
                                                  : "a notification reward comes under the offer");
    ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
    StartGame(0);
    ASSERT_NO_FATAL_FAILURE(ReachMerged(change == Change::BonusMilestone ? 10 : 1));
    ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    ASSERT_NO_FATAL_FAILURE(FillBoard());  // no merge: the count stays on its milestone
    ASSERT_TRUE(Screen("gainCoinsView"));
    const int before = Coins();
    if (change == Change::NotificationReward) Cmd("notification view");
    for (int i = 0; i < 8; ++i) {
      Advance(0.25);
      EXPECT_FALSE(Visible("BonusBtnAction")) << "no bonus button while the offer is open";
    }
    const json s = State();
    const int shown = PlusAmount(Label("Panel", "Amount"));
    EXPECT_EQ(shown, s["gainCoins"].get<int>()) << "the label follows the gain it will pay";
    EXPECT_NE(Label("Panel", "Content").find(std::to_string(shown)), std::string::npos);
    Press("UIGamingViewGainCoinsCancelAction");
    EXPECT_EQ(Coins() - before, shown);
    Stop();
  }
}

TEST_F(Money, ABonusOnOfferWhenTheClockRunsOutIsPaidBeforeTheGameOverGain) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);  // Time
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  ASSERT_TRUE(WaitUntil([this](const json&) { return Visible("BonusBtnAction"); }, 2));
  Press("BonusBtnAction");
  ASSERT_TRUE(Screen("bonusView"));
  const int bonus = PlusAmount(Label("Panel", "Amount"));
  ASSERT_GE(bonus, 10);
  const int before = Coins();
  ASSERT_TRUE(WaitUntil([](const json& s) { return s["status"] == "END"; }, 125));
  const int gameOverGain = Coins() - before - bonus;
  EXPECT_GE(gameOverGain, 1 + 3 * 10) << "the bonus as if taken, then the game's own gain";
  EXPECT_LE(gameOverGain, 8 + 3 * 10);
  EXPECT_EQ(OnDisk().value("coins", -1), Coins());
}

// ---------------------------------------------------------------- tools

TEST_F(Money, ADeletionNoLongerCoveredWhenItLandsIsNotChargedAndThePieceComesBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  SetSingle(3);
  Cmd("set coins 1000");
  Press("UIGamingViewDeleteAction");
  // The bomb spends everything while the piece is still flying away.
  ASSERT_NO_FATAL_FAILURE(BombTo(Cell(-2, -2)));
  Cmd("frames 2");
  ASSERT_EQ(Coins(), 0);
  Advance(1.2);
  const json s = State();
  EXPECT_EQ(s["coins"], 0) << "never below zero";
  EXPECT_EQ(s["piece"], json({{"kind", "single"}, {"values", {3}}})) << "the deletion is undone";
  EXPECT_EQ(s["prices"]["delete"], 250) << "a deletion that did not happen does not raise the price";
  EXPECT_EQ(OnDisk().value("coins", -1), 0);
  // The piece is back in its place and can be played.
  ASSERT_NO_FATAL_FAILURE(DropOn(2, 2));
  EXPECT_EQ(State()["board"][CellIndex(2, 2)], 3);
}

TEST_F(Money, ADeletionStillFlyingWhenTheGameEndsNeitherChargesNorOffersAPiece) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  StartGame(2);  // Time
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  SetSingle(3);
  const int before = Coins();
  ASSERT_NO_FATAL_FAILURE(RunClockToZero());
  Press("UIGamingViewDeleteAction");
  Advance(2.5);
  const json s = State();
  ASSERT_TRUE(Has(s["screens"], "gainCoinsView")) << "the clock ran out during the flight";
  EXPECT_EQ(s["coins"], before) << "nothing of the game is charged after its end";
  EXPECT_EQ(s["prices"]["delete"], 250);
  EXPECT_EQ(s["piece"], json({{"kind", "single"}, {"values", {3}}})) << "no new piece under the dialog";
}

TEST_F(Money, TheBombCannotBeDroppedWhileADropIsResolved) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  Cmd("set coins 5000");
  // A chain of two merges: three 1s make a 2, which merges with two 2s.
  SetBoard({".....", ".....", ".1.22", "..1..", "....."});
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, 0)));
  ASSERT_TRUE(State()["resolving"].get<bool>());
  Drain();
  ASSERT_NO_FATAL_FAILURE(BombTo(Cell(-2, -2)));
  json s = State();
  ASSERT_TRUE(s["resolving"].get<bool>()) << "the bomb came down during the resolution";
  EXPECT_EQ(s["coins"], 5000) << "nothing charged";
  EXPECT_EQ(s["prices"]["bomb"], 1000);
  EXPECT_TRUE(Has(s["sounds"], "CANNOTDROP")) << s["sounds"];
  EXPECT_FALSE(Has(s["sounds"], "BOMB"));
  Settle();
  s = State();
  EXPECT_EQ(s["board"][CellIndex(0, 0)], 3);
  EXPECT_EQ(s["score"], (3 + 6) * 2) << "the chain banks with its multiplier";
}

// ---------------------------------------------------------------- the clock and the chain

TEST_F(Money, AClockRunningOutMidChainBanksTheMergesAlreadyBooked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(2);  // Time, no video: the game ends at once
  // Three 1s make a 2 that merges with two 2s: a chain of two merges.
  SetBoard({".....", ".....", ".....", ".....", "11.22"});
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(RunClockToZero());
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, -2)));
  ASSERT_TRUE(WaitUntil([](const json& s) { return s["status"] == "END"; }, 2));
  // The first merge (three 1s: 3 points) was booked before the clock ran
  // out; the second was still playing.
  EXPECT_EQ(State()["score"], 3);
}

}  // namespace
}  // namespace tessoro_test
