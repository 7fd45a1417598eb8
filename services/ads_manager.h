// The advertising manager: creates the ad SDK's ads at start-up, wires their
// callbacks, and offers the game its four operations. Interstitials exist
// only in a run that started with ads not removed.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/singleton.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_sdk.h"

class AdsManager : public tessoro::platform::PersistentSingleton<AdsManager> {
 public:
  // The placements, from the service settings at start-up (0: that ad is off).
  int EXIT_PID = 0;
  int NOTIFICATION_PID = 0;
  int INTERSTITIAL_PID = 0;
  int Rewarded_VIDEO_PID = 0;

  std::unique_ptr<tessoro::platform::ExitAd> exitAd;
  bool exitAdInit = false;
  std::unique_ptr<tessoro::platform::InterstitialAd> interstitialAd;
  std::unique_ptr<tessoro::platform::RewardedVideoAd> rewardedVideoAd;

  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;
  void OnApplicationQuit() override;

  void ShowInterstitialAd();
  bool RewardedVideoAdEnabled() const;
  void ShowRewardedAd();
  void ShowExitAd();
  // A full-screen ad is up and takes the back key itself.
  bool AdOnScreen() const;

  tessoro::platform::AdSdk* sdk() const;

  // What the game hears back, connected by the controller: how a rewarded
  // video ended, and a notification ad watched through.
  std::function<void(tessoro::platform::ShowResult)> onRewardedVideoEnd;
  std::function<void()> onNotificationViewed;

 private:
  void InitInterstitialAd();
  void InitExitAd();
  void InitRewardedVideo();
  tessoro::platform::ObjectRef sdkObject_;
};
