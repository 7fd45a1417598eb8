// The leaderboard service: sign-in, score reports to a board, and the
// service's own leaderboard screen. Callbacks arrive from the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tessoro::platform {

struct LeaderboardClientConfig {
  bool savedGames = false;
  bool requestEmail = false;
  bool requestServerAuthCode = false;
  bool forceRefresh = false;
  bool requestIdToken = false;
};

class LeaderboardService {
 public:
  virtual ~LeaderboardService() = default;
  virtual void Initialize(const LeaderboardClientConfig& config) = 0;
  virtual void SetDebugLog(bool on) = 0;
  virtual void Activate() = 0;
  virtual void Authenticate(std::function<void(bool)> done) = 0;
  virtual void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) = 0;
  virtual void ShowLeaderboardUI() = 0;
};

}  // namespace tessoro::platform
