/*
 * Finds groups of three or more around the queued cells, merges each into its queued cell, and
 * repeats until no queued cell has such a group. Each round changes the board first, then books
 * the score, then runs an explosion if the booking calls for one, so the next search sees the
 * result.
 */
#include "board/merge.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "board/explosion.h"

namespace tessoro::board {

using Common::CUBE_TYPE;

namespace {

void RequireQueue(const std::vector<int>& queue, const char* caller) {
  for (int cell : queue) {
    if (!IsCellIndex(cell)) {
      throw std::out_of_range(std::string(caller) + ": queued cell index " + std::to_string(cell) +
                              " is outside 0.." + std::to_string(kCellCount - 1));
    }
  }
}

std::optional<Merge> FindCheckedMerge(const Values& values, const std::vector<int>& queue) {
  for (int cell : queue) {
    const CUBE_TYPE originType = values[static_cast<std::size_t>(cell)];
    // Empty cells also form groups of equal value, and a queued cell may have been cleared by an
    // earlier merge.
    if (originType == CUBE_TYPE::ZERO) continue;
    std::vector<int> group = CheckCanGenerateNewCube(values, cell);
    // The queued cell counts itself, so two matching neighbours suffice. The first match in queue
    // order wins.
    if (group.size() > 2) return Merge{cell, originType, std::move(group)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Merge> FindMerge(const Values& values, const std::vector<int>& waitingProcessCubeList) {
  RequireQueue(waitingProcessCubeList, "FindMerge");
  return FindCheckedMerge(values, waitingProcessCubeList);
}

void ApplyMerge(Values& values, const std::vector<int>& group) {
  if (group.empty()) return;
  CUBE_TYPE& target = values[static_cast<std::size_t>(group.front())];
  // A SEVEN keeps its value; its cell is cleared by the explosion instead.
  if (target <= CUBE_TYPE::SIX) {
    target = static_cast<CUBE_TYPE>(static_cast<int32_t>(target) + 1);
  }
  for (std::size_t i = 1; i < group.size(); ++i) {
    values[static_cast<std::size_t>(group[i])] = CUBE_TYPE::ZERO;
  }
}

std::vector<MergeStep> ResolveDrop(Values& values, DropScore& s,
                                   std::vector<int> waitingProcessCubeList) {
  RequireQueue(waitingProcessCubeList, "ResolveDrop");
  std::vector<MergeStep> steps;
  // The search restarts at the front of the unchanged queue, so a raised cell can merge again:
  // FOURs at 12, 11 and 10 leave a FIVE at 12, which is tried next. Each merge removes at least
  // two tiles, so the loop ends.
  while (auto merge = FindCheckedMerge(values, waitingProcessCubeList)) {
    ApplyMerge(values, merge->group);
    MergeStep step{merge->target, merge->originType, std::move(merge->group), false, {}};
    step.exploded = BookMerge(s, step.originType, static_cast<int>(step.group.size()));
    if (step.exploded) step.exploded_cells = Explode(values, s, step.target);
    steps.push_back(std::move(step));
  }
  // The one-argument overload acts on the score alone, and runs even if nothing merged.
  ResolveDrop(s);
  return steps;
}

}  // namespace tessoro::board
