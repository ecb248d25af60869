// The object database driven through the language, with a real database on disk in a temporary
// directory: a message send to a method, reading and writing a slot, creating objects with a
// slot each, saving them, and loading them again to read every slot back. The whole-program
// versions of the same work, next to Python and Lua, are in bench/compare/.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "odb/db/database.h"
#include "odb/cache/object_cache.h"
#include "odb/prims/object_prims.h"

namespace {

using namespace quarn;
namespace fs = std::filesystem;

void init_once() {
  static bool done = false;
  if (done) return;
  init_var_table();
  build_prim_index();
  done = true;
}

// A temporary directory that is the working directory, HOME and catalogue directory while the
// session lasts; database primitives are evaluated in it the way the read-eval loop does.
class Session {
 public:
  Session() {
    init_once();
    g.error_report = false;
    g.undo_level = 0;
    char templ[] = "/tmp/quarn-bench-XXXXXX";
    if (::mkdtemp(templ) == nullptr) return;
    dir_ = templ;
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_);
    const char* home = std::getenv("HOME");
    if (home != nullptr) saved_home_ = home;
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("QUARNODB", (dir_ / "catalogue").c_str(), 1);
  }
  ~Session() {
    close();
    fs::current_path(saved_cwd_);
    if (!saved_home_.empty()) ::setenv("HOME", saved_home_.c_str(), 1);
    ::unsetenv("QUARNODB");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return !dir_.empty(); }

  // One read-eval pass over one expression: its own scratch pool and variable list, and the
  // pass upkeep of the object cache afterwards. The printed result, or "FAIL".
  std::string pass(const std::string& text) {
    spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
    varl* vl = mkvlist();
    enter_used(vl);
    std::string out = "FAIL";
    if (Val* expr = read_text(text.c_str(), &sp); expr != nullptr) {
      EvalRec er;
      Block* pos = nullptr;
      Ctx cx{vl, &er, &pos, &sp};
      if (Val* r = evaluate(expr, cx); r != nullptr) out = print_to_string(r, kModeReadable, false);
    }
    release_all_varls();
    release_pool(&sp);
    new_pass_names();
    if (g.odb_open) cache_end_of_pass();
    return out;
  }

  // Writes the open database back and closes it (what the program does when it ends).
  void close() {
    if (g.odb_open) database_write_back(kSaveModeClose);
  }

 private:
  fs::path dir_;
  fs::path saved_cwd_;
  std::string saved_home_;
};

// A fresh database "db" with the world Bench, the object Counter/Bench with the slot count
// and the methods inc: (adds to count), nop: (answers its argument) and value:.
bool make_counter(Session& s) {
  return s.pass("(db init:)") == "db" && s.pass("(Bench mkw:)") == "Bench" &&
         s.pass("(TAVI/TAVI new: Counter/Bench)") == "(Counter/Bench)" &&
         s.pass("(Counter/Bench as: count : 0)") == "count" &&
         s.pass("(Counter/Bench am: inc: `?n => `(SELF pv: count (*count +: ?n)))") == "inc:" &&
         s.pass("(Counter/Bench am: nop: `?n => `?n)") == "nop:" &&
         s.pass("(Counter/Bench am: value: => `*count)") == "value:";
}

// Evaluates `text` once per iteration within one pass-like context (one variable list, the
// scratch pool rewound after each evaluation), as the body of a while: loop is.
void run_repeated(benchmark::State& state, const char* text) {
  Session s;
  if (!s.ok() || !make_counter(s)) {
    state.SkipWithError("database set-up failed");
    return;
  }
  spkette code{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  Val* expr = read_text(text, &code);
  if (expr == nullptr) {
    state.SkipWithError("read failed");
    return;
  }
  varl* vl = mkvlist();
  enter_used(vl);
  Block* mark = pool_mark(&sp);
  EvalRec er;
  Block* pos = nullptr;
  for (auto _ : state) {
    Ctx cx{vl, &er, &pos, &sp};
    Val* r = evaluate(expr, cx);
    if (r == nullptr) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(r);
    rewind_to_mark(mark, &sp);
  }
  state.SetItemsProcessed(state.iterations());
  release_all_varls();
  release_pool(&sp);
  release_pool(&code);
  new_pass_names();
  cache_end_of_pass();
}

// A send to a method whose body only answers its argument.
void BM_SendNop(benchmark::State& state) { run_repeated(state, "(Counter/Bench nop: 1)"); }
BENCHMARK(BM_SendNop);

// A send to a method that reads the slot, adds its argument and writes the slot (pv:).
void BM_SendInc(benchmark::State& state) { run_repeated(state, "(Counter/Bench inc: 1)"); }
BENCHMARK(BM_SendInc);

// A send to a method whose body reads the slot through the pattern variable *count.
void BM_SendValue(benchmark::State& state) { run_repeated(state, "(Counter/Bench value:)"); }
BENCHMARK(BM_SendValue);

// The slot primitives alone, without a method send.
void BM_SlotRead(benchmark::State& state) { run_repeated(state, "(Counter/Bench gv: count)"); }
BENCHMARK(BM_SlotRead);

void BM_SlotWrite(benchmark::State& state) { run_repeated(state, "(Counter/Bench pv: count 1)"); }
BENCHMARK(BM_SlotWrite);

// The one-line loop that creates n objects Obj1 ... Objn under Item/Bench, each with its own
// slot v = i; its value is the number of sons of Item/Bench.
std::string create_line(int64_t n) {
  return "((`?i is: 0) , ((?i <: " + std::to_string(n) +
         ") while: (`?i +1:) (Item/Bench new: ((Obj attach: ?i))') ((Obj attach: ?i) as: v : "
         "?i)) , ((Item/Bench obidx: son) count:))";
}

// A fresh database "db<k>" with the world Bench and the class Item/Bench (slot v : 0).
bool make_items_database(Session& s, int k) {
  std::string db = "db" + std::to_string(k);
  return s.pass("(" + db + " init:)") == db && s.pass("(Bench mkw:)") == "Bench" &&
         s.pass("(TAVI/TAVI new: Item/Bench)") == "(Item/Bench)" &&
         s.pass("(Item/Bench as: v : 0)") == "v";
}

// Creating n objects with a slot each (arg 0), and saving them too (arg 1), in a new database
// per iteration; making and closing the database are not timed.
void BM_CreateObjects(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool save = state.range(1) != 0;
  Session s;
  if (!s.ok()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string line = create_line(n);
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.close();
    bool made = make_items_database(s, ++k);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("database set-up failed");
      break;
    }
    std::string count = s.pass(line);
    if (save) s.pass("(x save:)");
    if (count != std::to_string(n)) {
      state.SkipWithError(("created " + count).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  s.close();
}
BENCHMARK(BM_CreateObjects)
    ->ArgsProduct({{1000, 5000}, {0, 1}})
    ->ArgNames({"n", "save"})
    ->Unit(benchmark::kMillisecond);

// A database "dbs" of `worlds` worlds W0, W1, ... of `per_world` objects O0, O1, ... each,
// every object with the slot v : 0, saved and closed.
bool make_wide_database(Session& s, int worlds, int per_world) {
  if (s.pass("(dbs init:)") != "dbs") return false;
  for (int w = 0; w < worlds; ++w) {
    std::string world = "W" + std::to_string(w);
    if (s.pass("(" + world + " mkw:)") != world) return false;
    for (int c = 0; c < per_world; c += 100) {
      std::string names, slots;
      for (int i = c; i < std::min(per_world, c + 100); ++i) {
        names += " O" + std::to_string(i);
        slots += std::string(i == c ? "" : " ,") + " (O" + std::to_string(i) + " as: v : 0)";
      }
      if (s.pass("(TAVI/TAVI new: `(" + names + "))") == "FAIL" || s.pass("(" + slots + ")") != "v")
        return false;
    }
  }
  if (s.pass("(x save:)") != "x") return false;
  s.close();
  return true;
}

// Changing and saving 100,000 objects (100 worlds of 1,000), with the rollback journal
// (journal = 1) or writing straight to the files (0). Timed: one pass per world that changes
// the slot of each of its objects (the cache writes changed objects back as it trims itself
// between passes, as it does for any large change) and the save: that follows. The journal's
// cost is the difference of the two rows. Making the database is not timed.
void BM_SaveObjects(benchmark::State& state) {
  const int worlds = 100;
  const int per_world = static_cast<int>(state.range(0)) / worlds;
  set_rollback_journal(state.range(1) != 0);
  Session s;
  if (!s.ok() || !make_wide_database(s, worlds, per_world)) {
    state.SkipWithError("database set-up failed");
    set_rollback_journal(true);
    return;
  }
  std::vector<std::string> lines;
  int value = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++value;
    lines.clear();
    for (int w = 0; w < worlds; ++w) {
      std::string line = "((W" + std::to_string(w) + " chw:)";
      for (int i = 0; i < per_world; ++i)
        line += " , (O" + std::to_string(i) + " pv: v " + std::to_string(value) + ")";
      lines.push_back(line + ")");
    }
    bool opened = s.pass("(dbs load: W0)") == "dbs";
    state.ResumeTiming();
    bool ok = opened;
    for (const std::string& line : lines)
      if (ok && s.pass(line) != std::to_string(value)) ok = false;
    if (ok && s.pass("(x save:)") != "x") ok = false;
    state.PauseTiming();
    s.close();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("changing or saving failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * worlds * per_world);
  set_rollback_journal(true);
}
BENCHMARK(BM_SaveObjects)
    ->ArgsProduct({{100000}, {0, 1}})
    ->ArgNames({"n", "journal"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Loading a database of n objects with a slot each and reading every slot back through the
// sons of their class; closing it again is not timed.
void BM_LoadAndRead(benchmark::State& state) {
  const int64_t n = state.range(0);
  Session s;
  if (!s.ok() || !make_items_database(s, 0) || s.pass(create_line(n)) != std::to_string(n)) {
    state.SkipWithError("database set-up failed");
    return;
  }
  s.close();
  const std::string expected = std::to_string(n * (n + 1) / 2);
  for (auto _ : state) {
    std::string loaded = s.pass("(db0 load: Bench)");
    std::string sum =
        s.pass("((`?s is: 0) , ((Item/Bench obidx: son) loop: `?o `(`?s +=: (?o gv: v))) , ?s)");
    state.PauseTiming();
    s.close();
    state.ResumeTiming();
    if (loaded != "db0" || sum != expected) {
      state.SkipWithError(("load: " + loaded + ", sum " + sum).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LoadAndRead)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
