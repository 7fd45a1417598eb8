// The analytics manager: every design event the game sends passes here. The
// events are kept in order (the console reads them); the analytics service
// behind it arrives with the analytics step.
#pragma once

#include <string>
#include <vector>

#include "platform/core/singleton.h"

class AnalyticsManager : public tessoro::platform::PersistentSingleton<AnalyticsManager> {
 public:
  void LogCustom(const std::string& eventName);
  // One business event; the price is already in minor units (cents).
  void LogPurchase(double price, const std::string& currency, bool success, const std::string& itemName,
                   const std::string& itemType, const std::string& itemId);
  std::vector<std::string> TakeBusinessEvents();
  // Events sent since the last call, oldest first.
  std::vector<std::string> TakeEvents();

 private:
  std::vector<std::string> sent_;
  std::vector<std::string> business_;
};
