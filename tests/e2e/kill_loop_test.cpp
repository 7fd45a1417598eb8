// Saved data survives a kill at any moment: the game is killed again and
// again while it saves the settings, writes its analytics log, reports new
// high scores to the leaderboard and answers the rating prompt, and every
// file it leaves must still read.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the console over `script`, killing it after `delayMs` when given;
// returns its output and whether the kill landed.
std::string RunGame(const fs::path& data, const fs::path& script, int delayMs, bool* killed) {
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TESSORO_BINARY) + "' --headless --data-dir '" +
                    data.string() + "' --seed 1 < '" + script.string() + "'";
  if (delayMs > 0)
    cmd += " > /dev/null 2>&1 & pid=$!; sleep " + std::to_string(delayMs / 1000.0) +
           "; kill -9 $pid 2>/dev/null && echo killed; wait $pid 2>/dev/null; true";
  else
    cmd += " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  if (killed) *killed = out.rfind("killed", 0) == 0;
  return out;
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
  Write(dir / "probe.txt", "press UIBeginViewStartGameAction 0\nsettle\nset piece single 1\nframes 2\n"
                           "locate piece\nlocate cell:2,2\nlocate cell:1,2\nquit\n");
  std::vector<json> replies;
  {
    std::istringstream lines(RunGame(dir / "probe", dir / "probe.txt", 0, nullptr));
    std::string line;
    while (std::getline(lines, line))
      if (json::accept(line)) replies.push_back(json::parse(line));
  }
  ASSERT_GE(replies.size(), 8u);
  for (int i = 4; i <= 6; ++i) ASSERT_TRUE(replies[i].value("ok", false)) << replies[i];
  const Point piece = Centre(replies[4]), last = Centre(replies[5]), beside = Centre(replies[6]);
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
  for (int i = 0; i < 300; ++i)
    script << "press UIBeginViewSettingsAction\npress SettingsViewSoundAction\npress CloseSettingsView\n"
           << "press UIBeginViewStartGameAction 0\nsettle\nset score " << 1000 + i << "\n"
           << board << "\nset piece single 1\nframes 2\n"
           << "drag " << from.x << " " << from.y << " " << to.x << " " << to.y << " " << steps + 1 << "\n"
           << "settle\nadvance 0.5\npress UIOverViewHomeAction\n";
  Write(dir / "script.txt", script.str());

  // Kill moments spread over start-up and the busy loop.
  const int delaysMs[] = {150, 320, 480, 650, 800, 1000, 1250, 1500, 1800, 2200};
  int killed = 0;
  for (int delay : delaysMs) {
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    // A first run long ago, so that the rating prompt asks (and is answered) every launch.
    fs::create_directories(data);
    Write(data / "rating_prompt.json", "{\"firstRun\": 0}");
    bool wasKilled = false;
    RunGame(data, dir / "script.txt", delay, &wasKilled);
    killed += wasKilled ? 1 : 0;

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
  EXPECT_GE(killed, 6) << "the game ended before most kills; the test saw too little";
  // The loop did reach what it means to test: scores were reported and the
  // prompt was answered.
  ASSERT_TRUE(fs::exists(data / "leaderboard.json"));
  const json boards = json::parse(Slurp(data / "leaderboard.json"));
  EXPECT_FALSE(boards["boards"].empty()) << boards;
  const json rating = json::parse(Slurp(data / "rating_prompt.json"));
  EXPECT_GT(rating.value("firstRun", 0LL), 0) << "the prompt's answer was never saved";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
