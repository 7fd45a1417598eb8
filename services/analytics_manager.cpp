#include "services/analytics_manager.h"

#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "platform/core/log.h"

void AnalyticsManager::LogCustom(const std::string& eventName) {
  tessoro::platform::log::Debug("analytics: {}", eventName);
  sent_.push_back(eventName);
}

std::vector<std::string> AnalyticsManager::TakeEvents() { return std::exchange(sent_, {}); }

void AnalyticsManager::LogPurchase(double price, const std::string& currency, bool, const std::string& itemName,
                                   const std::string& itemType, const std::string& itemId) {
  const auto amount = static_cast<long long>(std::trunc(price));
  const std::string ev = fmt::format("{}:{}:{}:{}:{}", currency, amount, itemType, itemId, itemName);
  tessoro::platform::log::Debug("analytics business event: {}", ev);
  business_.push_back(ev);
}

std::vector<std::string> AnalyticsManager::TakeBusinessEvents() { return std::exchange(business_, {}); }
