// The leaderboard: signs the player in at start-up, posts new Normal-mode
// high scores, and opens the leaderboard screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"

namespace tessoro::platform {
class LeaderboardService;
}

namespace Common {

class GameCenter : public tessoro::platform::Component {
 public:
  // The sign-in of this run.
  bool loginSuccessful = false;
  // The leaderboard issued for the game, from the service settings; empty
  // when none is set (then nothing is posted).
  std::string leaderboard_tessoro_block;

  void Bind(tessoro::platform::Fields& f) override;
  void Start() override;

  void ShowLeaderBoard();
  void PostScoreToLeaderBoard(const std::string& lId, int32_t _score);
  void ProcessAuthentication(bool success);

 private:
  tessoro::platform::LeaderboardService* Service() const;
  tessoro::platform::ObjectRef service_;
};

}  // namespace Common
