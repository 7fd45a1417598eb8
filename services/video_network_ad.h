// The video-ad network. No screen or flow of the game uses it today; it is
// kept ready (and reachable from the console). The scene's component names
// the network it talks to, and reports a rewarded video's result through
// `onRewardResult`, which the controller connects.
#pragma once

#include <functional>

#include "platform/core/object.h"
#include "platform/services/ad_networks.h"

namespace Common {

class VideoNetworkAd : public tessoro::platform::Component {
 public:
  void Bind(tessoro::platform::Fields& f) override;

  void LoadVideoNetworkAds();
  void ShowVideoAd();
  bool AdIsReady() const;
  void ShowRewardVideoAd();
  void HandleShowResult(tessoro::platform::ShowResult result);

  std::function<void(tessoro::platform::ShowResult)> onRewardResult;

 private:
  tessoro::platform::VideoAdNetwork* Network() const;
  tessoro::platform::ObjectRef network_;
};

}  // namespace Common
