// The seven stored keys after a launch: defaults added where a key is
// missing, present values kept, a corrupt file set aside untouched.
#include <map>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace tessoro_test {
namespace {

// Each test prepares the settings file before Start() and reads it back while the game runs.
// ReadKeys turns the file into a map, and whole maps are compared, so a missing, extra or changed
// key fails. The game must be stopped before the file is replaced for another launch.
class StoredSettings : public ConsoleFixture {
 protected:
  StoredSettings() { filesOnDisk_ = true; }
};
using Keys = std::map<std::string, int>;

const Keys kDefaults = {{"music", 1},          {"remove_ad", 0},         {"double_coins", 0}, {"coins", 1000},
                        {"normal_hiscore", 0}, {"invisible_hiscore", 0}, {"time_hiscore", 0}};

// Parses without exceptions: broken text gives a value that is no object and is reported here.
// Failures are added rather than asserted, because an ASSERT cannot be used in a function that
// returns a value. A key with a non-integer value is reported and left out of the map.
Keys ReadKeys(const fs::path& file) {
  Keys out;
  const nlohmann::json j = nlohmann::json::parse(ReadFile(file), nullptr, false);
  if (!j.is_object()) {
    ADD_FAILURE() << file << " is not a JSON object: " << ReadFile(file);
    return out;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_number_integer()) {
      ADD_FAILURE() << "\"" << it.key() << "\" is not an integer: " << it.value().dump();
      continue;
    }
    out[it.key()] = it.value().get<int>();
  }
  return out;
}

TEST_F(StoredSettings, LaunchFillsInMissingKeysAndKeepsPresentOnes) {
  struct Case {
    const char* name;
    std::string before;  // settings.json before the launch; empty: no file
    Keys after;
  };
  // Every value here differs from its default, so a present key overwritten at launch would show.
  Keys onlyCoinsMissing = {{"music", 0},           {"remove_ad", 1},         {"double_coins", 1},
                           {"normal_hiscore", 120}, {"invisible_hiscore", 7}, {"time_hiscore", 42}};
  Keys onlyCoinsAdded = onlyCoinsMissing;
  onlyCoinsAdded["coins"] = 1000;
  Keys coins37 = kDefaults;
  coins37["coins"] = 37;
  const std::vector<Case> cases = {
      {"first launch", "", kDefaults},
      {"coins already 37", R"({"coins": 37})", coins37},
      {"only coins missing", nlohmann::json(onlyCoinsMissing).dump(), onlyCoinsAdded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = SettingsFile();
    // Clears away the store of the previous case; for the first launch the file then stays absent.
    fs::remove(file);
    if (!c.before.empty()) WriteFile(file, c.before);
    ASSERT_NO_FATAL_FAILURE(Start());
    // Saved at start-up: the file holds the keys while the game runs.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadKeys(file), c.after);
    // The running game must hold the same balance as the file.
    EXPECT_EQ(State()["coins"], c.after.at("coins"));
    Stop();
  }
}

TEST_F(StoredSettings, CorruptFileIsKeptAsideAndTheGameStartsWithDefaults) {
  const fs::path file = SettingsFile();
  const std::string bad = "{not json";
  WriteFile(file, bad);
  ASSERT_NO_FATAL_FAILURE(Start());

  const json s = State();
  EXPECT_EQ(s["status"], "BEGIN");
  EXPECT_EQ(s["coins"], 1000);
  // The file must have been written anew under its old name, with the full set of defaults.
  EXPECT_EQ(ReadKeys(file), kDefaults);

  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(DataDir()))
    if (e.path().filename().string().starts_with("settings.json.corrupt-")) aside.push_back(e.path());
  // An ASSERT, because the next line takes the first entry and must not do so on an empty list.
  ASSERT_EQ(aside.size(), 1u) << "the bad file should be kept beside the store, once";
  EXPECT_EQ(ReadFile(aside[0]), bad);

  // The game plays on with the fresh store.
  StartGame();
  EXPECT_EQ(State()["status"], "GAMING");
}

}  // namespace
}  // namespace tessoro_test
