// Saved data survives a kill at any moment: the game is killed again and
// again while it saves the settings, writes its analytics log, reports new
// high scores to the leaderboard and answers the rating prompt, and every
// file it leaves must still read. Then the bot plays, buys and saves while
// kills and quit signals land at random moments, and what it had committed
// is what the next start finds.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/saturating_int.h"
#include "console_child.h"
#include "services/purchaser.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The design-pixel centre of what `locate` found.
struct Point {
  double x = 0, y = 0;
};
Point Centre(const json& r) {
  return {r.value("x", 0.0) + r.value("w", 0.0) / 2, r.value("y", 0.0) + r.value("h", 0.0) / 2};
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::trunc);
  out << text;
}

void ExpectWholeJsonFile(const fs::path& p) {
  if (!fs::exists(p)) return;  // not yet written
  const std::string text = Slurp(p);
  EXPECT_TRUE(json::accept(text)) << p << " is not whole: " << text;
}

TEST(KillLoop, EveryFileTheGameWritesStillReadsAfterAKill) {
  std::string pattern = (fs::temp_directory_path() / "tessoro-kill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path data = dir / "data";

  // Where a single piece sits and where the last free cell is, asked once.
  json found[3];
  {
    tessoro_test::Game g(dir / "probe");
    ASSERT_TRUE(g.running());
    for (const char* line : {"press UIBeginViewStartGameAction 0", "settle", "set piece single 1", "frames 2"})
      ASSERT_TRUE(g.Cmd(line).value("ok", false)) << line;
    const char* where[] = {"locate piece", "locate cell:2,2", "locate cell:1,2"};
    for (int i = 0; i < 3; ++i) {
      found[i] = g.Cmd(where[i]);
      ASSERT_TRUE(found[i].value("ok", false)) << where[i] << ": " << found[i].dump();
    }
  }
  const Point piece = Centre(found[0]), last = Centre(found[1]), beside = Centre(found[2]);
  // A dragged tile rides 1.8 cells' worth (a cell is 1.075 units) above the
  // finger, so the finger lets go that far below the cell. The press starts
  // a step short of the tile, so the first move lands on it.
  const double lift = 1.8 * std::hypot(last.x - beside.x, last.y - beside.y) / 1.075;
  const Point to{last.x, last.y + lift};
  const int steps = 12;
  const Point from{piece.x - (to.x - piece.x) / steps, piece.y - (to.y - piece.y) / steps};

  // Every round: the rating prompt's answer, a sound toggle (the settings
  // save at once), and a Normal game that ends on a full board with a new
  // high score, logged and reported to the leaderboard.
  std::string board = "set board";
  for (int i = 0; i < 25; ++i) {
    int v = 0;
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y)
        if (tessoro::board::CoordinateToCubeListIndex(x, y) == i && !(x == 2 && y == 2)) v = (x + y) % 2 == 0 ? 2 : 3;
    board += " " + std::to_string(v);
  }
  std::ostringstream script;
  script << "press LaterBtn\n";
  const int perRound = 13;  // replies
  for (int i = 0; i < 300; ++i)
    script << "press UIBeginViewSettingsAction\npress SettingsViewSoundAction\npress CloseSettingsView\n"
           << "press UIBeginViewStartGameAction 0\nsettle\nset score " << 1000 + i << "\n"
           << board << "\nset piece single 1\nframes 2\n"
           << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " " << steps + 1 << "\n"
           << "settle\nadvance 0.5\npress UIOverViewHomeAction\n";
  Write(dir / "script.txt", script.str());

  // Kills spread over start-up and the first two dozen rounds, each a few
  // milliseconds after a reply of the generator's choosing.
  std::mt19937 rng(20261224u);
  int beforeAnyReply = 0;
  tessoro_test::KilledRuns runs({TESSORO_BINARY, "--headless", "--data-dir", data.string(), "--seed", "1"},
                                dir / "script.txt");
  for (const tessoro_test::KillMoment& at : tessoro_test::SpreadKills(rng, 10, 2, 1 + 24 * perRound, 4000)) {
    SCOPED_TRACE(tessoro_test::Describe(at));
    // A first run long ago, so that the rating prompt asks (and is answered) every launch.
    fs::create_directories(data);
    Write(data / "rating_prompt.json", "{\"firstRun\": 0}");
    const tessoro_test::KillOutcome killed = runs.Run(at);
    EXPECT_TRUE(killed.landed) << "the game had ended before the kill, after " << killed.replies << " replies";
    if (at.afterReply > 0) {
      EXPECT_GE(killed.replies, at.afterReply) << "the game went quiet before the reply the kill waited for";
    }
    beforeAnyReply += killed.replies == 0 ? 1 : 0;

    // The settings file is whole: valid JSON with integer values, or not yet written.
    if (fs::exists(data / "settings.json")) {
      const std::string text = Slurp(data / "settings.json");
      json j;
      ASSERT_NO_THROW(j = json::parse(text)) << text;
      ASSERT_TRUE(j.is_object());
      if (j.contains("music")) {
        EXPECT_TRUE(j["music"].is_number_integer());
      }
    }
    for (auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << "no file was ever found broken";
    // Every line of the analytics log is a whole event.
    if (fs::exists(data / "analytics.jsonl")) {
      std::istringstream lines(Slurp(data / "analytics.jsonl"));
      std::string line;
      while (std::getline(lines, line)) EXPECT_TRUE(json::accept(line)) << line;
    }
    ExpectWholeJsonFile(data / "leaderboard.json");
    ExpectWholeJsonFile(data / "rating_prompt.json");
  }
  // The loop did reach what it means to test: scores were reported and the
  // prompt was answered.
  ASSERT_TRUE(fs::exists(data / "leaderboard.json"));
  const json boards = json::parse(Slurp(data / "leaderboard.json"));
  EXPECT_FALSE(boards["boards"].empty()) << boards;
  const json rating = json::parse(Slurp(data / "rating_prompt.json"));
  EXPECT_GT(rating.value("firstRun", 0LL), 0) << "the prompt's answer was never saved";
  RecordProperty("killed_before_any_reply", beforeAnyReply);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// ---------------------------------------------------------------- the bot under kills and quit signals

// What each product grants: coins, or the switch it turns on.
struct Grant {
  int coins;
  const char* key;
};
const std::map<std::string, Grant> kGrants = {
    {"com.plimsoft.tessoro.coins_s_pack", {1800, nullptr}},  {"com.plimsoft.tessoro.coins_m_pack", {3400, nullptr}},
    {"com.plimsoft.tessoro.coins_l_pack", {8000, nullptr}},  {"com.plimsoft.tessoro.removead", {0, "remove_ad"}},
    {"com.plimsoft.tessoro.double_coins", {0, "double_coins"}},
};

// What the player earned or paid for, as the settings file holds it (null
// where absent); null as a whole before the file is first written.
json EarnedOnDisk(const fs::path& settings) {
  if (!fs::exists(settings)) return json();
  const json disk = json::parse(Slurp(settings), nullptr, false);
  json out = json::object();
  for (const char* key : {"coins", "remove_ad", "double_coins", "normal_hiscore", "invisible_hiscore", "time_hiscore",
                          "last_purchase"})
    out[key] = disk.is_object() && disk.contains(key) && disk[key].is_number_integer() ? disk[key] : json(nullptr);
  return out;
}

long long Coins(const json& earned) { return earned.value("coins", json(0)).is_null() ? 0 : earned["coins"].get<long long>(); }

// Why one committed state could follow another within a single action: a
// product granted (its receipt is new), a payment, or a charge at one of
// `prices` (the delete's and the bomb's). Empty when it could; otherwise
// what does not add up. A charge doubles the price of the tool it paid
// for, as a second use of that tool costs double; the other keeps its own.
std::string UnexplainedStep(const json& from, const json& to, std::vector<long long>& prices) {
  const long long d = Coins(to) - Coins(from);
  if (to["last_purchase"] != from["last_purchase"]) {
    for (const auto& [id, g] : kGrants)
      if (d == g.coins) return "";
    return fmt::format("a grant changed the balance by {}: {} -> {}", d, from.dump(), to.dump());
  }
  if (d >= 0) return "";
  for (long long& p : prices)
    if (-d == p) {
      p *= 2;
      return "";
    }
  return fmt::format("{} coins went with no price of that size: {} -> {}", -d, from.dump(), to.dump());
}

// The journal's whole lines (a kill may have cut the last one short).
std::vector<json> JournalLines(const fs::path& file) {
  std::vector<json> out;
  const std::string text = Slurp(file);
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(json::parse(text.substr(at, nl - at)));
  return out;
}

// Three hundred kills in all, a hundred and twenty in the sanitizer build
// (whose start-up is slower); `make soak SOAK_KILLS=N` runs N a shard.
int RoundsPerShard() {
  const char* n = std::getenv("TESSORO_KILL_ROUNDS");
  if (n && std::atoi(n) > 0) return std::atoi(n);
#if defined(__SANITIZE_ADDRESS__)
  return 10;
#else
  return 25;
#endif
}

// How many payments the store has taken (0 before the first).
long long Transactions(const fs::path& data) {
  const json pending = json::parse(Slurp(data / "purchases_pending.json"), nullptr, false);
  return pending.is_object() ? pending.value("nextTransaction", 1LL) - 1 : 0;
}

// The bot's finished actions, counted as its journal grows.
class ActionCount {
 public:
  explicit ActionCount(fs::path file) : file_(std::move(file)) {}
  long long Now() {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return n_;
    in.seekg(static_cast<std::streamoff>(offset_));
    const std::string chunk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t end = chunk.rfind('\n');
    if (end == std::string::npos) return n_;
    for (std::size_t at = 0; (at = chunk.find("{\"ledger\"", at)) != std::string::npos && at < end; ++at) ++n_;
    offset_ += end + 1;
    return n_;
  }

 private:
  fs::path file_;
  std::size_t offset_ = 0;
  long long n_ = 0;
};

class BotKillLoop : public ::testing::TestWithParam<int> {};

// Each round starts the game on the same data, lets the store deliver what
// was left unfinished, sets the bot playing with its journal (every save is
// journaled before it is written) and ends the program at a random moment:
// mostly SIGKILL, sometimes SIGHUP or SIGQUIT, now and then during start-up.
TEST_P(BotKillLoop, EveryFileLoadsAndWhatWasCommittedHoldsAfterEachKill) {
  const int shard = GetParam();
  std::string pattern = ((fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                         "tessoro-botkill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern, data = dir / "data";
  const struct RemovedAtTheEnd {
    fs::path dir;
    ~RemovedAtTheEnd() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removed{dir};
  std::mt19937 rng(7919u * static_cast<unsigned>(shard + 1));
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  json lastDisk, expected;  // what the last round left, and what the next start must find
  int duringPlay = 0, redelivered = 0, purchases = 0;
  const int rounds = RoundsPerShard();
  for (int round = 0; round < rounds; ++round) {
    const int sig = round % 8 == 3 ? SIGHUP : round % 8 == 6 ? SIGQUIT : SIGKILL;
    // A kill a moment after a payment often lands before its grant, which
    // a kill at any moment seldom hits.
    const bool afterPayment = sig == SIGKILL && round % 4 == 1;
    const bool atStartUp = sig == SIGKILL && !afterPayment && between(0, 5) == 0;
    SCOPED_TRACE(fmt::format("shard {} round {}: {}{}", shard, round, strsignal(sig),
                             atStartUp ? " at start-up" : afterPayment ? " after a payment" : ""));
    const fs::path journal = dir / fmt::format("journal-{}.jsonl", round);
    tessoro_test::Game g({TESSORO_BINARY, "--headless", "--data-dir", data.string(), "--seed", std::to_string(round + 1)});
    ASSERT_TRUE(g.running());
    std::optional<int> status;
    if (atStartUp) {
      ::usleep(static_cast<useconds_t>(between(0, 400)) * 1000);
      status = g.SignalAndWait(SIGKILL, 30);
    } else {
      // The store answers within a second and delivers what was paid for
      // and never finished.
      const json up = g.Cmd("advance 3");
      ASSERT_TRUE(up.value("ok", false)) << up.dump();
      g.Send(fmt::format("bot 1000000 any {} {}", shard * 1000 + round, journal.string()));
      // The moment is counted in the bot's actions, so that a slower build
      // sees as much play; a kill comes within a few milliseconds of it.
      json stopped;
      const long long paid = Transactions(data);
      const long long actions = between(0, 150);
      ActionCount count(journal);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (stopped.is_null() && std::chrono::steady_clock::now() < until &&
             (afterPayment ? Transactions(data) == paid : count.Now() < actions))
        stopped = g.ReplyWithin(1);
      if (stopped.is_null()) ::usleep(static_cast<useconds_t>(between(0, 3000)));
      ASSERT_TRUE(stopped.is_null()) << "the bot stopped before the signal: " << stopped.dump();
      status = g.SignalAndWait(sig, 30);
    }
    ASSERT_TRUE(status.has_value()) << "the program was still running long after the signal";
    if (sig == SIGKILL) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
    } else {
      // The quit path, not the signal, ended it; the bot (if it had begun)
      // stopped between two actions and said why.
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + sig) << *status;
      const json last = g.ReplyWithin(0);
      if (!last.is_null()) {
EXPECT_EQ(last.value("check", ""), "quit signal") << last.dump();
}
    }

    // Every file the game keeps still loads, and none was found broken.
    for (const char* name : {"settings.json", "leaderboard.json", "rating_prompt.json", "purchases_pending.json"})
      if (fs::exists(data / name)) {
EXPECT_TRUE(json::accept(Slurp(data / name))) << name << ": " << Slurp(data / name);
}
    if (fs::exists(data)) {
      for (auto& e : fs::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
    }

    const std::vector<json> lines = fs::exists(journal) ? JournalLines(journal) : std::vector<json>{};
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].contains("start")) ++first;
    json disk;
    if (first < lines.size()) {
      ++duringPlay;
      const json& start = lines[first]["start"];
      // What the last round left, with a purchase it cut short granted
      // exactly once.
      if (!expected.is_null()) {
EXPECT_EQ(start, expected) << "the bot found this at its start";
}
      disk = EarnedOnDisk(data / "settings.json");
      // The disk holds the last save journaled, or the one before when the
      // kill came between the journal and the write.
      std::vector<json> states{start};
      json ledger;
      std::size_t ledgerAt = 0;
      for (std::size_t i = first + 1; i < lines.size(); ++i) {
        if (lines[i].contains("commit")) states.push_back(lines[i]["commit"]);
        if (lines[i].contains("ledger")) {
          ledger = lines[i]["ledger"];
          ledgerAt = states.size();
        }
      }
      const json& last = states.back();
      const json& before = states.size() > 1 ? states[states.size() - 2] : last;
      EXPECT_TRUE(disk == last || disk == before)
          << "on disk " << disk.dump() << ", last saves journaled " << before.dump() << " and " << last.dump();
      if (!ledger.is_null()) {
        // The balance after the last whole action is the ledger's.
        if (ledger["exact"].get<bool>()) {
          EXPECT_EQ(Coins(ledger["earned"]), ledger["start"].get<long long>() + ledger["paid"].get<long long>() -
                                                 ledger["charged"].get<long long>() + ledger["packs"].get<long long>())
              << ledger.dump();
        }
        // What the action under way saved since then is a grant, a payment
        // or a charge at a price the game showed.
        json from = ledger["earned"];
        std::vector<long long> prices = ledger["prices"].get<std::vector<long long>>();
        for (std::size_t i = ledgerAt; i < states.size(); ++i) {
          if (states[i] == from) continue;
          const std::string why = UnexplainedStep(from, states[i], prices);
          EXPECT_EQ(why, "");
          from = states[i];
        }
      }
    } else {
      // Killed before the bot began: at most the delivery of what was left
      // unfinished was saved.
      disk = EarnedOnDisk(data / "settings.json");
      if (!lastDisk.is_null()) {
EXPECT_TRUE(disk == lastDisk || disk == expected) << disk.dump();
}
    }

    // No purchase lost or granted twice: the store keeps every payment as
    // unfinished until its grant is saved, one purchase at a time.
    expected = disk;  // null: a first start, which writes the defaults
    const json pending = fs::exists(data / "purchases_pending.json")
                             ? json::parse(Slurp(data / "purchases_pending.json"), nullptr, false)
                             : json();
    if (pending.is_object() && !disk.is_null()) {
      const long long next = pending["nextTransaction"].get<long long>();
      purchases = static_cast<int>(next - 1);
      const json& unfinished = pending["unfinished"];
      ASSERT_LE(unfinished.size(), 1u) << pending.dump();
      if (unfinished.empty() && next > 1) {
        EXPECT_EQ(disk["last_purchase"], Common::Purchaser::ReceiptOf(fmt::format("sandbox-{}", next - 1)))
            << "the last payment was neither granted nor left unfinished: " << pending.dump();
      }
      if (unfinished.size() == 1) {
        const std::string tx = unfinished[0]["transaction"], product = unfinished[0]["product"];
        EXPECT_EQ(tx, fmt::format("sandbox-{}", next - 1)) << pending.dump();
        const int32_t receipt = Common::Purchaser::ReceiptOf(tx);
        if (disk["last_purchase"] != receipt) {
          // Paid, not granted yet: the next start grants it.
          ++redelivered;
          ASSERT_TRUE(kGrants.count(product)) << product;
          const Grant& gr = kGrants.at(product);
          if (gr.key) expected[gr.key] = 1;
          else expected["coins"] = tessoro::board::SatAdd(static_cast<int32_t>(Coins(disk)), gr.coins);
          expected["last_purchase"] = receipt;
        }
      }
    }
    lastDisk = disk;
  }
  // The rounds did what they are for: most kills came while the bot played,
  // and it bought things.
  EXPECT_GE(duringPlay, rounds / 2);
  EXPECT_GT(purchases, 0);
  RecordProperty("redelivered", redelivered);
  RecordProperty("during_play", duringPlay);
}

// Shards of the loop run side by side.
INSTANTIATE_TEST_SUITE_P(Shards, BotKillLoop, ::testing::Range(0, 12));

}  // namespace
