// Which frame of a drop is the busiest, from the cost of every frame over a
// few plays of the same drop: the frame whose median cost is highest, so that
// a spike from the machine in one play does not pick it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tessoro::bench {

struct Busiest {
  int frame = -1;
  double seconds = 0;      // its median cost
  double meanSeconds = 0;  // the mean over all frames of their medians
};

// costs[frame][play]; every frame needs one cost from each play.
inline std::optional<Busiest> BusiestOf(std::vector<std::vector<double>> costs, std::string* error) {
  if (costs.empty() || costs.front().empty()) {
    *error = "no frame was timed";
    return std::nullopt;
  }
  const std::size_t plays = costs.front().size();
  Busiest b;
  double sum = 0;
  for (std::size_t f = 0; f < costs.size(); ++f) {
    auto& c = costs[f];
    if (c.size() != plays) {
      *error = "the drop did not take the same number of frames every time";
      return std::nullopt;
    }
    std::nth_element(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(plays / 2), c.end());
    const double median = c[plays / 2];
    sum += median;
    if (b.frame < 0 || median > b.seconds) b = {static_cast<int>(f), median, 0};
  }
  b.meanSeconds = sum / static_cast<double>(costs.size());
  return b;
}

}  // namespace tessoro::bench
