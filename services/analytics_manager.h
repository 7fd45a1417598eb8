// The analytics manager: every design event and every sale passes here on
// its way to the analytics service. The events are also kept in order for
// the console to read, and the latest few for the events log on screen.
#pragma once

#include <cstdint>
#include <deque>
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

  struct Sent {
    double at;  // seconds since start
    bool business;
    std::string text;
  };
  static constexpr std::size_t kRecentKept = 12;
  // The latest events, newest first, and how many were sent in all (it
  // changes whenever the list does).
  const std::deque<Sent>& Recent() const { return recent_; }
  std::uint64_t sentCount() const { return sentCount_; }

 protected:
  void GameSetup() override;

 private:
  std::unique_ptr<tessoro::platform::AnalyticsService> service_;
  std::vector<std::string> sent_;
  std::vector<std::string> business_;
  void Remember(bool business, std::string text);
  std::deque<Sent> recent_;
  std::uint64_t sentCount_ = 0;
};
