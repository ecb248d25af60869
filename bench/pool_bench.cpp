// Cell allocation from block pools: the cost of nodtnod and of rewinding a pool to a mark, the
// pattern every evaluation step follows (take a mark, build scratch values, rewind).
#include <benchmark/benchmark.h>

#include "core/pool.h"

namespace {

using quarn::Block;
using quarn::spkette;
using quarn::Val;

// Allocates range(0) number cells (one cell plus a 4-byte payload each), then rewinds to the mark.
// Small ranges stay inside a block or two; large ones chain many blocks and return them to the
// free list, which then trims itself back to the system allocator.
void BM_NodtnodNumberCells(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  spkette sp;
  sp.kind = quarn::kScratchPool;
  Block* mark = quarn::pool_mark(&sp);
  if (mark == nullptr) {
    state.SkipWithError("no first block");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < cells; ++i) {
      Val* v = quarn::nodtnod(0, 4, &sp);
      if (v == nullptr) {
        state.SkipWithError("nodtnod failed");
        break;
      }
      benchmark::DoNotOptimize(v);
    }
    quarn::rewind_to_mark(mark, &sp);
  }
  state.SetItemsProcessed(state.iterations() * cells);
  quarn::release_pool(&sp);
  quarn::drain_free_list();
}
BENCHMARK(BM_NodtnodNumberCells)->Arg(16)->Arg(1024)->Arg(65536);

// List cells (a list cell and its first element, count 1) with a text-sized payload.
void BM_NodtnodListCells(benchmark::State& state) {
  const int cells = static_cast<int>(state.range(0));
  spkette sp;
  sp.kind = quarn::kScratchPool;
  Block* mark = quarn::pool_mark(&sp);
  if (mark == nullptr) {
    state.SkipWithError("no first block");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < cells; ++i) {
      Val* v = quarn::nodtnod(1, 16, &sp);
      if (v == nullptr) {
        state.SkipWithError("nodtnod failed");
        break;
      }
      benchmark::DoNotOptimize(v);
    }
    quarn::rewind_to_mark(mark, &sp);
  }
  state.SetItemsProcessed(state.iterations() * cells);
  quarn::release_pool(&sp);
  quarn::drain_free_list();
}
BENCHMARK(BM_NodtnodListCells)->Arg(1024)->Arg(65536);

// Rewinding alone: range(0) blocks are taken with GETBLOCK outside the timing, then released
// back to the mark while the clock runs.
void BM_RewindToMark(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  spkette sp;
  sp.kind = quarn::kScratchPool;
  Block* mark = quarn::pool_mark(&sp);
  if (mark == nullptr) {
    state.SkipWithError("no first block");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < blocks; ++i) {
      if (quarn::GETBLOCK(&sp) != 0) {
        state.SkipWithError("GETBLOCK failed");
        break;
      }
    }
    state.ResumeTiming();
    quarn::rewind_to_mark(mark, &sp);
  }
  state.SetItemsProcessed(state.iterations() * blocks);
  quarn::release_pool(&sp);
  quarn::drain_free_list();
}
BENCHMARK(BM_RewindToMark)->Arg(8)->Arg(900)->Arg(5000);

}  // namespace
