/*
 * Works out the block around a centre cell and either sums its tiles' values or empties it while
 * booking those values. Both paths walk the same clipped block and leave the centre out of the
 * points.
 */
#include "board/explosion.h"

#include <algorithm>
#include <cstddef>

namespace tessoro::board {

using Common::CUBE_TYPE;

std::vector<int> ExplosionBlock(int centreIndex) {
  const Coordinate c = IndexToCoordinate(centreIndex);
  std::vector<int> block;
  block.reserve(9);
  // Clamping both ranges keeps each index on the board: centre 0, a corner, yields 0, 1, 5 and 6.
  for (int col = std::max(c.x - 1, kMinCoordinate); col <= std::min(c.x + 1, kMaxCoordinate);
       ++col) {
    for (int row = std::max(c.y - 1, kMinCoordinate); row <= std::min(c.y + 1, kMaxCoordinate);
         ++row) {
      block.push_back(CoordinateToCubeListIndex(col, row));
    }
  }
  return block;
}

int32_t ExplosionPoints(const Values& values, int centreIndex) {
  int32_t points = 0;
  for (int cell : ExplosionBlock(centreIndex)) {
    if (cell != centreIndex) {
      points += static_cast<int32_t>(values[static_cast<std::size_t>(cell)]);
    }
  }
  return points;
}

std::vector<int> Explode(Values& values, DropScore& s, int centreIndex) {
  std::vector<int> emptied;
  for (int cell : ExplosionBlock(centreIndex)) {
    CUBE_TYPE& value = values[static_cast<std::size_t>(cell)];
    if (value == CUBE_TYPE::ZERO) {
      continue;
    }
    if (cell != centreIndex) {
      // The value must be collected before the cell is zeroed below, since it is a reference into
      // the board.
      CollectPoints(s, static_cast<int32_t>(value));
    }
    value = CUBE_TYPE::ZERO;
    emptied.push_back(cell);
  }
  // Runs even when the block held no tile.
  RefreshGamingScoreView(s, true);
  return emptied;
}

}  // namespace tessoro::board
