// The ad SDK as the game uses it: a notification ad, interstitials, an exit
// prompt, rewarded videos and a rating prompt. Every callback is delivered on
// the main thread, from the frame loop, never from inside the call that
// caused it.
#pragma once

#include <functional>
#include <memory>

namespace tessoro::platform {

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void Fill() = 0;  // prefetch
  virtual void Load() = 0;  // request one for showing
  virtual void Show() = 0;
  virtual void Release() = 0;
  std::function<void()> onReceived, onPresented, onClicked, onDismissed;
  std::function<void(int)> onError;
};

class ExitAd {
 public:
  virtual ~ExitAd() = default;
  virtual void Load() = 0;
  virtual void Show() = 0;
  std::function<void(int)> onError;
  std::function<void()> onReceived, onCancelled, onClicked, onDismissed, onExit, onPresented;
};

class RewardedVideoAd {
 public:
  virtual ~RewardedVideoAd() = default;
  virtual void Load() = 0;
  virtual void Play() = 0;
  virtual bool playable() const = 0;
  std::function<void(bool isSuccessfulView, bool isCallToActionClicked)> onEnd;
  std::function<void(int)> onError;
  std::function<void()> onPlayable, onStart;
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual std::unique_ptr<InterstitialAd> CreateInterstitial(int placementId) = 0;
  virtual std::unique_ptr<ExitAd> CreateExitAd(int placementId) = 0;
  virtual std::unique_ptr<RewardedVideoAd> CreateRewardedVideo(int placementId) = 0;
  virtual void LoadNotification(int placementId) = 0;
  virtual void SetNotificationCallback(std::function<void(bool isSuccessfulView, bool isCallToActionClicked)> cb) = 0;
  virtual void SetRatingFirstShowHours(int hours) = 0;
  virtual void ShowRatingDialog() = 0;
  // A full-screen ad or prompt of the SDK is up. It takes the back key, as
  // on a phone, where the game never sees that key; a second show request
  // meanwhile fails with the SDK's "already showing" error.
  virtual bool AdOnScreen() const = 0;
};

}  // namespace tessoro::platform
