// Two further ad networks, as the game's spare wrappers use them: a banner
// and interstitial network addressed by ad-unit strings, and a video network
// initialised with a game ID whose placements are named. Like the ad SDK,
// every callback arrives on the main thread from the frame loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tessoro::platform {

enum class BannerSize { SmartBanner };  // the width of the screen, a height that suits it
enum class BannerPosition { Bottom };

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd() = 0;  // a default request; the banner shows once it arrives
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class UnitInterstitial {
 public:
  virtual ~UnitInterstitial() = default;
  virtual void LoadAd() = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
};

class BannerAdNetwork {
 public:
  virtual ~BannerAdNetwork() = default;
  virtual std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, BannerSize size,
                                                   BannerPosition position) = 0;
  virtual std::unique_ptr<UnitInterstitial> CreateUnitInterstitial(const std::string& adUnit) = 0;
};

enum class ShowResult { Failed, Skipped, Finished };

class VideoAdNetwork {
 public:
  virtual ~VideoAdNetwork() = default;
  virtual void Initialize(const std::string& gameId) = 0;
  // An empty placement is the network's default one.
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual void Show(const std::string& placement, std::function<void(ShowResult)> onResult) = 0;
};

}  // namespace tessoro::platform
