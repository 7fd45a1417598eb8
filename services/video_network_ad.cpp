#include "services/video_network_ad.h"

#include "board/macros.h"
#include "board/saturating_int.h"
#include "game/game_mng.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace Common {

namespace {
constexpr const char* kRewardedPlacement = "rewardedVideo";

bool AdsRemoved(Object& networkObject) {
  return networkObject.scene().engine().store().GetInt(Macros::kUserSettingsRemovedAd, 0) == 1;
}
}  // namespace

void VideoNetworkAd::Bind(Fields& f) {
  network_ = f.ObjectAt("sdk");
  if (network_ && !network_->GetComponent<VideoAdNetwork>()) f.Error("sdk", "the object carries no video ad network");
}

void VideoNetworkAd::Awake() { current_ = network_; }

void VideoNetworkAd::OnDestroy() {
  if (current_.raw() == network_.raw()) current_.reset();
}

VideoAdNetwork* VideoNetworkAd::Network() {
  Object* o = current_.get();
  return o ? o->GetComponent<VideoAdNetwork>() : nullptr;
}

void VideoNetworkAd::LoadVideoNetworkAds() {
  // A game ID that is not set (the settings named it at start-up) leaves the network off.
  if (VideoAdNetwork* net = Network()) net->Initialize(services::ServiceSettings::Get().videoNetworkGameId);
}

void VideoNetworkAd::ShowVideoAd() {
  Object* o = current_.get();
  VideoAdNetwork* net = Network();
  if (!net || AdsRemoved(*o)) return;
  net->Show("", nullptr);
}

bool VideoNetworkAd::AdIsReady() {
  VideoAdNetwork* net = Network();
  return net && net->IsReady("");
}

void VideoNetworkAd::ShowRewardVideoAd() {
  if (VideoAdNetwork* net = Network()) net->Show(kRewardedPlacement, &VideoNetworkAd::HandleShowResult);
}

void VideoNetworkAd::HandleShowResult(ShowResult result) {
  GameMng* g = GameMng::instance.get();
  switch (result) {
    case ShowResult::Failed: log::Error("Video failed to show"); break;
    case ShowResult::Skipped: log::Warn("Video was skipped - Do NOT reward the player"); break;
    case ShowResult::Finished:
      log::Debug("Video completed - Offer a reward to the player");
      if (g) g->gainCoins = tessoro::board::SatMul(g->gainCoins, 2);
      break;
  }
  if (g) g->ChangeToGameStatus(GAME_STATUS::END);
}

}  // namespace Common
