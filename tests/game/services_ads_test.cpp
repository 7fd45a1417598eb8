// Advertising as the player meets it: the interstitial asked for at a game's
// end (or not, when ads are removed or a video was requested), the exit
// prompt behind the back key, played through the ad stand-in's own screens.
#include "console_fixture.h"
#include "services/ads_manager.h"

namespace tessoro_test {
namespace {

// ---------------------------------------------------------------- interstitial at the end

enum class Before { Nothing, BuyRemoveAds, WatchFreeCoins };

struct EndAdCase {
  const char* name;
  const char* ads;
  int removeAdAtLaunch;
  Before before;
  const char* event;  // the "endview:" event of the game's end; "" for none
  bool overlay;       // whether the interstitial then shows
};
void PrintTo(const EndAdCase& c, std::ostream* os) { *os << c.name; }

class ServicesInterstitial : public ConsoleFixture, public ::testing::WithParamInterface<EndAdCase> {
 protected:
  void BuyRemoveAds() {
    Press("UIBeginViewShopAction");
    Advance(1);
    Press("BuyRemoveAd");
    Press("PurchaseBuy");
    Advance(0.5);
    Press("PurchaseDone");
    ASSERT_EQ(Stored("remove_ad"), 1);
    Press("UIShopViewCloseAction");
  }
  void WatchFreeCoins() {
    ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
    Press("UIBeginViewShopAction");
    Press("GetFreeCoins");
    ASSERT_NO_FATAL_FAILURE(WatchVideo());
    Press("UIShopViewCloseAction");
  }
};

TEST_P(ServicesInterstitial, GameEndAsksOnlyWhenItShould) {
  const EndAdCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = c.ads, .settings = {{"remove_ad", c.removeAdAtLaunch}}}));
  if (c.before == Before::BuyRemoveAds) {
    ASSERT_NO_FATAL_FAILURE(BuyRemoveAds());
  } else if (c.before == Before::WatchFreeCoins) {
    ASSERT_NO_FATAL_FAILURE(WatchFreeCoins());
  }
  StartGame();
  Drain();
  ASSERT_NO_FATAL_FAILURE(EndGame());
  Strings ends;
  for (const auto& e : TakeEvents())
    if (e.rfind("endview:", 0) == 0) ends.push_back(e);
  EXPECT_EQ(ends, std::string(c.event).empty() ? Strings{} : Strings{c.event});

  const bool shown = WaitUntil([](const json& s) { return s["ad"] == "interstitial"; }, 2);
  EXPECT_EQ(shown, c.overlay);
  if (shown) {
    Press("AdClose");
    Cmd("frames 2");
    EXPECT_NE(AdShowing(), "interstitial");
    EXPECT_EQ(Status(), "END");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Services, ServicesInterstitial,
    ::testing::Values(
        EndAdCase{"AdsOn", "on", 0, Before::Nothing, "endview:showinterstitialad:0", true},
        EndAdCase{"NoFillStillAsks", "off", 0, Before::Nothing, "endview:showinterstitialad:0", false},
        EndAdCase{"RemovedAtLaunch", "on", 1, Before::Nothing, "endview:removeda:0", false},
        EndAdCase{"RemovedDuringTheRun", "on", 0, Before::BuyRemoveAds, "endview:removeda:0", false},
        EndAdCase{"AfterAFreeCoinsVideo", "on", 0, Before::WatchFreeCoins, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

using ServicesInterstitialFlow = ServicesInterstitial;

// A video requested before the game spares only that game's end.
TEST_F(ServicesInterstitialFlow, TheNextGameEndAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  ASSERT_NO_FATAL_FAILURE(WatchFreeCoins());
  StartGame();
  ASSERT_NO_FATAL_FAILURE(EndGame());
  EXPECT_FALSE(AnyStartsWith(TakeEvents(), "endview:"));
  if (Screen("gainCoinsView")) Press("UIOverViewCloseBonusDialogAction");
  Press("UIOverViewReplayAction");
  Settle();
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  Drain();
  ASSERT_NO_FATAL_FAILURE(EndGame());
  const Strings events = TakeEvents();
  EXPECT_TRUE(Has(events, "endview:showinterstitialad:0")) << Joined(events);
  EXPECT_TRUE(WaitUntil([](const json& s) { return s["ad"] == "interstitial"; }, 2));
}

// ---------------------------------------------------------------- exit prompt

struct ExitCase {
  const char* name;
  bool inGame;
  const char* ads;
  int removeAd;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ServicesExitPrompt : public ConsoleFixture, public ::testing::WithParamInterface<ExitCase> {};

// The back key shows the prompt whatever the fill and the remove-ads switch;
// keeping on leaves everything where it was, quitting asks the engine to quit.
TEST_P(ServicesExitPrompt, BackKeyAsksBeforeQuitting) {
  const ExitCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = c.ads, .settings = {{"remove_ad", c.removeAd}}}));
  if (c.inGame) StartGame();
  const json before = State();

  Cmd("key back");
  Cmd("frames 1");
  EXPECT_EQ(AdShowing(), "exit");
  EXPECT_FALSE(Engine().quitRequested()) << "the prompt asks first";
  Press("AdOther");
  Cmd("frames 2");
  const json after = State();
  EXPECT_NE(after["ad"], "exit");
  EXPECT_EQ(after["status"], before["status"]);
  EXPECT_EQ(after["screens"], before["screens"]);
  EXPECT_EQ(after["board"], before["board"]);
  EXPECT_EQ(after["piece"], before["piece"]);
  EXPECT_FALSE(Engine().quitRequested());
  if (c.inGame) {
    // The game goes on: a drop still lands.
    ASSERT_NO_FATAL_FAILURE(MergeOnce());
  }

  Cmd("key back");
  Cmd("frames 1");
  ASSERT_EQ(AdShowing(), "exit");
  Press("AdClose");
  Cmd("frames 2");
  EXPECT_TRUE(Engine().quitRequested());
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesExitPrompt,
                         ::testing::Values(ExitCase{"Home", false, "on", 0}, ExitCase{"InGame", true, "on", 0},
                                           ExitCase{"InGameNoFillAdsRemoved", true, "off", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an exit prompt (not yet made, or its placement not set) the back
// key quits at once.
using ServicesNoExitPrompt = ConsoleFixture;

TEST_F(ServicesNoExitPrompt, TheBackKeyQuitsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  AdsManager* ads = AdsManager::Instance();
  ASSERT_NE(ads, nullptr);
  ads->exitAdInit = false;
  Cmd("key back");
  Cmd("frames 1");
  EXPECT_TRUE(Engine().quitRequested());
  EXPECT_NE(AdShowing(), "exit");
}

// ---------------------------------------------------------------- the manager's log

// The manager's own lines as they come, less the availability poll that the
// video buttons make every frame.
Strings ManagerLines(tessoro::platform::testing::LogCapture& logs) {
  Strings out;
  for (const auto& t : logs.Texts())
    if (t.rfind("AdsManager", 0) == 0 && t.find("RewardedVideoAdEnable") == std::string::npos) out.push_back(t);
  logs.Clear();
  return out;
}

using ServicesAdLog = ConsoleFixture;

TEST_F(ServicesAdLog, EachKindOfAdLogsItsLinesInOrder) {
  tessoro::platform::testing::LogCapture logs;
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  Advance(1);
  EXPECT_EQ(ManagerLines(logs), (Strings{"AdsManager==============Start", "AdsManager==============InitInterstitialAd",
                                          "AdsManager==============InitExitAd",
                                          "AdsManager==============InitRewardedVideo playable : False",
                                          "AdsManager==============ExitAdReceived",
                                          "AdsManager==============RewardedAdPlayable"}));

  Cmd("notification view");
  EXPECT_EQ(ManagerLines(logs),
            Strings{"AdsManager==============isSuccessfulView : True, isCallToActionClicked : True"});

  Cmd("key back");
  Cmd("frames 1");
  Press("AdOther");
  Cmd("frames 2");
  EXPECT_EQ(ManagerLines(logs), (Strings{"AdsManager==============ShowExitAd", "AdsManager==============ExitAdPresent",
                                          "AdsManager==============ExitAdCanceled",
                                          "AdsManager==============ExitAdDismissed"}));

  StartGame();
  ASSERT_NO_FATAL_FAILURE(EndGame());
  Advance(1);
  ASSERT_EQ(AdShowing(), "interstitial");
  Press("AdClose");
  Cmd("frames 2");
  EXPECT_EQ(ManagerLines(logs), (Strings{"AdsManager==============ShowInterstitialAd",
                                          "AdsManager==============InterstitialAdReceive",
                                          "AdsManager==============InterstitialAdPresent",
                                          "AdsManager==============InterstitialAdDismissed"}));

  Press("UIOverViewShopAction");
  Press("GetFreeCoins");
  ASSERT_NO_FATAL_FAILURE(WatchVideo());
  Advance(1.5);  // the next video is cached
  EXPECT_EQ(ManagerLines(logs),
            (Strings{"AdsManager==============ShowRewardedAd", "AdsManager==============RewardedAdStart",
                     "AdsManager==============RewardedAdisSuccessfulView : True, isCallToActionClicked : False",
                     "AdsManager==============RewardedAdPlayable"}));
}

// Without fill the SDK's errors are logged with their codes; nothing else reacts.
TEST_F(ServicesAdLog, ErrorsAreLoggedWithTheirCodes) {
  tessoro::platform::testing::LogCapture logs;
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "off"}));
  Advance(1);
  const Strings lines = ManagerLines(logs);
  EXPECT_TRUE(Has(lines, "AdsManager==============InterstitialAdError : 3")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "AdsManager==============RewardedAderrorCode : 3")) << Joined(lines);
  EXPECT_FALSE(State()["rewardReady"].get<bool>());
}

}  // namespace
}  // namespace tessoro_test
