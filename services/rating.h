// The ad SDK's rating prompt as the game start-up uses it; the prompt itself
// comes with the services step.
#pragma once

namespace services {

class RatingPrompt {
 public:
  static void SetFirstShowHours(int hours);
  static void ShowRatingDialog();
};

}  // namespace services
