// One whole drop resolution on plain values, without animation: the reference
// the animated resolution in the game must agree with, and a benchmark subject.
#pragma once

#include <optional>
#include <vector>

#include "board/board.h"
#include "board/scoring.h"
#include "board/types.h"

namespace tessoro::board {

// The merge a pass makes: the group of target's value, target first.
struct Merge {
  int target;
  Common::CUBE_TYPE originType;
  std::vector<int> group;
};

// The next pass of a drop: the first cell of the queue (tried in order) that
// holds a value whose group has three or more cells; none when the drop has
// nothing more to merge. Throws std::out_of_range for a queued index outside
// 0..24.
std::optional<Merge> FindMerge(const Values& values, const std::vector<int>& waitingProcessCubeList);

// What a merge leaves: the absorbed cells empty, the target one value higher
// unless it is SEVEN (its explosion clears it).
void ApplyMerge(Values& values, const std::vector<int>& group);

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
