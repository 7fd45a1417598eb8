/*
 * Draws a tile value by zeroing the weights left out and walking the rest with a fraction of their
 * sum.
 */
#include "board/weights.h"

#include <cstddef>
#include <cstdint>

namespace tessoro::board {

float Choose(int start, int end, int kickout, float u) {
  std::array<float, 7> weights = kWeights;
  for (int i = 0; i < static_cast<int>(weights.size()); ++i) {
    if (i == kickout || i < start || i > end) {
      weights[static_cast<std::size_t>(i)] = 0.0f;
    }
  }

  float sum = 0.0f;
  for (float w : weights) {
    sum += w;
  }

  // For start 0, end 2 and kickout 0 the weights are 0, 30, 20; u = 0.7 gives r = 35, less 30
  // leaves 5, below 20, so 3.
  float r = sum * u;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    if (r < weights[i]) {
      return static_cast<float>(i + 1);
    }
    r -= weights[i];
  }
  // Reached only when u is exactly 1; the game then hands out the top value.
  return static_cast<float>(weights.size());
}

Common::CUBE_TYPE DrawTileValue(Common::CUBE_TYPE maxType, int kickoutValue, float u) {
  const float drawn = Choose(0, static_cast<int32_t>(maxType) - 1, kickoutValue - 1, u);
  return static_cast<Common::CUBE_TYPE>(static_cast<int32_t>(drawn));
}

}  // namespace tessoro::board
