// The ad networks' stand-in on this machine: every ad is a screen of its own
// the player sees and closes (an interstitial with a close button, a video
// that counts down and can be skipped, the exit prompt, a notification toast,
// the rating prompt, a banner along the bottom of the screen). Tests and the console steer it: whether ads
// fill, and when the notification shows. Callbacks arrive from the frame
// loop, a frame or a load delay after what caused them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_sdk.h"

namespace tessoro::platform {

class LocalizedText;
class Text;

class AdSandbox : public Component, public AdSdk, public BannerAdNetwork, public VideoAdNetwork {
 public:
  // Steering.
  bool fill = true;              // ads arrive and videos become playable
  double loadSeconds = 0.5;      // how long an ad takes to arrive
  double videoSeconds = 5;       // length of a rewarded video
  double notificationAfter = 8;  // seconds after the load until the toast shows
  double notificationFor = 6;    // how long the toast stays
  std::string rateUrl;

  void Bind(Fields& f) override;
  void Update() override;
  const HandlerTable* Handlers() const override;
  bool NeedsFrames() const override;

  // What the player sees now: "none", "interstitial", "rewarded" (any
  // video), "exit", "notification", "rating". The banner is apart from these.
  std::string showing() const;
  bool bannerShowing() const;
  void ShowNotificationNow();
  // The player watches the notification (a successful view with its call to action).
  void ViewNotification();
  // The playing rewarded video ends watched, skipped or with an error; false
  // when none is playing.
  bool FinishVideo();
  bool SkipVideo();
  bool FailVideo();

  // AdSdk.
  std::unique_ptr<InterstitialAd> CreateInterstitial(int placementId) override;
  std::unique_ptr<ExitAd> CreateExitAd(int placementId) override;
  std::unique_ptr<RewardedVideoAd> CreateRewardedVideo(int placementId) override;
  void LoadNotification(int placementId) override;
  void SetNotificationCallback(std::function<void(bool, bool)> cb) override;
  void SetRatingFirstShowHours(int hours) override;
  void ShowRatingDialog() override;
  bool AdOnScreen() const override { return current != nullptr; }

  // BannerAdNetwork.
  std::unique_ptr<BannerView> CreateBanner(const std::string& adUnit, BannerSize size, BannerPosition position) override;
  std::unique_ptr<UnitInterstitial> CreateUnitInterstitial(const std::string& adUnit) override;

  // VideoAdNetwork.
  void Initialize(const std::string& gameId) override;
  bool IsReady(const std::string& placement) const override;
  void Show(const std::string& placement, std::function<void(ShowResult)> onResult) override;

  // Used by the sandbox's ad objects.
  void Later(double seconds, std::function<void()> f);
  void Open(ObjectRef& view, bool on);
  // A screen of the sandbox's, with what its two buttons do (AdClose and
  // AdOther); either button closes it.
  void ShowScreen(ObjectRef& view, const char* kind, std::function<void()> close, std::function<void()> other = {});
  // A video, rewarded or plain: `ended` gets whether it was watched to the
  // end, `failed` runs when it breaks off.
  void PlayVideo(bool rewarded, std::function<void(bool watched)> ended, std::function<void()> failed);
  ObjectRef interstitialView, rewardedView, exitView, notificationView, ratingView, bannerView;
  Ref<Text> countdownLabel;
  Ref<LocalizedText> videoTitle;
  ObjectRef rewardedSkip, rewardedClose;

  struct Current;  // the ad on screen and what its buttons do
  std::shared_ptr<Current> current;

 private:
  std::function<void(bool, bool)> notificationCallback_;
  // The back key as a phone's ad takes it: closes what may be closed.
  void OnBackKey();
  int notificationShows_ = 0;  // a later show or a tap cancels an earlier hide
  int ratingHours_ = 24;
  bool videoNetworkReady_ = false;
};

}  // namespace tessoro::platform
