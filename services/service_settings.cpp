#include "services/service_settings.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <regex>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

namespace services {

namespace {
ServiceSettings& Current() {
  static ServiceSettings s;
  return s;
}
}  // namespace

const ServiceSettings& ServiceSettings::Get() { return Current(); }

int ServiceSettings::Load(const std::filesystem::path& file) {
  using tessoro::platform::log::Warn;
  ServiceSettings fresh;
  int faults = 0;
  std::string text, error;
  if (tessoro::platform::ReadWholeFile(file, &text, &error) != tessoro::platform::ReadResult::Ok) {
    Warn("service settings: {}: {}; the outside services stay off", file.string(), error.empty() ? "missing" : error);
    Current() = fresh;
    return 1;
  }
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    Warn("service settings: {}: not valid JSON ({}); the outside services stay off", file.string(), e.what());
    Current() = fresh;
    return 1;
  }
  auto fault = [&](const char* key, const char* want) {
    Warn("service settings: {}: \"{}\" {}; the service that needs it stays off", file.string(), key, want);
    ++faults;
  };
  auto placement = [&](const char* key, int& out) {
    if (!j.contains(key)) return fault(key, "is missing");
    if (!j[key].is_number_integer() || j[key].get<long long>() <= 0 || j[key].get<long long>() > 2147483647)
      return fault(key, "must be a positive whole number");
    out = j[key].get<int>();
  };
  auto text_ = [&](const char* key, std::string& out, const std::regex& form, const char* formName) {
    if (!j.contains(key)) return fault(key, "is missing");
    if (!j[key].is_string() || !std::regex_match(j[key].get<std::string>(), form))
      return fault(key, formName);
    out = j[key].get<std::string>();
  };
  if (!j.is_object()) {
    Warn("service settings: {}: expected an object of settings; the outside services stay off", file.string());
    Current() = fresh;
    return 1;
  }
  placement("exitPlacementId", fresh.exitPlacementId);
  placement("interstitialPlacementId", fresh.interstitialPlacementId);
  placement("rewardedVideoPlacementId", fresh.rewardedVideoPlacementId);
  placement("notificationPlacementId", fresh.notificationPlacementId);
  text_("admobBannerUnit", fresh.admobBannerUnit, std::regex(R"(ca-app-pub-\d+/\d+)"), "must be an AdMob ad unit (ca-app-pub-N/N)");
  text_("admobInterstitialUnit", fresh.admobInterstitialUnit, std::regex(R"(ca-app-pub-\d+/\d+)"),
        "must be an AdMob ad unit (ca-app-pub-N/N)");
  text_("videoNetworkGameId", fresh.videoNetworkGameId, std::regex(R"(\d{7})"), "must be seven digits");
  text_("leaderboardId", fresh.leaderboardId, std::regex(R"([A-Za-z0-9_\-]{4,64})"), "must be a leaderboard ID");
  text_("crashReportAppId", fresh.crashReportAppId, std::regex(R"([0-9a-f]{10})"), "must be ten hexadecimal digits");
  text_("analyticsGameKey", fresh.analyticsGameKey, std::regex(R"([0-9a-f]{32})"),
        "must be thirty-two hexadecimal digits");
  text_("feedbackAddress", fresh.feedbackAddress, std::regex(R"([^@\s?&]+@[^@\s?&]+\.[^@\s?&]+)"),
        "must be an e-mail address");
  text_("storePageAddress", fresh.storePageAddress, std::regex(R"(https://[^\s]+)"), "must be an https:// address");
  Current() = fresh;
  return faults;
}

}  // namespace services
