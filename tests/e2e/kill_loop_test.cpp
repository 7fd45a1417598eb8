// Saved data survives a kill at any moment: the game is killed again and
// again while it saves the settings and writes its analytics log, and every
// file it leaves must still read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(KillLoop, EveryFileTheGameWritesStillReadsAfterAKill) {
  std::string pattern = (fs::temp_directory_path() / "tessoro-kill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // Sound toggles save the settings at once; mode starts log analytics events.
  std::ofstream script(dir / "script.txt");
  for (int i = 0; i < 400; ++i)
    script << "press UIBeginViewSettingsAction\npress SettingsViewSoundAction\npress CloseSettingsView\n"
              "press UIBeginViewStartGameAction 0\npress UIGamingViewPauseAction\npress PauseViewHomeAction\n";
  script.close();
  const fs::path data = dir / "data";
  // Kill moments spread over start-up and the busy loop.
  const int delaysMs[] = {150, 320, 480, 650, 800, 1000, 1250, 1500};
  int killed = 0;
  for (int delay : delaysMs) {
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TESSORO_BINARY) + "' --headless --data-dir '" +
                            data.string() + "' --seed 1 < '" + (dir / "script.txt").string() +
                            "' > /dev/null 2>&1 & pid=$!; sleep " + std::to_string(delay / 1000.0) +
                            "; kill -9 $pid 2>/dev/null && echo killed; wait $pid 2>/dev/null; true";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {};
    const bool wasKilled = std::fgets(buf, sizeof buf, p) != nullptr && std::string(buf).rfind("killed", 0) == 0;
    ::pclose(p);
    killed += wasKilled ? 1 : 0;

    // The settings file is whole: valid JSON with integer values, or not yet written.
    if (fs::exists(data / "settings.json")) {
      const std::string text = Slurp(data / "settings.json");
      nlohmann::json j;
      ASSERT_NO_THROW(j = nlohmann::json::parse(text)) << text;
      ASSERT_TRUE(j.is_object());
      if (j.contains("music")) {
        EXPECT_TRUE(j["music"].is_number_integer());
      }
      if (j.contains("coins")) {
        EXPECT_EQ(j["coins"].get<int>(), 1000);
      }
    }
    for (auto& e : fs::directory_iterator(data))
      EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << "no file was ever found broken";
    // Every line of the analytics log is a whole event.
    if (fs::exists(data / "analytics.jsonl")) {
      std::istringstream lines(Slurp(data / "analytics.jsonl"));
      std::string line;
      while (std::getline(lines, line)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    }
  }
  EXPECT_GE(killed, 4) << "the game ended before most kills; the test saw too little";
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
