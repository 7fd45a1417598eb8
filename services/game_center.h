// The leaderboard component; sign-in and posting come with the leaderboard step.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/object.h"

class GameCenter : public tessoro::platform::Component {
 public:
  static void PostScoreToLeaderBoard(const std::string& leaderboardId, int32_t score);
};
