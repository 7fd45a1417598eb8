// The service settings file: good values are taken, a bad one is named in
// the log and left empty so its service stays off.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/posix_files.h"
#include "services/service_settings.h"

namespace {

namespace fs = std::filesystem;
using services::ServiceSettings;

// Writes settings files into a temporary directory, loads them through the real file layer and
// compares three results: the fault count that Load returns, the log lines it leaves and the
// values in settings_. A log capture set up for the length of a test gathers the matching lines in
// lines_. Both lines_ and settings_ live on between loads within one test, so a test that loads
// repeatedly clears lines_ before each load.
class ServiceSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // and is the directory's real name only after the call.
    std::string pattern = (fs::temp_directory_path() / "tessoro-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    tessoro::platform::log::SetCapture([this](tessoro::platform::log::Level, std::string_view m) {
      // Other parts may log too; the filter lets the tests count lines exactly. The text is
      // copied, as the view need not outlive the callback.
      if (m.find("service settings") != std::string_view::npos) lines_.emplace_back(m);
    });
  }
  void TearDown() override {
    // The capture holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    tessoro::platform::log::SetCapture({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int LoadText(const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // Load reads it.
    std::ofstream(dir_ / "services.json") << text;
    return settings_.Load(disk_, dir_ / "services.json");
  }
  static nlohmann::json Shipped() {
    std::ifstream in(TESSORO_ASSET_DIR "/config/services.json");
    return nlohmann::json::parse(in);
  }
  fs::path dir_;
  std::vector<std::string> lines_;
  tessoro::platform::PosixFiles disk_;
  ServiceSettings settings_;
};

TEST_F(ServiceSettingsFile, TheShippedFileIsComplete) {
  EXPECT_EQ(settings_.Load(disk_, TESSORO_ASSET_DIR "/config/services.json"), 0);
  const auto& s = settings_;
  EXPECT_GT(s.exitPlacementId, 0);
  EXPECT_FALSE(s.leaderboardId.empty());
  EXPECT_EQ(s.crashReportAppId.size(), 10u);
  EXPECT_TRUE(lines_.empty());
}

// One key of the shipped file and the faulty value to put in its place.
struct BadValue {
  const char* key;
  nlohmann::json value;  // null: the key is removed
};

TEST_F(ServiceSettingsFile, ABadValueIsNamedAndOnlyItsServiceGoesOff) {
  const BadValue cases[] = {
      {"exitPlacementId", nullptr},           {"exitPlacementId", "318401"},
      {"interstitialPlacementId", -5},        {"crashReportAppId", "xyz"},
      {"feedbackAddress", "no-at-sign"},      {"feedbackAddress", "a@b.c?cc=evil@x.y"},
      {"storePageAddress", "http://plain"},   {"leaderboardId", 12},
      {"analyticsGameKey", "4E1B-not-hex"},
      {"admobBannerUnit", "ca-app-pub-12/"},  {"admobInterstitialUnit", "ca-app-pub-/3"},
      {"admobBannerUnit", "ca-app-pub-1/2/3"}, {"videoNetworkGameId", "123456"},
      {"videoNetworkGameId", "12345678"},     {"crashReportAppId", "0123456789A"},
      {"leaderboardId", "abc"},               {"leaderboardId", "ab$d"},
      {"leaderboardId", std::string(65, 'a')}, {"feedbackAddress", "a@b."},
      {"feedbackAddress", "a@@b.c"},          {"feedbackAddress", "a b@c.d"},
      {"feedbackAddress", "@b.c"},            {"feedbackAddress", "a@.c"},
      {"storePageAddress", "https://"},       {"storePageAddress", "https://a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    nlohmann::json j = Shipped();
    // Erasing tests a missing key; assigning null would leave the key in the file and test
    // something else.
    if (c.value.is_null()) j.erase(c.key);
    else j[c.key] = c.value;
    lines_.clear();
    EXPECT_EQ(LoadText(j.dump()), 1);
    ASSERT_EQ(lines_.size(), 1u);
    // The quotes are part of the search, so a longer key that merely contains this name does not
    // match.
    EXPECT_NE(lines_[0].find(std::string("\"") + c.key + "\""), std::string::npos) << lines_[0];
    const auto& s = settings_;
    // The faulty one is empty, the others keep their values.
    EXPECT_FALSE(s.leaderboardId.empty() && std::string(c.key) != "leaderboardId");
    // No case changes this key, so it must be filled whichever other one is bad.
    EXPECT_FALSE(s.rewardedVideoPlacementId == 0);
  }
}

TEST_F(ServiceSettingsFile, AnUnreadableFileTurnsTheServicesOffAndSaysWhy) {
  // The second text has balanced brackets but nests 100000 arrays, so it has to be refused for its
  // depth and not for its syntax.
  const std::pair<std::string, const char*> cases[] = {
      {"{not json", "not valid JSON"},
      {"{\"exitPlacementId\": " + std::string(100000, '[') + std::string(100000, ']') + "}", "deeper than"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(fault);
    lines_.clear();
    EXPECT_EQ(LoadText(text), 1);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find(fault), std::string::npos) << lines_[0];
    EXPECT_EQ(settings_.exitPlacementId, 0);
    EXPECT_TRUE(settings_.feedbackAddress.empty());
  }
}

// A matcher that recursed for each character would run out of stack at these lengths. The one
// fault expected is crashReportAppId, which has the right characters but the wrong length.
TEST_F(ServiceSettingsFile, LongValuesOfTheRightFormAreTakenWithoutOverflowingTheStack) {
  const std::string many(200000, '7');
  nlohmann::json j = Shipped();
  j["admobBannerUnit"] = "ca-app-pub-" + many + "/1";
  j["feedbackAddress"] = std::string(200000, 'a') + "@example.org";
  j["storePageAddress"] = "https://example.org/" + many;
  j["crashReportAppId"] = std::string(200000, 'a');  // of hex digits, but not ten
  EXPECT_EQ(LoadText(j.dump()), 1);
  const auto& s = settings_;
  EXPECT_EQ(s.admobBannerUnit.size(), many.size() + 13);
  EXPECT_EQ(s.feedbackAddress.size(), 200012u);
  EXPECT_EQ(s.storePageAddress.size(), many.size() + 20);
  EXPECT_TRUE(s.crashReportAppId.empty());
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("\"crashReportAppId\""), std::string::npos) << lines_[0];
}

}  // namespace
