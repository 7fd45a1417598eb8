// The drop rules alone: ResolveDrop on plain values, no scene and no drawing.
// The boards are random but such as play leaves them (no group of three
// anywhere), with a random single or double piece dropped on empty cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/merge.h"
#include "board/scoring.h"

namespace {

using Common::CUBE_TYPE;
using tessoro::board::Values;

struct DropCase {
  Values values;            // the board with the piece already in its cells
  std::vector<int> queue;   // the dropped cells, lower value first
  CUBE_TYPE maxType;
};

CUBE_TYPE RandomValue(std::mt19937_64& rng, int hi) {
  return static_cast<CUBE_TYPE>(std::uniform_int_distribution<int>(1, hi)(rng));
}

bool FitsWithoutGroup(Values& v, int cell, CUBE_TYPE t) {
  v[static_cast<std::size_t>(cell)] = t;
  const bool ok = tessoro::board::CheckCanGenerateNewCube(v, cell).size() < 3;
  if (!ok) v[static_cast<std::size_t>(cell)] = CUBE_TYPE::ZERO;
  return ok;
}

DropCase MakeCase(std::mt19937_64& rng) {
  DropCase c{};
  // The highest value a new tile may get grows during a game: anywhere from THREE to SEVEN.
  c.maxType = static_cast<CUBE_TYPE>(std::uniform_int_distribution<int>(3, 7)(rng));
  const int top = static_cast<int>(c.maxType);
  std::array<int, tessoro::board::kCellCount> order{};
  for (int i = 0; i < tessoro::board::kCellCount; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  // Fill about two cells in three, never completing a group of three.
  std::bernoulli_distribution filled(0.65);
  for (int cell : order) {
    if (!filled(rng)) continue;
    for (int tries = 0; tries < 4; ++tries)
      if (FitsWithoutGroup(c.values, cell, RandomValue(rng, top))) break;
  }
  std::vector<int> empty;
  for (int i = 0; i < tessoro::board::kCellCount; ++i)
    if (c.values[static_cast<std::size_t>(i)] == CUBE_TYPE::ZERO) empty.push_back(i);
  if (empty.empty()) {  // a full board offers no drop: free one cell
    const int cell = order.front();
    c.values[static_cast<std::size_t>(cell)] = CUBE_TYPE::ZERO;
    empty.push_back(cell);
  }
  // A double piece when two neighbouring cells are free, half of the time.
  std::vector<std::pair<int, int>> pairs;
  for (int a : empty) {
    const auto p = tessoro::board::IndexToCoordinate(a);
    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
      const int x = p.x + dx, y = p.y + dy;
      if (x > tessoro::board::kMaxCoordinate || y > tessoro::board::kMaxCoordinate) continue;
      const int b = tessoro::board::CoordinateToCubeListIndex(x, y);
      if (c.values[static_cast<std::size_t>(b)] == CUBE_TYPE::ZERO) pairs.emplace_back(a, b);
    }
  }
  if (!pairs.empty() && std::bernoulli_distribution(0.5)(rng)) {
    auto [a, b] = pairs[std::uniform_int_distribution<std::size_t>(0, pairs.size() - 1)(rng)];
    CUBE_TYPE va = RandomValue(rng, top), vb = RandomValue(rng, top);
    while (vb == va) vb = RandomValue(rng, top);
    if (vb < va) {
      std::swap(a, b);
      std::swap(va, vb);
    }
    c.values[static_cast<std::size_t>(a)] = va;
    c.values[static_cast<std::size_t>(b)] = vb;
    c.queue = {a, b};
  } else {
    const int cell = empty[std::uniform_int_distribution<std::size_t>(0, empty.size() - 1)(rng)];
    c.values[static_cast<std::size_t>(cell)] = RandomValue(rng, top);
    c.queue = {cell};
  }
  return c;
}

}  // namespace

// Registered in main, with the frame benchmarks.
void BM_ResolutionLogic(benchmark::State& st) {
  std::mt19937_64 rng(20240601);
  std::vector<DropCase> cases;
  for (int i = 0; i < 4096; ++i) cases.push_back(MakeCase(rng));

  // What the mix holds, worked out once outside the timing.
  std::size_t merges = 0, explosions = 0;
  for (const DropCase& c : cases) {
    Values v = c.values;
    tessoro::board::DropScore s;
    s.maxType = c.maxType;
    for (const auto& step : tessoro::board::ResolveDrop(v, s, c.queue)) {
      ++merges;
      explosions += step.exploded ? 1 : 0;
    }
  }

  std::size_t i = 0;
  for (auto _ : st) {
    const DropCase& c = cases[i];
    i = (i + 1) % cases.size();
    Values v = c.values;
    tessoro::board::DropScore s;
    s.maxType = c.maxType;
    auto steps = tessoro::board::ResolveDrop(v, s, c.queue);
    benchmark::DoNotOptimize(steps.data());
    benchmark::DoNotOptimize(s.score);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()));
  st.SetLabel("items_per_second = drops per second");
  st.counters["merges_per_drop"] = static_cast<double>(merges) / static_cast<double>(cases.size());
  st.counters["explosions_per_drop"] = static_cast<double>(explosions) / static_cast<double>(cases.size());
}
