/*
 * Passes the rating prompt's calls on to the ad SDK; while there is no ads manager or SDK, a call
 * is dropped, not queued.
 */
#include "services/rating.h"

#include "services/ads_manager.h"

namespace services {

namespace {
tessoro::platform::AdSdk* Sdk() {
  AdsManager* ads = AdsManager::Instance();
  return ads ? ads->sdk() : nullptr;
}
}  // namespace

void RatingPrompt::SetFirstShowHours(int hours) {
  if (auto* sdk = Sdk()) sdk->SetRatingFirstShowHours(hours);
}

void RatingPrompt::ShowRatingDialog() {
  if (auto* sdk = Sdk()) sdk->ShowRatingDialog();
}

}  // namespace services
