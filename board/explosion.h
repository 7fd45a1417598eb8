// The explosion around one centre cell: the block of up to 3x3 cells it
// empties and the points it scores.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/scoring.h"

namespace tessoro::board {

// The centre and its eight neighbours, cut off at the board's edge, column by
// column from the lowest column and row by row from the lowest row.
// Throws std::out_of_range when centreIndex is not 0..24.
std::vector<int> ExplosionBlock(int centreIndex);

// What the explosion scores: the values of the block's tiles other than the
// centre (a merge of SEVENs has already booked the centre).
int32_t ExplosionPoints(const Values& values, int centreIndex);

// Runs the explosion on the values: collects the points into s, empties the
// whole block and banks the drop points unmultiplied. Returns the cells that
// held a tile, in visit order (where the effects go; none for an empty block).
std::vector<int> Explode(Values& values, DropScore& s, int centreIndex);

}  // namespace tessoro::board
