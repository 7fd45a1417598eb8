// The leaderboard service's stand-in: sign-in succeeds after a moment unless
// the console takes the service offline; reported scores are kept in a file
// of the player's data folder (one it cannot read is kept aside, never saved
// over); the leaderboard screen lists the best ones.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/services/leaderboard.h"

namespace tessoro::platform {

class Text;

class LeaderboardSandbox : public Component, public LeaderboardService {
 public:
  bool online = true;
  double delaySeconds = 0.4;

  void Bind(Fields& f) override;
  const HandlerTable* Handlers() const override;

  void Initialize(const LeaderboardClientConfig& config) override;
  void SetDebugLog(bool on) override { debugLog_ = on; }
  void Activate() override { active_ = true; }
  void Authenticate(std::function<void(bool)> done) override;
  void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
  void ShowLeaderboardUI() override;

  bool signedIn() const { return signedIn_; }
  // The scores kept for a board, best first.
  std::vector<int64_t> Scores(const std::string& boardId) const;

 private:
  void Later(double seconds, std::function<void()> f) { StartRoutine(CallLater(seconds, std::move(f))); }
  void Load();
  void Save() const;
  void Refresh();

  ObjectRef view_;
  Ref<Text> status_;
  std::vector<Ref<Text>> rows_;
  std::string boardId_;
  std::map<std::string, std::vector<int64_t>> boards_;
  std::string saveBlocked_;  // why the file on disk must not be replaced
  bool signedIn_ = false, active_ = false, debugLog_ = true, initialised_ = false;
};

}  // namespace tessoro::platform
