// The 5x5 board as plain values: cell index <-> coordinate, the neighbour
// flood-fill that collects groups of equal cells, and the full-board test.
#pragma once

#include <array>
#include <vector>

#include "board/types.h"

namespace tessoro::board {

inline constexpr int kBoardSide = 5;
inline constexpr int kCellCount = kBoardSide * kBoardSide;
inline constexpr int kMinCoordinate = -2;
inline constexpr int kMaxCoordinate = 2;

// Cell (x, y) is at index x * 5 + y + 12; x is the column -2..2 left to right,
// y the row -2..2 bottom to top.
using Values = std::array<Common::CUBE_TYPE, kCellCount>;

struct Coordinate {
  int x;
  int y;
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

int CoordinateToCubeListIndex(int x, int y);

bool IsCellIndex(int index);

// Throws std::out_of_range when index is not 0..24.
Coordinate IndexToCoordinate(int index);

// Flood-fill steps: look from cellIndex at one neighbour; if it holds the same
// value and is not yet in needToBeConvert, append it and carry on from it in
// the three directions other than back. The append order matters to callers
// (the merge animation reads the list in this order). None of them ever
// appends cellIndex itself unless a loop of equal cells leads back to it.
// Throw std::out_of_range when cellIndex is not 0..24.
void CheckLeft(const Values& values, int cellIndex, std::vector<int>& needToBeConvert);
void CheckUp(const Values& values, int cellIndex, std::vector<int>& needToBeConvert);
void CheckRight(const Values& values, int cellIndex, std::vector<int>& needToBeConvert);
void CheckDown(const Values& values, int cellIndex, std::vector<int>& needToBeConvert);

// The connected group of cell's value: cell first, then the rest in discovery
// order (Left, Up, Right, Down). Throws std::out_of_range for a bad cell.
std::vector<int> CheckCanGenerateNewCube(const Values& values, int cell);

// True when two orthogonally adjacent cells are empty, i.e. a two-tile piece
// fits somewhere.
bool CheckCanGenerateDoubleCubes(const Values& values);

// True when no cell is empty.
bool CheckGameOver(const Values& values);

}  // namespace tessoro::board
