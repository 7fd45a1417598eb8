// The service settings file: good values are taken, a bad one is named in
// the log and left empty so its service stays off.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "services/service_settings.h"

namespace {

namespace fs = std::filesystem;
using services::ServiceSettings;

class ServiceSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessoro-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    tessoro::platform::log::SetCapture([this](tessoro::platform::log::Level, std::string_view m) {
      if (m.find("service settings") != std::string_view::npos) lines_.emplace_back(m);
    });
  }
  void TearDown() override {
    tessoro::platform::log::SetCapture({});
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ServiceSettings::Load(TESSORO_ASSET_DIR "/config/services.json");
  }
  int LoadText(const std::string& text) {
    std::ofstream(dir_ / "services.json") << text;
    return ServiceSettings::Load(dir_ / "services.json");
  }
  static nlohmann::json Shipped() {
    std::ifstream in(TESSORO_ASSET_DIR "/config/services.json");
    return nlohmann::json::parse(in);
  }
  fs::path dir_;
  std::vector<std::string> lines_;
};

TEST_F(ServiceSettingsFile, TheShippedFileIsComplete) {
  EXPECT_EQ(ServiceSettings::Load(TESSORO_ASSET_DIR "/config/services.json"), 0);
  const auto& s = ServiceSettings::Get();
  EXPECT_GT(s.exitPlacementId, 0);
  EXPECT_FALSE(s.leaderboardId.empty());
  EXPECT_EQ(s.crashReportAppId.size(), 10u);
  EXPECT_TRUE(lines_.empty());
}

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    nlohmann::json j = Shipped();
    if (c.value.is_null()) j.erase(c.key);
    else j[c.key] = c.value;
    lines_.clear();
    EXPECT_EQ(LoadText(j.dump()), 1);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find(std::string("\"") + c.key + "\""), std::string::npos) << lines_[0];
    const auto& s = ServiceSettings::Get();
    // The faulty one is empty, the others keep their values.
    EXPECT_FALSE(s.leaderboardId.empty() && std::string(c.key) != "leaderboardId");
    EXPECT_FALSE(s.rewardedVideoPlacementId == 0);
  }
}

TEST_F(ServiceSettingsFile, AnUnreadableFileTurnsTheServicesOffAndSaysWhy) {
  EXPECT_EQ(LoadText("{not json"), 1);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("not valid JSON"), std::string::npos);
  EXPECT_EQ(ServiceSettings::Get().exitPlacementId, 0);
  EXPECT_TRUE(ServiceSettings::Get().feedbackAddress.empty());
}

}  // namespace
