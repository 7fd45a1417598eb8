// What the player earned or bought survives every way the program can end:
// a kill between a payment and its grant, the catchable quit signals, a
// fatal signal and an uncaught exception right after a change of coins.
// The real program runs as a child whose console replies are read line by
// line, so each ending lands at a known moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "../platform/service_test_support.h"
#include "console_child.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using tessoro::platform::testing::ReadFile;
using tessoro::platform::testing::ScratchDir;
using tessoro_test::Game;

const std::string kLargePack = "com.plimsoft.tessoro.coins_l_pack";
const std::string kRemoveAd = "com.plimsoft.tessoro.removead";

json Settings(const fs::path& data) { return json::parse(ReadFile(data / "settings.json"), nullptr, false); }

// Runs each command, expecting success.
void RunAll(Game& g, const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    const json r = g.Cmd(l);
    ASSERT_TRUE(r.is_object() && r.value("ok", false)) << l << " -> " << r.dump();
  }
}

// ---------------------------------------------------------------- a kill between payment and grant

TEST(SavedProgress, APurchaseKilledBetweenPaymentAndGrantIsGrantedOnceAtTheNextStart) {
  ScratchDir dir;
  {
    Game g(dir.path());
    ASSERT_TRUE(g.running());
    // The store initialises, the player pays; the grant is still on its way.
    ASSERT_NO_FATAL_FAILURE(RunAll(g, {"advance 1", "iap buy " + kLargePack, "iap answer buy"}));
    const int status = g.Signal(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  EXPECT_EQ(Settings(dir.path()).value("coins", -1), 1000) << "killed before the grant";
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch + 1) + " after the kill");
    Game g(dir.path());
    ASSERT_TRUE(g.running());
    ASSERT_NO_FATAL_FAILURE(RunAll(g, {"advance 1.5"}));
    EXPECT_EQ(g.Cmd("state").value("coins", -1), 9000) << "delivered again and granted once";
    // Gone at once, with nothing pending on disk.
    const int status = g.Signal(SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Settings(dir.path()).value("coins", -1), 9000);
    const json pending = json::parse(ReadFile(dir / "purchases_pending.json"), nullptr, false);
    EXPECT_EQ(pending.value("unfinished", json::array()), json::array()) << pending.dump();
  }
}

// Kills at moments nobody chose, while the player buys pack after pack: each
// payment the store took (its transaction count, on disk before any grant)
// ends up granted exactly once, whatever step the kill cut short.
TEST(SavedProgress, EveryPaidPurchaseIsGrantedExactlyOnceAcrossRandomKills) {
  ScratchDir dir;
  std::string script = "advance 1\n";
  for (int i = 0; i < 400; ++i) script += "iap buy " + kLargePack + "\niap answer buy\nadvance 0.35\n";
  tessoro::platform::testing::WriteFile(dir / "buy.txt", script);
  // Kills spread over start-up and the first forty purchases, each a few
  // milliseconds after a reply of the generator's choosing: before a
  // payment, between it and its grant, or after.
  std::mt19937 rng(8000u);
  int beforeAnyReply = 0;
  tessoro_test::KilledRuns runs({TESSORO_BINARY, "--headless", "--data-dir", (dir / "data").string(), "--seed", "1"},
                                dir / "buy.txt");
  long long paid = 0;
  for (const tessoro_test::KillMoment& at : tessoro_test::SpreadKills(rng, 12, 2, 1 + 3 * 40, 4000)) {
    SCOPED_TRACE(tessoro_test::Describe(at));
    const tessoro_test::KillOutcome killed = runs.Run(at);
    ASSERT_TRUE(killed.landed) << "the program had ended before the kill, after " << killed.replies << " replies";
    EXPECT_GE(killed.replies, at.afterReply) << "the program went quiet before the reply the kill waited for";
    beforeAnyReply += killed.replies == 0 ? 1 : 0;
    // A quiet launch takes whatever was left unfinished.
    Game g(dir / "data");
    ASSERT_TRUE(g.running());
    ASSERT_NO_FATAL_FAILURE(RunAll(g, {"advance 2"}));
    // No file yet: the kill came before the first payment.
    const json pending = json::parse(ReadFile(dir / "data" / "purchases_pending.json"), nullptr, false);
    long long nowPaid = 0;
    if (!pending.is_discarded()) {
      EXPECT_EQ(pending["unfinished"], json::array()) << pending.dump();
      nowPaid = pending["nextTransaction"].get<long long>() - 1;
    }
    EXPECT_GE(nowPaid, paid);
    paid = nowPaid;
    EXPECT_EQ(g.Cmd("state").value("coins", -1LL), 1000 + 8000 * paid);
    g.Last("quit");
    EXPECT_EQ(Settings(dir / "data").value("coins", -1LL), 1000 + 8000 * paid);
  }
  EXPECT_GT(paid, 3) << "the kills came before most purchases; the test saw too little";
  RecordProperty("killed_before_any_reply", beforeAnyReply);
}

// ---------------------------------------------------------------- the quit signals

struct QuitCase {
  const char* name;
  int sig;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class SavedProgressOnSignal : public ::testing::TestWithParam<QuitCase> {};

// A value set through the console is the one change that is not saved at
// once, so it shows whether the way out commits the store.
TEST_P(SavedProgressOnSignal, TheProgramQuitsCleanlyAndCommitsTheStore) {
  ScratchDir dir;
  Game g(dir.path());
  ASSERT_TRUE(g.running());
  ASSERT_NO_FATAL_FAILURE(RunAll(g, {"set coins 4321"}));
  const int status = g.Signal(GetParam().sig);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the quit path";
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().sig);
  EXPECT_EQ(Settings(dir.path()).value("coins", -1), 4321);
}

INSTANTIATE_TEST_SUITE_P(Quit, SavedProgressOnSignal,
                         ::testing::Values(QuitCase{"SIGHUP", SIGHUP}, QuitCase{"SIGQUIT", SIGQUIT},
                                           QuitCase{"SIGTERM", SIGTERM}, QuitCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window takes the same way out: a hang-up (the terminal closed, the
// session ended) quits it cleanly, with the store committed.
TEST(SavedProgress, TheWindowQuitsCleanlyOnAHangUp) {
  if (::access("/usr/bin/xvfb-run", X_OK) != 0 || ::access("/usr/bin/Xvfb", X_OK) != 0)
    GTEST_SKIP() << "needs xvfb-run and Xvfb";
  ScratchDir dir;
  const fs::path pidFile = dir / "game.pid";
  // The game writes its own ID so that the signal goes to it, not to xvfb-run.
  Game g({"/usr/bin/xvfb-run", "-a", "/bin/sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pidFile.string(),
          TESSORO_BINARY, "--console", "--data-dir", (dir / "data").string(), "--seed", "1"});
  ASSERT_TRUE(g.running());
  // The window loads its game scene first; until then commands are refused.
  bool up = false;
  for (int i = 0; i < 200 && !up; ++i) {
    up = g.Cmd("state").value("ok", false);
    if (!up) ::usleep(50'000);
  }
  ASSERT_TRUE(up) << "the game scene never came up in the window";
  ASSERT_NO_FATAL_FAILURE(RunAll(g, {"set coins 4321"}));
  const pid_t game = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
  ASSERT_GT(game, 0);
  g.Signal(SIGHUP, game);
  EXPECT_EQ(Settings(dir / "data").value("coins", -1), 4321);
}

// ---------------------------------------------------------------- a crash right after a change

struct CrashCase {
  const char* name;
  std::vector<std::string> steps;  // each answers ok
  const char* crash;
  json expected;  // stored values after the crash
};
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class SavedProgressOnCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(SavedProgressOnCrash, WhatWasEarnedOrBoughtIsOnDiskBeforeTheGameGoesOn) {
  const CrashCase& c = GetParam();
  ScratchDir dir;
  Game g(dir.path());
  ASSERT_TRUE(g.running());
  ASSERT_NO_FATAL_FAILURE(RunAll(g, c.steps));
  const int status = g.Last(std::string("crash ") + c.crash);
  ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program must die";
  const json stored = Settings(dir.path());
  for (auto& [key, value] : c.expected.items()) EXPECT_EQ(stored.value(key, json()), value) << key;
}

const std::vector<std::string> kStartGame = {"press UIBeginViewStartGameAction 0", "settle"};

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Crash, SavedProgressOnCrash,
    ::testing::Values(
        // The issue's own reproduction: a coin pack and the ad removal, then a fault.
        CrashCase{"PurchasesThenSegv",
                  {"advance 1", "iap buy " + kLargePack, "iap answer buy", "advance 0.5", "iap buy " + kRemoveAd,
                   "iap answer buy", "advance 0.5"},
                  "segv",
                  {{"coins", 9000}, {"remove_ad", 1}}},
        CrashCase{"DeleteThenSegv", Then(kStartGame, {"press UIGamingViewDeleteAction", "advance 1.2"}), "segv",
                  {{"coins", 750}}},
        CrashCase{"DeleteThenAbort", Then(kStartGame, {"press UIGamingViewDeleteAction", "advance 1.2"}), "abort",
                  {{"coins", 750}}},
        CrashCase{"DeleteThenUncaughtException",
                  Then(kStartGame, {"press UIGamingViewDeleteAction", "advance 1.2"}), "exception",
                  {{"coins", 750}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
