// The ad SDK's rating prompt as the game's start-up uses it.
#pragma once

namespace services {

class RatingPrompt {
 public:
  static void SetFirstShowHours(int hours);
  static void ShowRatingDialog();
};

}  // namespace services
