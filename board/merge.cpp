#include "board/merge.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "board/explosion.h"

namespace tessoro::board {

using Common::CUBE_TYPE;

namespace {

// Applies the value changes of one merge: absorbed cells empty, the target
// grows by one unless it is SEVEN (the explosion clears it).
void ApplyMerge(Values& values, const std::vector<int>& group) {
  CUBE_TYPE& target = values[static_cast<std::size_t>(group.front())];
  if (target <= CUBE_TYPE::SIX) {
    target = static_cast<CUBE_TYPE>(static_cast<int32_t>(target) + 1);
  }
  for (std::size_t i = 1; i < group.size(); ++i) {
    values[static_cast<std::size_t>(group[i])] = CUBE_TYPE::ZERO;
  }
}

}  // namespace

std::vector<MergeStep> ResolveDrop(Values& values, DropScore& s,
                                   std::vector<int> waitingProcessCubeList) {
  for (int cell : waitingProcessCubeList) {
    if (!IsCellIndex(cell)) {
      throw std::out_of_range("ResolveDrop: queued cell index " + std::to_string(cell) +
                              " is outside 0.." + std::to_string(kCellCount - 1));
    }
  }

  std::vector<MergeStep> steps;
  bool generateNewCube = true;
  while (generateNewCube) {
    generateNewCube = false;
    for (int cell : waitingProcessCubeList) {
      const CUBE_TYPE originType = values[static_cast<std::size_t>(cell)];
      if (originType == CUBE_TYPE::ZERO) {
        continue;
      }
      std::vector<int> group = CheckCanGenerateNewCube(values, cell);
      if (group.size() <= 2) {
        continue;
      }

      ApplyMerge(values, group);
      MergeStep step{cell, originType, std::move(group), false, {}};
      step.exploded = BookMerge(s, originType, static_cast<int>(step.group.size()));
      if (step.exploded) {
        step.exploded_cells = Explode(values, s, cell);
      }
      steps.push_back(std::move(step));
      generateNewCube = true;
      break;
    }
  }

  ResolveDrop(s);
  return steps;
}

}  // namespace tessoro::board
