/*
 * Connects the game to the video-ad network object named by the scene. LoadVideoNetworkAds
 * initialises the network with the game ID from the service settings, so those must be loaded
 * first. Plain videos are shown without listening for a result, while a rewarded video's result
 * goes through HandleShowResult to onRewardResult.
 */
#include "services/video_network_ad.h"

#include "board/macros.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace Common {

namespace {
constexpr const char* kRewardedPlacement = "rewardedVideo";

}  // namespace

void VideoNetworkAd::Bind(Fields& f) {
  network_ = f.ObjectAt("sdk");
  if (network_ && !network_->GetComponent<VideoAdNetwork>()) f.Error("sdk", "the object carries no video ad network");
}

// Null when no object is bound, it has gone or it carries no network; the callers then do nothing.
VideoAdNetwork* VideoNetworkAd::Network() const {
  Object* o = network_.get();
  return o ? o->GetComponent<VideoAdNetwork>() : nullptr;
}

void VideoNetworkAd::LoadVideoNetworkAds() {
  // A game ID that is not set (the settings named it at start-up) leaves the network off.
  if (VideoAdNetwork* net = Network()) net->Initialize(services::ServiceSettings::Of(engine()).videoNetworkGameId);
}

void VideoNetworkAd::ShowVideoAd() {
  VideoAdNetwork* net = Network();
  // Players who bought ad removal get no plain videos; rewarded ones do not check this.
  if (!net || engine().store().GetInt(Macros::kUserSettingsRemovedAd, 0) == 1) return;
  net->Show("", nullptr);
}

bool VideoNetworkAd::AdIsReady() const {
  VideoAdNetwork* net = Network();
  return net && net->IsReady("");
}

void VideoNetworkAd::ShowRewardVideoAd() {
  VideoAdNetwork* net = Network();
  if (!net) return;
  auto self = ref(this);
  // The video may outlast this component, in which case its result is dropped.
  net->Show(kRewardedPlacement, [self](ShowResult r) {
    if (VideoNetworkAd* v = self.get()) v->HandleShowResult(r);
  });
}

void VideoNetworkAd::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: log::Error("Video failed to show"); break;
    case ShowResult::Skipped: log::Warn("Video was skipped - Do NOT reward the player"); break;
    case ShowResult::Finished: log::Debug("Video completed - Offer a reward to the player"); break;
  }
  // All results are passed on, so the listener must grant a reward for Finished only; nothing is
  // granted here.
  if (onRewardResult) onRewardResult(result);
}

}  // namespace Common
