/*
 * Reads the outside services' settings from a JSON file and checks the form of each value. Load
 * fills a fresh set, where a faulty value keeps its empty default, and then replaces the old
 * settings as a whole, so nothing from an earlier load survives. The checks look at form only;
 * whether an ID exists at its service is not tested.
 */
#include "services/service_settings.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/json_file.h"

namespace services {

namespace {

// Plain checks of each form: a regular expression engine that recurses per
// character overflows the stack on a long value.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// True for an empty string, so callers that need content must check the length themselves.
bool AllOf(std::string_view s, bool (*ok)(char)) {
  for (char c : s)
    if (!ok(c)) return false;
  return true;
}
bool Digits(std::string_view s) { return !s.empty() && AllOf(s, IsDigit); }

// ca-app-pub-N/N
bool IsAdUnit(std::string_view s) {
  constexpr std::string_view kPrefix = "ca-app-pub-";
  if (!s.starts_with(kPrefix)) return false;
  s.remove_prefix(kPrefix.size());
  const size_t slash = s.find('/');
  // Both sides need at least one digit: 12/34 after the prefix passes, 12/ does not. A second
  // slash fails too, as it is not a digit.
  return slash != std::string_view::npos && Digits(s.substr(0, slash)) && Digits(s.substr(slash + 1));
}
bool IsSevenDigits(std::string_view s) { return s.size() == 7 && Digits(s); }
bool IsLeaderboardId(std::string_view s) {
  return s.size() >= 4 && s.size() <= 64 && AllOf(s, [](char c) {
           return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
         });
}
bool IsTenHex(std::string_view s) { return s.size() == 10 && AllOf(s, IsLowerHex); }
bool IsThirtyTwoHex(std::string_view s) { return s.size() == 32 && AllOf(s, IsLowerHex); }
// One "@" with something on both sides, a dot inside the domain, and nothing
// that would break a mailto: link (spaces, "?", "&").
bool IsMailAddress(std::string_view s) {
  if (!AllOf(s, [](char c) { return !IsSpace(c) && c != '?' && c != '&'; })) return false;
  const size_t at = s.find('@');
  // The npos test must come before the second find, where at + 1 would wrap round to 0.
  if (at == 0 || at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view domain = s.substr(at + 1);
  const size_t dot = domain.find('.', 1);
  return dot != std::string_view::npos && dot + 1 < domain.size();
}
bool IsHttpsAddress(std::string_view s) {
  constexpr std::string_view kPrefix = "https://";
  return s.size() > kPrefix.size() && s.starts_with(kPrefix) && AllOf(s, [](char c) { return !IsSpace(c); });
}
}  // namespace

ServiceSettings& ServiceSettings::Of(tessoro::platform::Engine& engine) { return engine.Owned<ServiceSettings>(); }

// A file that cannot be read or is not an object counts as one fault and clears all settings.
// Otherwise each bad key counts once and the remaining keys are still read.
int ServiceSettings::Load(tessoro::platform::Files& files, const std::filesystem::path& file) {
  using tessoro::platform::log::Warn;
  ServiceSettings fresh;
  int faults = 0;
  nlohmann::json j;
  std::string error;
  if (tessoro::platform::ReadJsonFile(files, file, &j, &error) != tessoro::platform::ReadResult::Ok) {
    Warn("service settings: {}: {}; the outside services stay off", file.string(), error.empty() ? "missing" : error);
    *this = fresh;
    return 1;
  }
  // Names the key but not its value in the log.
  auto fault = [&](const char* key, const char* want) {
    Warn("service settings: {}: \"{}\" {}; the service that needs it stays off", file.string(), key, want);
    ++faults;
  };
  auto placement = [&](const char* key, int& out) {
    // Tested first because j[key] on a missing key would insert a null into the object.
    if (!j.contains(key)) return fault(key, "is missing");
    // The type is checked before the value is read, so 5.0 is refused as not an integer. Reading
    // as long long lets 2147483648 be refused here instead of being cut down to an int.
    if (!j[key].is_number_integer() || j[key].get<long long>() <= 0 || j[key].get<long long>() > 2147483647)
      return fault(key, "must be a positive whole number");
    out = j[key].get<int>();
  };
  auto text_ = [&](const char* key, std::string& out, bool (*form)(std::string_view), const char* formName) {
    if (!j.contains(key)) return fault(key, "is missing");
    // The order matters: get_ref throws when the value is not a string.
    if (!j[key].is_string() || !form(j[key].get_ref<const std::string&>()))
      return fault(key, formName);
    out = j[key].get<std::string>();
  };
  // Checked before any key, so a file holding, say, an array gives one warning and not one for
  // every setting.
  if (!j.is_object()) {
    Warn("service settings: {}: expected an object of settings; the outside services stay off", file.string());
    *this = fresh;
    return 1;
  }
  placement("exitPlacementId", fresh.exitPlacementId);
  placement("interstitialPlacementId", fresh.interstitialPlacementId);
  placement("rewardedVideoPlacementId", fresh.rewardedVideoPlacementId);
  placement("notificationPlacementId", fresh.notificationPlacementId);
  text_("admobBannerUnit", fresh.admobBannerUnit, IsAdUnit, "must be an AdMob ad unit (ca-app-pub-N/N)");
  text_("admobInterstitialUnit", fresh.admobInterstitialUnit, IsAdUnit,
        "must be an AdMob ad unit (ca-app-pub-N/N)");
  text_("videoNetworkGameId", fresh.videoNetworkGameId, IsSevenDigits, "must be seven digits");
  text_("leaderboardId", fresh.leaderboardId, IsLeaderboardId, "must be a leaderboard ID");
  text_("crashReportAppId", fresh.crashReportAppId, IsTenHex, "must be ten hexadecimal digits");
  text_("analyticsGameKey", fresh.analyticsGameKey, IsThirtyTwoHex,
        "must be thirty-two hexadecimal digits");
  text_("feedbackAddress", fresh.feedbackAddress, IsMailAddress,
        "must be an e-mail address");
  text_("storePageAddress", fresh.storePageAddress, IsHttpsAddress, "must be an https:// address");
  *this = fresh;
  return faults;
}

}  // namespace services
