// What the game reports outward: Normal-mode records to the leaderboard
// stand-in, and the analytics log in the data folder.
#include <gmock/gmock.h>

#include "console_fixture.h"
#include "game/game_mng.h"
#include "platform/app/application.h"
#include "services/service_settings.h"

namespace tessoro_test {
namespace {

class RecordsFixture : public ConsoleFixture {
 protected:
  // Plays a game of `merges` merges in `mode` from the home or end screen,
  // ends it, and waits for a post to arrive. Returns the final score.
  int PlayGame(int mode, int merges) {
    if (Status() == "END") Press("UIOverViewHomeAction");
    StartGame(mode);
    for (int i = 0; i < merges; ++i) MergeOnce();
    const int score = State()["score"].get<int>();
    EndGame();
    Advance(1);
    return score;
  }
  // Ends the game in play and buys the 3400-coin pack from the end screen's
  // shop, leaving the shop open.
  void EndGameAndBuyTheMiddlePack() {
    ASSERT_NO_FATAL_FAILURE(EndGame());
    Press("UIOverViewShopAction");
    Advance(1);
    Press("BuyCoinsSuitTwo");
    Press("PurchaseBuy");
    Advance(0.5);
    Press("PurchaseDone");
  }
  std::vector<long long> Board() {
    std::vector<long long> out;
    const json s = State();
    for (auto& v : s["leaderboard"]) out.push_back(v.get<long long>());
    return out;
  }
};

// ---------------------------------------------------------------- leaderboard

using ServicesLeaderboard = RecordsFixture;

// A second run in the same process starts signed out: the sign-in, like
// the placements and the store's handles, belongs to the run that made it.
TEST_F(ServicesLeaderboard, ANewRunSignsInAfresh) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("signedIn", false); }, 2)) << "sign-in at start-up";
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_FALSE(State()["signedIn"].get<bool>()) << "nothing is left of the first run's sign-in";
  Cmd("signin fail");
  Advance(2);
  EXPECT_FALSE(State()["signedIn"].get<bool>()) << "this run's own sign-in failed";
  Cmd("signin ok");
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_TRUE(WaitUntil([](const json& s) { return s.value("signedIn", false); }, 2));
}

// Only a Normal score above the stored record is posted, once per game.
TEST_F(ServicesLeaderboard, NewNormalRecordsArePostedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("signedIn", false); }, 2)) << "sign-in at start-up";
  const int merges[] = {2, 2, 1, 3};
  std::vector<long long> expected;
  int record = 0;
  for (int m : merges) {
    SCOPED_TRACE("a game of " + std::to_string(m) + " merges");
    const int score = PlayGame(0, m);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(score, 0);
    if (score > record) {
      record = score;
      expected.insert(expected.begin(), score);  // best first
    }
    EXPECT_EQ(Board(), expected);
    EXPECT_EQ(Stored("normal_hiscore"), record);
  }
  ASSERT_EQ(expected.size(), 2u) << "the plan posts the first and the last game only";
}

class ServicesLeaderboardModes : public RecordsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ServicesLeaderboardModes, OtherModesKeepTheirRecordLocally) {
  const int mode = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  const int score = PlayGame(mode, 2);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GT(score, 0);
  EXPECT_EQ(Stored(mode == 1 ? "invisible_hiscore" : "time_hiscore"), score);
  EXPECT_EQ(Stored("normal_hiscore"), 0);
  EXPECT_TRUE(Board().empty());
  EXPECT_TRUE(State()["signedIn"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesLeaderboardModes, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Invisible" : "Time"; });

struct OfflineCase {
  const char* name;
  bool signInFirst;  // go offline only once signed in
};
void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.name; }

class ServicesLeaderboardOffline : public RecordsFixture, public ::testing::WithParamInterface<OfflineCase> {};

// An offline board loses the post; the local record is kept all the same.
TEST_P(ServicesLeaderboardOffline, RecordIsKeptButNotPosted) {
  const OfflineCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start());
  if (c.signInFirst) {
    ASSERT_TRUE(WaitUntil([](const json& s) { return s.value("signedIn", false); }, 2));
  }
  Cmd("signin fail");
  Advance(1);
  EXPECT_EQ(State()["signedIn"].get<bool>(), c.signInFirst);
  const int score = PlayGame(0, 2);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Stored("normal_hiscore"), score);
  EXPECT_TRUE(Board().empty());
  EXPECT_EQ(State()["signedIn"].get<bool>(), c.signInFirst);
  Stop();
  const std::string log = LogText();
  EXPECT_EQ(log.find("Reported score successfully"), std::string::npos);
  // A report is tried only when signed in; a failed re-sign-in drops it quietly.
  EXPECT_EQ(log.find("Failed to report score") != std::string::npos, c.signInFirst);
}

INSTANTIATE_TEST_SUITE_P(Services, ServicesLeaderboardOffline,
                         ::testing::Values(OfflineCase{"BeforeSignIn", false}, OfflineCase{"AfterSignIn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- analytics

class ServicesAnalytics : public RecordsFixture {
 protected:
  ServicesAnalytics() { filesOnDisk_ = true; }  // the log is read from the disk
};

// The log holds every design event the console reported, in order and with
// the exact texts, and the purchase as a business event with its fields.
TEST_F(ServicesAnalytics, LogHoldsTheEventsInOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame(0);
  ASSERT_NO_FATAL_FAILURE(ReachMerged(10));
  Advance(0.5);
  Press("BonusBtnAction");
  Press("BonusGetAction");
  ASSERT_NO_FATAL_FAILURE(EndGameAndBuyTheMiddlePack());
  Press("UIShopViewCloseAction");
  Press("UIOverViewReplayAction");
  Settle();
  const Strings seen = TakeEvents();
  const Strings business = TakeBusiness();
  const std::string gameKey = services::ServiceSettings::Of(Engine()).analyticsGameKey;
  Stop();

  const Strings expected = {"beginview:mode:normal",
                            "gamingview:bonusbtnaction",
                            "gamingview:bonusview:showinterstitialad:0",
                            "endview:showinterstitialad:0",
                            "endview:openshopaction",
                            "BuyCoinsSuitTwo3400",
                            "endview:replayaction"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(business, Strings{"USD:199:Consumable:com.plimsoft.tessoro.coins_m_pack:3400coins"});

  Strings design;
  std::vector<json> sales;
  for (const json& line : ReadJsonLines(Data("analytics.jsonl"))) {
    ASSERT_TRUE(line.is_object()) << line.dump();
    EXPECT_TRUE(line.contains("t") && line["t"].is_number_integer()) << line.dump();
    EXPECT_EQ(line.value("game", ""), gameKey) << line.dump();
    if (line.value("kind", "") == "design") design.push_back(line.value("id", "?"));
    else if (line.value("kind", "") == "business") sales.push_back(line);
    else ADD_FAILURE() << "an event of no known kind: " << line.dump();
  }
  EXPECT_EQ(design, expected);
  ASSERT_EQ(sales.size(), 1u);
  const json& sale = sales[0];
  EXPECT_EQ(sale.value("currency", ""), "USD");
  EXPECT_TRUE(sale["amount"].is_number_integer());
  EXPECT_EQ(sale.value("amount", -1), 199);
  EXPECT_EQ(sale.value("itemType", ""), "Consumable");
  EXPECT_EQ(sale.value("itemId", ""), "com.plimsoft.tessoro.coins_m_pack");
  EXPECT_EQ(sale.value("cartType", ""), "3400coins");
}

// F3 shows the latest events newest first, sales marked "$ ", without taking
// the taps meant for the board beneath it; pressed again it hides.
TEST_F(ServicesAnalytics, EventsLogShowsTheLatestEventsOverAPlayableGame) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_FALSE(State()["eventsLog"]["shown"].get<bool>());
  Cmd("key events");
  json log = State()["eventsLog"];
  EXPECT_TRUE(log["shown"].get<bool>());
  EXPECT_TRUE(log["rows"].empty()) << log.dump();

  StartGame(0);
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DropOn(0, 2));  // the top row lies under the log
  Settle();
  EXPECT_EQ(State()["board"][GameMng::CoordinateToCubeListIndex(0, 2)].get<int>(), 1)
      << "the log took the drop meant for the board";

  ASSERT_NO_FATAL_FAILURE(EndGameAndBuyTheMiddlePack());
  Cmd("frames 1");
  log = State()["eventsLog"];
  ASSERT_GE(log["rows"].size(), 3u) << log.dump();
  const auto row = [&](std::size_t i) { return log["rows"][i].get<std::string>(); };
  // The sale goes out after the design event that names the pack.
  EXPECT_THAT(row(1), ::testing::MatchesRegex("[0-9][0-9]:[0-9][0-9]  BuyCoinsSuitTwo3400"));
  EXPECT_THAT(row(0), ::testing::MatchesRegex(
                          "[0-9][0-9]:[0-9][0-9]  \\$ com.plimsoft.tessoro.coins_m_pack 199 USD 3400coins"));
  EXPECT_THAT(row(log["rows"].size() - 1), ::testing::EndsWith("  beginview:mode:normal"));

  Cmd("key events");
  log = State()["eventsLog"];
  EXPECT_FALSE(log["shown"].get<bool>());
  EXPECT_TRUE(log["rows"].empty());
}

}  // namespace
}  // namespace tessoro_test
