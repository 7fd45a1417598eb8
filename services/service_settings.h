// The build's settings for the outside services, read from
// assets/config/services.json at start-up. A value that is missing or of the
// wrong form is named in the log and left empty (0 for numbers); the service
// that needs it stays off and the game runs on. Only public identifiers live
// here: a service's secret key never goes into the repository.
#pragma once

#include <filesystem>
#include <string>

namespace tessoro::platform {
class Engine;
class Files;
}

namespace services {

struct ServiceSettings {
  int exitPlacementId = 0;
  int interstitialPlacementId = 0;
  int rewardedVideoPlacementId = 0;
  int notificationPlacementId = 0;
  std::string admobBannerUnit, admobInterstitialUnit, videoNetworkGameId;
  std::string leaderboardId;
  std::string crashReportAppId;
  std::string analyticsGameKey;
  std::string feedbackAddress;
  std::string storePageAddress;

  // Reads and checks the file into these settings (all empty when it cannot
  // be read); every fault is logged. Returns the number of faults.
  int Load(tessoro::platform::Files& files, const std::filesystem::path& file);
  // The settings the engine runs with (empty until loaded).
  static ServiceSettings& Of(tessoro::platform::Engine& engine);
};

}  // namespace services
