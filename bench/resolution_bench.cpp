// The drop rules alone: ResolveDrop on plain values, no scene and no drawing,
// over drops that merge and mostly chain (bench/chain_cases.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "bench/chain_cases.h"
#include "board/merge.h"
#include "board/scoring.h"

// Registered in main, with the frame benchmarks.
void BM_ResolutionLogic(benchmark::State& st) {
  using namespace tessoro::bench;
  std::mt19937_64 rng(20240601);
  std::vector<DropCase> cases;
  // Kept only when the chain goes at least as far as it was laid out (a
  // corner drop cell may have room for fewer pairs; those chains are shorter).
  while (cases.size() < 4096) {
    DropCase c = MakeChainCase(rng);
    if (c.plannedSteps > 0 && Merges(c) >= c.plannedSteps) cases.push_back(std::move(c));
  }

  // What the mix holds, worked out once outside the timing.
  int merges = 0, explosions = 0, chains = 0;
  for (const DropCase& c : cases) {
    const int n = Merges(c, &explosions);
    merges += n;
    chains += n > 1 ? 1 : 0;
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
  const auto share = [&](int n) { return static_cast<double>(n) / static_cast<double>(cases.size()); };
  st.counters["merges_per_drop"] = share(merges);
  st.counters["chained_drops"] = share(chains);
  st.counters["explosions_per_drop"] = share(explosions);
}
