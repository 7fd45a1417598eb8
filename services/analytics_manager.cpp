#include "services/analytics_manager.h"

#include <utility>

#include "platform/core/log.h"

void AnalyticsManager::LogCustom(const std::string& eventName) {
  tessoro::platform::log::Debug("analytics: {}", eventName);
  sent_.push_back(eventName);
}

std::vector<std::string> AnalyticsManager::TakeEvents() { return std::exchange(sent_, {}); }
