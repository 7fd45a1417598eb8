// The two spare ad wrappers that no screen calls, driven from the console:
// the AdMob banner and interstitial, and the video network, whose rewarded
// video doubles the pending gain and ends the game whatever its result.
#include "console_fixture.h"

namespace tessoro_test {
namespace {

using tessoro::platform::log::Level;
using tessoro::platform::testing::LogCapture;

// Drives two ad wrappers by console commands and checks what they show, what they log and what
// they do to the game. Each wrapper is first told to load, then time is advanced so that the ad
// can arrive, and only then is it asked to show. The AdMob tests expect the game's status to stay
// as it was, while the video network's rewarded video must end the game and pay out the pending
// gain. BannerLines reduces the captured log to the banner's two lines, in order, so that
// unrelated lines do not disturb the comparison.
Strings BannerLines(LogCapture& logs) {
  Strings out;
  for (const auto& t : logs.Texts())
    if (t == "ShowBanner" || t == "HideBanner") out.push_back(t);
  return out;
}

using ServicesAdmob = ConsoleFixture;

TEST_F(ServicesAdmob, TheBannerShowsOnceLoadedAndTheInterstitialOncePerLoad) {
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  LogCapture logs;
  Cmd("admob load");
  EXPECT_FALSE(State()["banner"].get<bool>()) << "the banner shows once it has arrived";
  Advance(1);
  json s = State();
  EXPECT_TRUE(s["banner"].get<bool>());
  EXPECT_TRUE(s["admobInterstitialLoaded"].get<bool>());
  EXPECT_EQ(s["ad"], "none") << "a banner is not a screen of its own";

  Cmd("admob banner hide");
  EXPECT_FALSE(State()["banner"].get<bool>());
  Cmd("admob banner show");
  EXPECT_TRUE(State()["banner"].get<bool>());
  // Only the two explicit commands leave a line; the banner's first appearance, on loading, adds
  // no ShowBanner.
  EXPECT_EQ(BannerLines(logs), (Strings{"HideBanner", "ShowBanner"}));

  Cmd("admob gameover");
  ASSERT_EQ(AdShowing(), "interstitial");
  Press("AdClose");
  Cmd("frames 2");
  EXPECT_EQ(AdShowing(), "none");
  // The first showing used up the loaded interstitial and nothing has loaded another, so this
  // request must come to nothing.
  Cmd("admob gameover");
  EXPECT_EQ(AdShowing(), "none") << "one showing per load";
  EXPECT_EQ(Status(), "BEGIN") << "the wrapper leaves the game alone";
}

// Two separate reasons for showing nothing: ads bought away although there is fill, or no fill
// although ads are allowed. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct AdmobOffCase {
  const char* name;
  const char* ads;
  int removeAd;
};
void PrintTo(const AdmobOffCase& c, std::ostream* os) { *os << c.name; }

class ServicesAdmobOff : public ConsoleFixture, public ::testing::WithParamInterface<AdmobOffCase> {};

TEST_P(ServicesAdmobOff, NothingShows) {
  const AdmobOffCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = c.ads, .settings = {{"remove_ad", c.removeAd}}}));
  Cmd("admob load");
  Advance(1);
  // Asks outright for both ads, so the test covers a refused request as well as a load that brings
  // nothing.
  Cmd("admob banner show");
  Cmd("admob gameover");
  const json s = State();
  EXPECT_FALSE(s["banner"].get<bool>());
  EXPECT_FALSE(s["admobInterstitialLoaded"].get<bool>());
  EXPECT_EQ(s["ad"], "none");
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesAdmobOff,
                         ::testing::Values(AdmobOffCase{"AdsRemoved", "on", 1}, AdmobOffCase{"NoFill", "off", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- video network

enum class Outcome { Watch, Skip, Fail, NotLoaded };

// One way for the rewarded video to turn out, with the log line and payout it must lead to.
struct VideoNetCase {
  const char* name;
  Outcome outcome;
  Level level;
  const char* line;
  int factor;  // of the game-over gain paid at the end
};
void PrintTo(const VideoNetCase& c, std::ostream* os) { *os << c.name; }

class ServicesVideoNetwork : public ConsoleFixture, public ::testing::WithParamInterface<VideoNetCase> {};

// Played at the game-over offer, where a pending gain is waiting.
TEST_P(ServicesVideoNetwork, TheRewardedResultEndsTheGame) {
  const VideoNetCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on"}));
  StartGame();
  ASSERT_NO_FATAL_FAILURE(WaitRewardReady());
  ASSERT_NO_FATAL_FAILURE(FillBoard());
  ASSERT_TRUE(Screen("gainCoinsView"));
  // Read before the video, because the end of the game pays the gain out.
  const int gain = State()["gainCoins"].get<int>();
  const int before = Coins();
  LogCapture logs;
  // Without a load the request below fails at once, yet it must still end the game and pay the
  // plain gain.
  if (c.outcome != Outcome::NotLoaded) {
    Cmd("videonet load");
    EXPECT_FALSE(State()["videoNetworkReady"].get<bool>()) << "the network takes a moment";
    Advance(1);
    EXPECT_TRUE(State()["videoNetworkReady"].get<bool>());
  }
  Cmd("videonet reward");
  if (c.outcome != Outcome::NotLoaded) {
    ASSERT_EQ(AdShowing(), "rewarded");
    EXPECT_EQ(Label("Panel", "Title"), "Rewarded video");
    EXPECT_EQ(Status(), "GAMING") << "nothing happens before the result";
  }
  switch (c.outcome) {
    case Outcome::Watch: ASSERT_NO_FATAL_FAILURE(WatchVideo()); break;
    case Outcome::Skip: ASSERT_NO_FATAL_FAILURE(SkipVideo()); break;
    case Outcome::Fail: Cmd("video fail"); break;
    case Outcome::NotLoaded: break;
  }
  Cmd("frames 2");
  EXPECT_EQ(Status(), "END");
  // With a gain of 30, a watched video must add 60 coins and the other three outcomes 30.
  EXPECT_EQ(Coins() - before, c.factor * gain);
  bool logged = false;
  // Text and level must match on the same line; the right words at another level do not count.
  for (const auto& l : logs.Lines()) logged = logged || (l.text == c.line && l.level == c.level);
  EXPECT_TRUE(logged) << "expected the line \"" << c.line << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Services, ServicesVideoNetwork,
    ::testing::Values(
        VideoNetCase{"Watched", Outcome::Watch, Level::Debug, "Video completed - Offer a reward to the player", 2},
        VideoNetCase{"Skipped", Outcome::Skip, Level::Warn, "Video was skipped - Do NOT reward the player", 1},
        VideoNetCase{"Failed", Outcome::Fail, Level::Error, "Video failed to show", 1},
        VideoNetCase{"NotLoaded", Outcome::NotLoaded, Level::Error, "Video failed to show", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The same video with ads allowed and with ads removed; only the first may appear.
struct PlainVideoCase {
  const char* name;
  int removeAd;
  bool shows;
};
void PrintTo(const PlainVideoCase& c, std::ostream* os) { *os << c.name; }

class ServicesVideoNetworkPlain : public ConsoleFixture, public ::testing::WithParamInterface<PlainVideoCase> {};

// The default placement is a plain video: no reward, and the game goes on.
TEST_P(ServicesVideoNetworkPlain, ShowsUnlessAdsAreRemoved) {
  const PlainVideoCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.ads = "on", .settings = {{"remove_ad", c.removeAd}}}));
  StartGame();
  Cmd("videonet load");
  Advance(1);
  Cmd("videonet show");
  // The plain video also reports itself as "rewarded", so the panel's title is what tells the two
  // placements apart.
  ASSERT_EQ(AdShowing(), c.shows ? "rewarded" : "none");
  if (c.shows) {
    EXPECT_EQ(Label("Panel", "Title"), "Video ad");
    ASSERT_NO_FATAL_FAILURE(WatchVideo());
  }
  EXPECT_EQ(AdShowing(), "none");
  // Unlike the rewarded placement, this one must leave the running game alone, whether or not it
  // was shown.
  EXPECT_EQ(Status(), "GAMING");
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesVideoNetworkPlain,
                         ::testing::Values(PlainVideoCase{"Shown", 0, true}, PlainVideoCase{"AdsRemoved", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessoro_test
