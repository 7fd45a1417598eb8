/*
 * Passes design events and purchases on to a file-backed analytics service and keeps its own
 * record of them. An event goes to the service, to a list that the Take methods empty, and to the
 * short recent list kept by Remember. The service exists only after GameSetup; an event logged
 * earlier is still listed and counted, but not sent.
 */
#include "services/analytics_manager.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "services/service_settings.h"

void AnalyticsManager::GameSetup() {
  PersistentSingleton::GameSetup();
  service_ = std::make_unique<tessoro::platform::FileAnalytics>(engine().files(), engine().config().dataDir / "analytics.jsonl",
                                                                 services::ServiceSettings::Of(engine()).analyticsGameKey);
  service_->Initialize();
}

void AnalyticsManager::LogCustom(const std::string& eventName) {
  tessoro::platform::log::Debug("analytics: {}", eventName);
  if (service_) service_->DesignEvent(eventName);
  sent_.push_back(eventName);
  Remember(false, eventName);
}

void AnalyticsManager::LogPurchase(double price, const std::string& currency, bool, const std::string& itemName,
                                   const std::string& itemType, const std::string& itemId) {
  // Cuts toward zero instead of rounding: 199.9 becomes 199.
  const auto amount = static_cast<long long>(std::trunc(price));
  if (service_) service_->BusinessEvent(currency, amount, itemType, itemId, itemName);
  business_.push_back(fmt::format("{}:{}:{}:{}:{}", currency, amount, itemType, itemId, itemName));
  Remember(true, fmt::format("{} {} {} {}", itemId, amount, currency, itemName));
}

void AnalyticsManager::Remember(bool business, std::string text) {
  recent_.push_front({engine().clock().realTime, business, std::move(text)});
  // One event is added per call, so dropping one is enough to hold the limit. The count keeps
  // growing, so a reader can notice a new event even when the list's length stays the same.
  if (recent_.size() > kRecentKept) recent_.pop_back();
  ++sentCount_;
}

std::vector<std::string> AnalyticsManager::TakeEvents() { return std::exchange(sent_, {}); }
std::vector<std::string> AnalyticsManager::TakeBusinessEvents() { return std::exchange(business_, {}); }
