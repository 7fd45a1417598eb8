#include "services/rating.h"

namespace services {

void RatingPrompt::SetFirstShowHours(int) {}
void RatingPrompt::ShowRatingDialog() {}

}  // namespace services
