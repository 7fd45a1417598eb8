// The advertising manager. Its ad stand-ins arrive with the advertising
// step; until then no ad is ever ready, and the exit prompt, which has no ad
// to carry, quits at once as it does when the SDK has none.
#pragma once

#include "platform/core/singleton.h"

class AdsManager : public tessoro::platform::PersistentSingleton<AdsManager> {
 public:
  void ShowInterstitialAd();
  bool RewardedVideoAdEnabled() const;
  void ShowRewardedAd();
  void ShowExitAd();
};
