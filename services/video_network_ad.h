// The video-ad network, all class-wide. No screen or flow of the game uses
// it today; it is kept ready (and reachable from the console). The scene's
// component hands the class the network it talks to.
#pragma once

#include "platform/core/object.h"
#include "platform/services/ad_networks.h"

namespace Common {

class VideoNetworkAd : public tessoro::platform::Component {
 public:
  void Bind(tessoro::platform::Fields& f) override;
  void Awake() override;
  void OnDestroy() override;

  static void LoadVideoNetworkAds();
  static void ShowVideoAd();
  static bool AdIsReady();
  static void ShowRewardVideoAd();
  static void HandleShowResult(tessoro::platform::ShowResult result);

 private:
  static tessoro::platform::VideoAdNetwork* Network();
  tessoro::platform::ObjectRef network_;
  static inline tessoro::platform::ObjectRef current_;
};

}  // namespace Common
