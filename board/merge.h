// One whole drop resolution on plain values, without animation: the reference
// the animated resolution in the game must agree with, and a benchmark subject.
#pragma once

#include <vector>

#include "board/board.h"
#include "board/scoring.h"
#include "board/types.h"

namespace tessoro::board {

struct MergeStep {
  int target;                       // the queued cell the group merged into
  Common::CUBE_TYPE originType;     // the group's value before the merge
  std::vector<int> group;           // target first, then the absorbed cells in discovery order
  bool exploded;                    // a group of SEVENs: the block around target blew up
  std::vector<int> exploded_cells;  // cells the explosion emptied (those that held a tile)
};

// Resolves the drop that filled the cells of waitingProcessCubeList (in the
// order they are tried: for a double piece the lower value first). Each pass
// merges at most one group, at the first queued cell whose group has three or
// more cells, then starts again from the queue's start; a pass without a merge
// ends the drop with the final banking. Returns the merges in order.
// Throws std::out_of_range, before changing anything, for a queued index
// outside 0..24.
std::vector<MergeStep> ResolveDrop(Values& values, DropScore& s,
                                   std::vector<int> waitingProcessCubeList);

}  // namespace tessoro::board
