// Settings of the build for the outside services: addresses and
// identifiers the services are given. Keys and secrets are not kept here.
#pragma once

namespace services {

inline constexpr const char* kFeedbackAddress = "feedback@tessoro.example";
inline constexpr const char* kStorePagePrefix = "https://play.google.com/store/apps/details?id=";
inline constexpr const char* kCrashReportAppId = "7a3c9e01f4";
inline constexpr const char* kLeaderboardId = "CgkI9tessoroEAIQAQ";

}  // namespace services
