// The language core's hot paths: reading program text, printing values, and evaluating loops
// and arithmetic the way the read-eval loop does (one scratch pool, one variable list).
#include <benchmark/benchmark.h>

#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"

namespace {

using namespace quarn;

// The static flag limits the set-up to one run per process, since the benchmark library may call
// each benchmark function several times while it settles the iteration count.
void init_once() {
  static bool done = false;
  if (done) return;
  build_prim_index();
  init_var_table();
  g.error_report = false;
  done = true;
}

const char* kProgram =
    "(((?n <: 10) while: (`?n +1:) ((?n %: 2) ==: 0 if: then: even else: odd)) , "
    "(x switch: NIL a (1 <: 2) b) , `(a (b c) {d e} \"str\" 5L 2.5 ?v *w))";

void BM_ReadExpression(benchmark::State& state) {
  init_once();
  spkette sp;
  // Taken while the pool holds no expression, so each rewind drops everything the last read built
  // and the pool does not grow with the iteration count.
  Block* mark = pool_mark(&sp);
  for (auto _ : state) {
    Val* v = read_text(kProgram, &sp);
    benchmark::DoNotOptimize(v);
    rewind_to_mark(mark, &sp);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::string(kProgram).size()));
  release_pool(&sp);
}
BENCHMARK(BM_ReadExpression);

void BM_PrintExpression(benchmark::State& state) {
  init_once();
  spkette sp;
  // Read once outside the timed loop; the value lives in sp, so the pool may be released only
  // after the last print.
  Val* v = read_text(kProgram, &sp);
  for (auto _ : state) {
    std::string text = print_to_string(v, kModeReadable, state.range(0) != 0);
    benchmark::DoNotOptimize(text);
  }
  release_pool(&sp);
}
BENCHMARK(BM_PrintExpression)->Arg(0)->Arg(1);

// Evaluates `text` once per iteration in a fresh pass-like context; ?i starts at 0.
void run_eval(benchmark::State& state, const char* text, int64_t items_per_run) {
  init_once();
  spkette sp;
  Val* expr = read_text(text, &sp);
  if (expr == nullptr) {
    state.SkipWithError("read failed");
    return;
  }
  // The mark comes after the read, so rewinding drops an iteration's scratch values but keeps expr
  // for the next one.
  Block* mark = pool_mark(&sp);
  for (auto _ : state) {
    // A new list each time restarts ?i at 0; left at 10000, it would make the loop conditions
    // false at once.
    varl* vl = mkvlist();
    enter_used(vl);
    Binding* i = new_binding(vl, "?i");
    Val* zero = new_int(0, &sp);
    set_binding_value(vl, i, zero, nullptr);
    EvalRec er;
    Block* pos = nullptr;
    Ctx cx{vl, &er, &pos, &sp};
    Val* r = evaluate(expr, cx);
    if (r == nullptr) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(r);
    release_all_varls();
    rewind_to_mark(mark, &sp);
  }
  state.SetItemsProcessed(state.iterations() * items_per_run);
  release_pool(&sp);
}

void BM_WhileLoop(benchmark::State& state) {
  run_eval(state, "((?i <: 10000) while: (`?i +1:))", 10000);
}
BENCHMARK(BM_WhileLoop)->Unit(benchmark::kMillisecond);

void BM_Arithmetic(benchmark::State& state) {
  // No variable is used, and the whole expression counts as one item, so the rate is expressions,
  // not operators, per second.
  run_eval(state, "((((1 +: 2 3) *: 4 5) -: 7) /: 3 2.0)", 1);
}
BENCHMARK(BM_Arithmetic);

void BM_LoopWithConditional(benchmark::State& state) {
  // The increment comes before the test, so ?i runs from 1 to 10000 there: 3333 multiples of 3
  // take then: and 6667 take else:.
  run_eval(state,
           "((?i <: 10000) while: (`?i +1:) ((?i %: 3) ==: 0 if: then: (?i *: 2) else: (?i -: 1)))",
           10000);
}
BENCHMARK(BM_LoopWithConditional)->Unit(benchmark::kMillisecond);

}  // namespace
