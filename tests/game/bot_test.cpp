// The console's bot player: whole games in each mode with its invariants and
// coin ledger, the same run from the same seed, and a broken promise caught
// and named.
#include <fmt/format.h>

#include <string>
#include <tuple>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

// The game saves at every coin change: on a RAM disk the fsyncs cost nothing.
class BotPlayer : public ConsoleFixture {
 public:
  BotPlayer() {
    filesOnDisk_ = true;  // the bot checks the saved settings, and its journal, on disk
    if (fs::is_directory("/dev/shm")) {
      setenv("TMPDIR", "/dev/shm", 1);
      dir_ = std::make_unique<ScratchDir>();
    }
  }
};

class BotGames : public BotPlayer, public ::testing::WithParamInterface<std::tuple<const char*, int>> {};

// Each mode and seed is its own test, so that the suite runs them side by
// side: three hundred games in all, and three dozen in the sanitizer build,
// whose debug frames are twenty times slower (`make soak` plays thousands
// under the sanitizers).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kGames = 2;
#else
constexpr int kGames = 17;
#endif

TEST_P(BotGames, PlaysWholeGamesAndTheLedgerHolds) {
  const auto [mode, seed] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start({.seed = static_cast<std::uint64_t>(seed)}));
  const json r = Raw(fmt::format("bot {} {} {}", kGames, mode, seed));
  ASSERT_TRUE(r.value("ok", false)) << r.dump();
  EXPECT_EQ(r["games"], kGames);
  EXPECT_GT(r["actions"].get<int>(), kGames * 10);
  EXPECT_GT(r["payments"].get<int>(), 0);
  EXPECT_GT(r["charges"].get<int>(), 0);
  EXPECT_GT(r["purchases"].get<int>(), 0);
  // What the bot left in memory is what the next launch finds.
  const int coins = Coins(), removed = Stored("remove_ad"), doubled = Stored("double_coins");
  ASSERT_NO_FATAL_FAILURE(Start({.seed = 1}));
  EXPECT_EQ(Coins(), coins);
  EXPECT_EQ(Stored("remove_ad"), removed);
  EXPECT_EQ(Stored("double_coins"), doubled);
}

INSTANTIATE_TEST_SUITE_P(Modes, BotGames,
                         ::testing::Combine(::testing::Values("Normal", "Invisible", "Time"), ::testing::Values(3, 8, 13, 21, 34, 55)),
                         [](const auto& info) {
                           return fmt::format("{}_seed{}", std::get<0>(info.param), std::get<1>(info.param));
                         });

json WithoutTime(json r) {
  r.erase("seconds");
  return r;
}

TEST_F(BotPlayer, TheSameSeedPlaysTheSameGames) {
  ASSERT_NO_FATAL_FAILURE(Start({.seed = 5, .freshData = true}));
  const json first = Raw("bot 1 any 42");
  ASSERT_TRUE(first.value("ok", false)) << first.dump();
  ASSERT_NO_FATAL_FAILURE(Start({.seed = 5, .freshData = true}));
  const json second = Raw("bot 1 any 42");
  EXPECT_EQ(WithoutTime(first), WithoutTime(second));
  ASSERT_NO_FATAL_FAILURE(Start({.seed = 5, .freshData = true}));
  EXPECT_NE(WithoutTime(Raw("bot 1 any 43")), WithoutTime(first));
}

// A balance on disk that is not the one in memory is a lost payment: the bot
// stops at once and names the check, the seed and the game.
TEST_F(BotPlayer, StopsWhenTheDiskDisagreesWithMemory) {
  ASSERT_NO_FATAL_FAILURE(Start());
  WriteFile(SettingsFile(), R"({"coins": 7, "music": 1})");
  const json r = Raw("bot 2 Normal 9");
  ASSERT_FALSE(r.value("ok", true)) << r.dump();
  EXPECT_EQ(r["check"], "disk equals memory");
  EXPECT_EQ(r["seed"], 9);
  EXPECT_EQ(r["game"], 1);
  const std::string error = r["error"].get<std::string>();
  EXPECT_NE(error.find("\"coins\" is 1000 in memory and 7 on disk"), std::string::npos) << error;
  EXPECT_NE(error.find("seed 9"), std::string::npos) << error;
}

// A drop that ends elsewhere than the board's own resolution of the board
// it started from is a failed check, naming what differs. Here the score is
// changed under a resolving drop, before the bot's first look.
TEST_F(BotPlayer, StopsWhenADropDisagreesWithTheBoardRules) {
  ASSERT_NO_FATAL_FAILURE(Start());
  StartGame();
  SetBoard({".....", ".....", ".....", ".....", "11..."});
  SetSingle(1);
  ASSERT_NO_FATAL_FAILURE(DragTo(Locate("piece:1"), Cell(0, -2)));
  ASSERT_EQ(State()["resolving"], true);
  Cmd("set score 500");
  Settle();
  ASSERT_EQ(State()["score"], 503);
  const json r = Raw("bot 1 Normal 9");
  ASSERT_FALSE(r.value("ok", true)) << r.dump();
  EXPECT_EQ(r["check"], "drop resolves as the board rules do");
  const std::string error = r["error"].get<std::string>();
  EXPECT_NE(error.find("score is 503, the rules give 3"), std::string::npos) << error;
  EXPECT_EQ(error.find("the board is"), std::string::npos) << "the board itself agrees: " << error;
}

// A pack bought before the run is in the starting balance, not a pack the
// run must account for (as after a start-up that delivered an unfinished
// purchase again).
TEST_F(BotPlayer, APurchaseBeforeTheRunIsPartOfTheStartingBalance) {
  ASSERT_NO_FATAL_FAILURE(Start({.seed = 4}));
  Cmd("advance 1");
  Cmd("iap buy com.plimsoft.tessoro.coins_l_pack");
  Cmd("iap answer buy");
  Cmd("advance 1");
  ASSERT_EQ(Stored("coins"), 9000);
  const json r = Raw("bot 1 Normal 4");
  EXPECT_TRUE(r.value("ok", false)) << r.dump();
}

TEST_F(BotPlayer, RefusesBadArgumentsWithTheirName) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::pair<const char*, const char*> cases[] = {
      {"bot", "usage: bot GAMES"},
      {"bot 0", "GAMES \"0\""},
      {"bot many", "GAMES \"many\""},
      {"bot 3 Hard", "unknown mode \"Hard\""},
      {"bot 3 any -1", "SEED \"-1\""},
      {"bot 3 any 1 journal 2", "usage: bot GAMES"},
      {"bot 3 any 1 /no/such/folder/journal", "cannot open the journal \"/no/such/folder/journal\""},
  };
  for (const auto& [line, says] : cases) {
    const json r = Raw(line);
    EXPECT_FALSE(r.value("ok", true)) << line;
    EXPECT_NE(r.value("error", "").find(says), std::string::npos) << line << " -> " << r.dump();
  }
}

}  // namespace
}  // namespace tessoro_test
