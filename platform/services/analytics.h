// The analytics service: design events by ID and business events. Its
// stand-in appends every event as a line of JSON to a log in the player's
// data folder, where it can be read while the game runs, keeping the newest
// events within a size budget (bounded_log.h). Without a game key
// the service stays off and keeps nothing.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/store/bounded_log.h"

namespace tessoro::platform {

class Files;

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void Initialize() = 0;
  virtual void DesignEvent(const std::string& eventId) = 0;
  virtual void BusinessEvent(const std::string& currency, long long amount, const std::string& itemType,
                             const std::string& itemId, const std::string& cartType) = 0;
};

class FileAnalytics : public AnalyticsService {
 public:
  FileAnalytics(Files& files, std::filesystem::path file, std::string gameKey)
      : files_(files), log_(files, std::move(file)), gameKey_(std::move(gameKey)) {}
  FileAnalytics(const FileAnalytics&) = delete;
  FileAnalytics& operator=(const FileAnalytics&) = delete;
  void Initialize() override;
  void DesignEvent(const std::string& eventId) override;
  void BusinessEvent(const std::string& currency, long long amount, const std::string& itemType,
                     const std::string& itemId, const std::string& cartType) override;

 private:
  // One line: the fields plus the time, game key, session and kind.
  void Write(const char* kind, nlohmann::json fields);
  void Append(std::string_view text);
  Files& files_;
  BoundedLog log_;  // kept to its budget: the oldest events go first
  std::string gameKey_;
  bool keeping_ = false;  // the log could be opened for appending
  std::string session_;
};

}  // namespace tessoro::platform
