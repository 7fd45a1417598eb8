// The analytics manager: every design event and every sale passes here on
// its way to the analytics service. The events are also kept in order for
// the console to read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/singleton.h"
#include "platform/services/analytics.h"

class AnalyticsManager : public tessoro::platform::PersistentSingleton<AnalyticsManager> {
 public:
  void LogCustom(const std::string& eventName);
  // One business event; the price is already in minor units (cents).
  void LogPurchase(double price, const std::string& currency, bool success, const std::string& itemName,
                   const std::string& itemType, const std::string& itemId);
  // Events sent since the last call, oldest first.
  std::vector<std::string> TakeEvents();
  std::vector<std::string> TakeBusinessEvents();

 protected:
  void GameSetup() override;

 private:
  std::unique_ptr<tessoro::platform::AnalyticsService> service_;
  std::vector<std::string> sent_;
  std::vector<std::string> business_;
};
