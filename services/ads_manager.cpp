/*
 * Connects the ad SDK found on a bound object to the game. Start copies the placement numbers from
 * the settings and sets up an ad for those that are not 0; callbacks then report through
 * onRewardedVideoEnd and onNotificationViewed, or ask the engine to quit. The interstitial runs in
 * a loop of its own: received, shown, dismissed, filled again. The Show methods rely on what Start
 * created: without it the interstitial and rewarded calls do nothing, and ShowExitAd quits at
 * once.
 */
#include "services/ads_manager.h"

#include <string>

#include "board/macros.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace {
const char* Bool(bool b) { return b ? "True" : "False"; }
}  // namespace

void AdsManager::Bind(Fields& f) {
  sdkObject_ = f.ObjectAt("sdk");
  if (sdkObject_ && !sdk()) f.Error("sdk", "the object carries no ad SDK");
}

AdSdk* AdsManager::sdk() const {
  Object* o = sdkObject_.get();
  return o ? o->GetComponent<AdSdk>() : nullptr;
}

void AdsManager::Start() {
  AdSdk* ads = sdk();
  if (!ads) return;
  const auto& settings = services::ServiceSettings::Of(engine());
  EXIT_PID = settings.exitPlacementId;
  INTERSTITIAL_PID = settings.interstitialPlacementId;
  Rewarded_VIDEO_PID = settings.rewardedVideoPlacementId;
  NOTIFICATION_PID = settings.notificationPlacementId;
  log::Debug("AdsManager==============Start");
  // An ad whose placement is not set stays off.
  if (NOTIFICATION_PID) ads->LoadNotification(NOTIFICATION_PID);
  // The callback can fire long after Start, so it holds a reference that is resolved at that
  // moment and checked for null, not a bare this.
  auto self = ref(this);
  ads->SetNotificationCallback([self](bool isSuccessfulView, bool isCallToActionClicked) {
    log::Debug("AdsManager==============isSuccessfulView : {}, isCallToActionClicked : {}", Bool(isSuccessfulView),
               Bool(isCallToActionClicked));
    AdsManager* m = self.get();
    if (isSuccessfulView && m && m->onNotificationViewed) m->onNotificationViewed();
  });
  // The removed-ads mark is read once, here, and holds back the interstitial alone; the exit ad
  // and the rewarded video depend only on their placements.
  if (engine().store().GetInt(Common::Macros::kUserSettingsRemovedAd, 0) == 0 && INTERSTITIAL_PID) InitInterstitialAd();
  if (EXIT_PID) InitExitAd();
  if (Rewarded_VIDEO_PID) InitRewardedVideo();
}

// Runs from Start, which has already found the SDK, so the result of sdk() is used without another
// check.
void AdsManager::InitInterstitialAd() {
  log::Debug("AdsManager==============InitInterstitialAd");
  interstitialAd = sdk()->CreateInterstitial(INTERSTITIAL_PID);
  // The callbacks are members of the ad they point to, so they can hold its bare pointer.
  InterstitialAd* ad = interstitialAd.get();
  ad->onReceived = [ad] {
    log::Debug("AdsManager==============InterstitialAdReceive");
    ad->Show();
  };
  ad->onPresented = [] { log::Debug("AdsManager==============InterstitialAdPresent"); };
  ad->onClicked = [] { log::Debug("AdsManager==============InterstitialAdClicked"); };
  ad->onDismissed = [ad] {
    log::Debug("AdsManager==============InterstitialAdDismissed");
    ad->Fill();
  };
  ad->onError = [](int code) { log::Debug("AdsManager==============InterstitialAdError : {}", code); };
  // Comes after the callbacks are set, so that an answer arriving during the call already finds
  // them.
  ad->Fill();
}

void AdsManager::InitExitAd() {
  log::Debug("AdsManager==============InitExitAd");
  exitAd = sdk()->CreateExitAd(EXIT_PID);
  exitAdInit = true;
  ExitAd* ad = exitAd.get();
  auto self = ref(this);
  ad->onError = [](int code) { log::Debug("AdsManager==============ExitAdError : {}", code); };
  ad->onReceived = [] { log::Debug("AdsManager==============ExitAdReceived"); };
  ad->onCancelled = [] { log::Debug("AdsManager==============ExitAdCanceled"); };
  ad->onClicked = [] { log::Debug("AdsManager==============ExitAdClicked"); };
  ad->onDismissed = [] { log::Debug("AdsManager==============ExitAdDismissed"); };
  // Quitting waits for the ad's own exit event; a cancelled or dismissed exit ad is only logged
  // and asks for no quit.
  ad->onExit = [self] {
    log::Debug("AdsManager==============ExitAdExit");
    if (AdsManager* m = self.get()) m->engine().RequestQuit();
  };
  ad->onPresented = [] { log::Debug("AdsManager==============ExitAdPresent"); };
  ad->Load();
}

void AdsManager::InitRewardedVideo() {
  rewardedVideoAd = sdk()->CreateRewardedVideo(Rewarded_VIDEO_PID);
  RewardedVideoAd* ad = rewardedVideoAd.get();
  log::Debug("AdsManager==============InitRewardedVideo playable : {}", Bool(ad->playable()));
  auto self = ref(this);
  // Both endings pass through this function: onEnd gives Finished for a successful view and
  // Skipped otherwise, and onError gives Failed. The listener is looked up when the result
  // arrives, so it may be connected after Start.
  auto report = [self](ShowResult r) {
    AdsManager* m = self.get();
    if (m && m->onRewardedVideoEnd) m->onRewardedVideoEnd(r);
  };
  ad->onEnd = [report](bool isSuccessfulView, bool isCallToActionClicked) {
    log::Debug("AdsManager==============RewardedAdisSuccessfulView : {}, isCallToActionClicked : {}",
               Bool(isSuccessfulView), Bool(isCallToActionClicked));
    report(isSuccessfulView ? ShowResult::Finished : ShowResult::Skipped);
  };
  ad->onError = [report](int code) {
    log::Debug("AdsManager==============RewardedAderrorCode : {}", code);
    report(ShowResult::Failed);
  };
  ad->onPlayable = [] { log::Debug("AdsManager==============RewardedAdPlayable"); };
  ad->onStart = [] { log::Debug("AdsManager==============RewardedAdStart"); };
  ad->Load();
}

// Nothing is shown directly from here: the call asks for a load, and Show is called in the
// onReceived callback.
void AdsManager::ShowInterstitialAd() {
  if (!interstitialAd) return;
  log::Debug("AdsManager==============ShowInterstitialAd");
  interstitialAd->Load();
}

bool AdsManager::RewardedVideoAdEnabled() const {
  // An inactive or disabled manager answers false even when a video is playable; ShowRewardedAd
  // tests only the ad itself.
  if (!isActiveAndEnabled() || !rewardedVideoAd) return false;
  log::Debug("AdsManager==============RewardedVideoAdEnable");
  return rewardedVideoAd->playable();
}

void AdsManager::ShowRewardedAd() {
  if (!rewardedVideoAd || !rewardedVideoAd->playable()) return;
  log::Debug("AdsManager==============ShowRewardedAd");
  rewardedVideoAd->Play();
}

bool AdsManager::AdOnScreen() const {
  AdSdk* ads = sdk();
  return ads && ads->AdOnScreen();
}

// With no exit ad the player must still be able to leave, so the quit is requested at once;
// otherwise it is left to onExit.
void AdsManager::ShowExitAd() {
  if (!exitAdInit || !exitAd) {
    engine().RequestQuit();
    return;
  }
  log::Debug("AdsManager==============ShowExitAd");
  exitAd->Show();
}

void AdsManager::OnApplicationQuit() {
  PersistentSingleton::OnApplicationQuit();
  if (interstitialAd) interstitialAd->Release();
}
