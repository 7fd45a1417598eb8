#include "services/ads_manager.h"

#include "platform/core/engine.h"

bool AdsManager::RewardedVideoAdEnabled() const { return false; }

void AdsManager::ShowRewardedAd() {}

void AdsManager::ShowInterstitialAd() {}

void AdsManager::ShowExitAd() { engine().RequestQuit(); }
