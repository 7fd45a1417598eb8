// Drops for the resolution benchmark that merge, and mostly chain: the board
// is laid out round the drop cell with a pair of equal tiles for each step of
// the chain, so the dropped value joins the first pair, the value it becomes
// joins the next, and so on (a chain that reaches SEVEN explodes). The rest
// of the board is random but such as play leaves it, with no group of three.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/merge.h"
#include "board/scoring.h"

namespace tessoro::bench {

using Common::CUBE_TYPE;
using tessoro::board::Values;

struct DropCase {
  Values values;            // the board with the piece already in its cell
  std::vector<int> queue;   // the dropped cell
  CUBE_TYPE maxType;
  int plannedSteps = 0;     // the chain the pairs were laid out for
};

inline CUBE_TYPE RandomValue(std::mt19937_64& rng, int hi) {
  return static_cast<CUBE_TYPE>(std::uniform_int_distribution<int>(1, hi)(rng));
}

inline bool FitsWithoutGroup(Values& v, int cell, CUBE_TYPE t) {
  v[static_cast<std::size_t>(cell)] = t;
  const bool ok = tessoro::board::CheckCanGenerateNewCube(v, cell).size() < 3;
  if (!ok) v[static_cast<std::size_t>(cell)] = CUBE_TYPE::ZERO;
  return ok;
}

inline std::optional<int> CellAt(int x, int y) {
  if (x < tessoro::board::kMinCoordinate || x > tessoro::board::kMaxCoordinate ||
      y < tessoro::board::kMinCoordinate || y > tessoro::board::kMaxCoordinate)
    return std::nullopt;
  return tessoro::board::CoordinateToCubeListIndex(x, y);
}

inline bool Touches(int a, int b) {
  const auto p = tessoro::board::IndexToCoordinate(a), q = tessoro::board::IndexToCoordinate(b);
  return std::abs(p.x - q.x) + std::abs(p.y - q.y) == 1;
}

// A pair on the side `d` of the drop cell: its straight neighbour there and
// one more cell touching that neighbour but not the drop cell.
inline std::optional<std::pair<int, int>> PairOn(const Values& v, int drop, std::pair<int, int> d, std::mt19937_64& rng) {
  const auto c = tessoro::board::IndexToCoordinate(drop);
  const auto first = CellAt(c.x + d.first, c.y + d.second);
  if (!first || v[static_cast<std::size_t>(*first)] != CUBE_TYPE::ZERO) return std::nullopt;
  const auto f = tessoro::board::IndexToCoordinate(*first);
  std::vector<int> seconds;
  for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
    const auto s = CellAt(f.x + dx, f.y + dy);
    if (s && *s != drop && !Touches(*s, drop) && v[static_cast<std::size_t>(*s)] == CUBE_TYPE::ZERO) seconds.push_back(*s);
  }
  if (seconds.empty()) return std::nullopt;
  return std::pair{*first, seconds[std::uniform_int_distribution<std::size_t>(0, seconds.size() - 1)(rng)]};
}

// A drop laid out to chain; its plannedSteps may fall short of what was
// drawn where the drop cell has no room for as many pairs.
inline DropCase MakeChainCase(std::mt19937_64& rng) {
  DropCase c{};
  const int drop = std::uniform_int_distribution<int>(0, tessoro::board::kCellCount - 1)(rng);
  std::array<std::pair<int, int>, 4> sides{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
  std::shuffle(sides.begin(), sides.end(), rng);
  // One to four steps; a chain that ends on SEVEN explodes.
  const int wanted = std::uniform_int_distribution<int>(1, 4)(rng);
  const int first = std::uniform_int_distribution<int>(1, 8 - wanted)(rng);
  int steps = 0;
  for (auto side : sides) {
    if (steps == wanted) break;
    auto pair = PairOn(c.values, drop, side, rng);
    if (!pair) continue;
    const auto t = static_cast<CUBE_TYPE>(first + steps);
    c.values[static_cast<std::size_t>(pair->first)] = t;
    c.values[static_cast<std::size_t>(pair->second)] = t;
    ++steps;
  }
  c.plannedSteps = steps;
  const int top = std::max(3, first + std::max(steps, 1) - 1);
  c.maxType = static_cast<CUBE_TYPE>(std::uniform_int_distribution<int>(top, 7)(rng));
  // The rest: about two cells in three, never completing a group of three.
  std::array<int, tessoro::board::kCellCount> order{};
  for (int i = 0; i < tessoro::board::kCellCount; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::bernoulli_distribution filled(0.65);
  for (int cell : order) {
    if (cell == drop || c.values[static_cast<std::size_t>(cell)] != CUBE_TYPE::ZERO || !filled(rng)) continue;
    for (int tries = 0; tries < 4; ++tries)
      if (FitsWithoutGroup(c.values, cell, RandomValue(rng, static_cast<int>(c.maxType)))) break;
  }
  c.values[static_cast<std::size_t>(drop)] = static_cast<CUBE_TYPE>(first);
  c.queue = {drop};
  return c;
}

// The merges (an explosion is one) the drop makes.
inline int Merges(const DropCase& c, int* explosions = nullptr) {
  Values v = c.values;
  tessoro::board::DropScore s;
  s.maxType = c.maxType;
  int n = 0;
  for (const auto& step : tessoro::board::ResolveDrop(v, s, c.queue)) {
    ++n;
    if (explosions && step.exploded) ++*explosions;
  }
  return n;
}

}  // namespace tessoro::bench
