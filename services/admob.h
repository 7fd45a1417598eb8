// The AdMob banner and interstitial. No screen or flow of the game uses them
// today; they are kept ready (and reachable from the console) for a build
// that shows a banner.
#pragma once

#include <memory>

#include "platform/core/object.h"
#include "platform/services/ad_networks.h"

namespace Common {

class Admob : public tessoro::platform::Component {
 public:
  std::unique_ptr<tessoro::platform::UnitInterstitial> interstitial;
  std::unique_ptr<tessoro::platform::BannerView> bannerView;

  void Bind(tessoro::platform::Fields& f) override;
  void OnDestroy() override;

  void LoadAds();
  void RequestBanner();
  void RequestInterstitial();
  void GameOver();
  void ShowBanner();
  void HideBanner();

 private:
  tessoro::platform::BannerAdNetwork* Network() const;
  bool AdsRemoved() const;
  tessoro::platform::ObjectRef sdkObject_;
};

}  // namespace Common
