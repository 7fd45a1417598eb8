// Weighted draw of a new tile value: higher values are rarer, and a value can
// be excluded so the two tiles of a double piece always differ.
#pragma once

#include <array>

#include "board/types.h"

namespace tessoro::board {

// Weight of entry i belongs to value i + 1 (ONE ... SEVEN).
inline constexpr std::array<float, 7> kWeights{30, 30, 20, 20, 15, 15, 10};

// Draws an entry from start..end (entry indices, value - 1), leaving out entry
// kickout (any number outside 0..6 for none), using the caller's fraction u in
// [0, 1]. Returns the chosen value 1..7 as a whole-numbered float; returns 7
// when nothing was chosen, which happens only for u exactly 1.
float Choose(int start, int end, int kickout, float u);

// What a tile of a new piece gets: a value from ONE to maxType, never
// kickoutValue (pass -1 for none).
Common::CUBE_TYPE DrawTileValue(Common::CUBE_TYPE maxType, int kickoutValue, float u);

}  // namespace tessoro::board
