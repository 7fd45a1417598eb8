/*
 * Converts between cell indices and coordinates, and gathers connected cells of equal value by a
 * recursive flood fill. The fill works through one list that is both its result and its record of
 * visited cells, so whatever the list holds at the start affects where the fill can go. The group
 * search and the test for an adjacent empty pair both run this fill in four directions from a
 * cell. The board values are only read here, never changed.
 */
#include "board/board.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tessoro::board {

using Common::CUBE_TYPE;

namespace {

// Checked at the public entry so the message names the function that was called; otherwise the
// throw would come from IndexToCoordinate inside a step.
void RequireCellIndex(int index, const char* caller) {
  if (!IsCellIndex(index)) {
    throw std::out_of_range(std::string(caller) + ": cell index " + std::to_string(index) +
                            " is outside 0.." + std::to_string(kCellCount - 1));
  }
}

// Appends neighbour when it continues cell's group; tells whether it did.
bool Take(const Values& values, int cell, int neighbour, std::vector<int>& list) {
  const auto n = static_cast<std::size_t>(neighbour);
  if (values[n] != values[static_cast<std::size_t>(cell)]) {
    return false;
  }
  // This search ends the recursion: in a 2x2 block of equal cells the steps would otherwise circle
  // forever. As each deeper call first appends a new cell, the depth stays within 25.
  if (std::find(list.begin(), list.end(), neighbour) != list.end()) {
    return false;
  }
  list.push_back(neighbour);
  return true;
}

// The recursive steps work on indices already known to be valid. The edge test
// always comes first so no neighbour index is formed off the board.
void StepLeft(const Values& values, int cell, std::vector<int>& list);
void StepUp(const Values& values, int cell, std::vector<int>& list);
void StepRight(const Values& values, int cell, std::vector<int>& list);
void StepDown(const Values& values, int cell, std::vector<int>& list);

void StepLeft(const Values& values, int cell, std::vector<int>& list) {
  const Coordinate c = IndexToCoordinate(cell);
  if (c.x == kMinCoordinate) return;
  const int n = CoordinateToCubeListIndex(c.x - 1, c.y);
  if (!Take(values, cell, n, list)) return;
  StepLeft(values, n, list);
  StepUp(values, n, list);
  StepDown(values, n, list);
}

void StepUp(const Values& values, int cell, std::vector<int>& list) {
  const Coordinate c = IndexToCoordinate(cell);
  // Without this test, row 3 of column -2 would give -10 + 3 + 12 = 5, the valid index of (-1,
  // -2), and the fill would jump to the next column.
  if (c.y == kMaxCoordinate) return;
  const int n = CoordinateToCubeListIndex(c.x, c.y + 1);
  if (!Take(values, cell, n, list)) return;
  StepLeft(values, n, list);
  StepUp(values, n, list);
  StepRight(values, n, list);
}

// Goes down before up, while the other steps that can turn left do so first. Changing the order
// keeps the same group but reorders the list.
void StepRight(const Values& values, int cell, std::vector<int>& list) {
  const Coordinate c = IndexToCoordinate(cell);
  if (c.x == kMaxCoordinate) return;
  const int n = CoordinateToCubeListIndex(c.x + 1, c.y);
  if (!Take(values, cell, n, list)) return;
  StepDown(values, n, list);
  StepUp(values, n, list);
  StepRight(values, n, list);
}

void StepDown(const Values& values, int cell, std::vector<int>& list) {
  const Coordinate c = IndexToCoordinate(cell);
  if (c.y == kMinCoordinate) return;
  const int n = CoordinateToCubeListIndex(c.x, c.y - 1);
  if (!Take(values, cell, n, list)) return;
  StepLeft(values, n, list);
  StepDown(values, n, list);
  StepRight(values, n, list);
}

// Cells reached by an earlier direction are refused by the later ones, so a ring of equal cells is
// listed without duplicates.
void StepAllFrom(const Values& values, int cell, std::vector<int>& list) {
  StepLeft(values, cell, list);
  StepUp(values, cell, list);
  StepRight(values, cell, list);
  StepDown(values, cell, list);
}

}  // namespace

// The 12 moves the lowest cell to zero: (-2, -2) gives -10 - 2 + 12 = 0. The range is not checked
// here.
int CoordinateToCubeListIndex(int x, int y) { return y + x * kBoardSide + 12; }

bool IsCellIndex(int index) { return index >= 0 && index < kCellCount; }

Coordinate IndexToCoordinate(int index) {
  RequireCellIndex(index, "IndexToCoordinate");
  // Index 7 gives 7 / 5 - 2 = -1 and 7 % 5 - 2 = 0, so cell (-1, 0).
  return Coordinate{index / kBoardSide + kMinCoordinate, index % kBoardSide + kMinCoordinate};
}

void CheckLeft(const Values& values, int cellIndex, std::vector<int>& needToBeConvert) {
  RequireCellIndex(cellIndex, "CheckLeft");
  StepLeft(values, cellIndex, needToBeConvert);
}

void CheckUp(const Values& values, int cellIndex, std::vector<int>& needToBeConvert) {
  RequireCellIndex(cellIndex, "CheckUp");
  StepUp(values, cellIndex, needToBeConvert);
}

void CheckRight(const Values& values, int cellIndex, std::vector<int>& needToBeConvert) {
  RequireCellIndex(cellIndex, "CheckRight");
  StepRight(values, cellIndex, needToBeConvert);
}

void CheckDown(const Values& values, int cellIndex, std::vector<int>& needToBeConvert) {
  RequireCellIndex(cellIndex, "CheckDown");
  StepDown(values, cellIndex, needToBeConvert);
}

std::vector<int> CheckCanGenerateNewCube(const Values& values, int cell) {
  RequireCellIndex(cell, "CheckCanGenerateNewCube");
  // Seeding the list puts the cell at the front, where ApplyMerge expects its target, and stops a
  // loop from appending it again.
  std::vector<int> group{cell};
  StepAllFrom(values, cell, group);
  return group;
}

bool CheckCanGenerateDoubleCubes(const Values& values) {
  // One list shared by every start cell: the steps from an empty cell only
  // collect empty neighbours, so two entries mean an adjacent empty pair.
  std::vector<int> empties;
  for (int i = 0; i < kCellCount; ++i) {
    if (empties.size() > 1) {
      return true;
    }
    if (values[static_cast<std::size_t>(i)] != CUBE_TYPE::ZERO) {
      continue;
    }
    // With just cells 0 and 1 empty, the start at 0 appends 1 and the start at 1 appends 0. A lone
    // empty cell appends nothing.
    StepAllFrom(values, i, empties);
  }
  // Repeated after the loop because a pair such as 23 and 24 is complete only after the last start
  // cell.
  return empties.size() > 1;
}

bool CheckGameOver(const Values& values) {
  return std::none_of(values.begin(), values.end(),
                      [](CUBE_TYPE v) { return v == CUBE_TYPE::ZERO; });
}

}  // namespace tessoro::board
