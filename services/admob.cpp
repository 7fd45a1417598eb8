/*
 * Creates a banner and an interstitial from an ad network component, which is looked up on the
 * bound scene object at each request. LoadAds asks for both unless the store marks ads as removed;
 * showing is a separate step that works on what an earlier request created. RequestBanner and
 * RequestInterstitial do not read that mark themselves, so a direct call to either goes ahead
 * whatever it says.
 */
#include "services/admob.h"

#include "board/macros.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/store/settings_store.h"
#include "services/service_settings.h"

using namespace tessoro::platform;

namespace Common {

void Admob::Bind(Fields& f) {
  sdkObject_ = f.ObjectAt("sdk");
  // An unset object passes here and leaves the later requests without effect; an object that lacks
  // the network component is reported.
  if (sdkObject_ && !Network()) f.Error("sdk", "the object carries no banner ad network");
}

void Admob::OnDestroy() {
  // The banner belongs to the network of this scene; it goes with it.
  bannerView.reset();
  interstitial.reset();
}

BannerAdNetwork* Admob::Network() const {
  Object* o = sdkObject_.get();
  return o ? o->GetComponent<BannerAdNetwork>() : nullptr;
}

bool Admob::AdsRemoved() const { return engine().store().GetInt(Macros::kUserSettingsRemovedAd, 0) == 1; }

void Admob::LoadAds() {
  if (AdsRemoved()) return;
  RequestBanner();
  RequestInterstitial();
}

// An ad unit that is not set (the settings named it at start-up) stays off.
void Admob::RequestBanner() {
  BannerAdNetwork* net = Network();
  const std::string& unit = services::ServiceSettings::Of(engine()).admobBannerUnit;
  if (!net || unit.empty()) return;
  bannerView = net->CreateBanner(unit, BannerSize::SmartBanner, BannerPosition::Bottom);
  bannerView->LoadAd();
}

void Admob::RequestInterstitial() {
  BannerAdNetwork* net = Network();
  const std::string& unit = services::ServiceSettings::Of(engine()).admobInterstitialUnit;
  if (!net || unit.empty()) return;
  interstitial = net->CreateUnitInterstitial(unit);
  interstitial->LoadAd();
}

void Admob::GameOver() {
  if (AdsRemoved()) return;
  // An interstitial that is still loading is skipped, not waited for.
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
}

void Admob::ShowBanner() {
  log::Debug("ShowBanner");
  if (bannerView) bannerView->Show();
}

void Admob::HideBanner() {
  log::Debug("HideBanner");
  if (bannerView) bannerView->Hide();
}

}  // namespace Common
