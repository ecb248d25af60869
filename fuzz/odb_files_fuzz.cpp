// libFuzzer target for the database files (the loaders of the world registry, main worlds and
// world strings): a small database is built once through tree requests; each input damages
// one of its files (replaced, overwritten at an offset, or cut) or supplies a left-over
// rollback journal, then the journal is rolled back, the database is checked as --check does,
// opened, every world is queried and changed, and everything is stored again. Nothing may
// crash, read out of bounds or loop.
//
// Input layout: byte 0 chooses the file (the files of the database, then the journal), byte 1
// the damage (0 replace, 1 overwrite, 2 cut),
// bytes 2 and 3 the offset (little-endian); the rest is the new content.
//
// Build (clang): add to fuzz/CMakeLists.txt
//   file(GLOB QUARN_ODB_SOURCES "${QUARN_SRC}/odb/*.cpp")
//   add_executable(odb_files_fuzz odb_files_fuzz.cpp ${QUARN_ODB_SOURCES}
//     "${QUARN_SRC}/core/varnames.cpp" "${QUARN_SRC}/core/pool.cpp"
//     "${QUARN_SRC}/core/interp.cpp" "${QUARN_SRC}/core/catalogue.cpp")
// with the include directories and options of catalogue_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "../tests/fixtures/odb/hostile.h"
#include "odb/format/rollback_journal.h"
#include "odb/tools/odb_check.h"

namespace {

quarn::MemFileSystem* g_mem = nullptr;
std::map<std::string, std::vector<uint8_t>> g_pristine;
std::vector<std::string> g_paths;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quarn::g.odb_open = true;
  quarn::g.error_report = false;
  g_mem = new quarn::MemFileSystem();
  quarn::tree_attach(g_mem);
  quarn::spkette pool{};
  pool.kind = quarn::kScratchPool;
  if (!quarn::odbtest::build_sample_database(&pool)) std::abort();
  quarn::release_pool(&pool);
  g_pristine = g_mem->files();
  for (const auto& f : g_pristine) g_paths.push_back(f.first);
  g_paths.push_back(quarn::kJournalFile);
  // Diagnostics of damaged files go to standard output; keep the fuzzer's output readable.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::string& path = g_paths[data[0] % g_paths.size()];
  int mode = data[1] % 3;
  std::size_t offset = static_cast<std::size_t>(data[2] | (data[3] << 8));
  g_mem->files() = g_pristine;
  std::vector<uint8_t>& file = g_mem->files()[path];
  if (mode == 0) {
    file.assign(data + 4, data + size);
  } else if (mode == 1) {
    for (std::size_t i = 4; i < size && offset + i - 4 < file.size(); ++i) file[offset + i - 4] = data[i];
  } else if (offset < file.size()) {
    file.resize(offset);
  }
  if (path == quarn::kJournalFile) {
    quarn::RollbackSummary r;
    (void)quarn::roll_back_journal(*g_mem, &r);
  }
  (void)quarn::check_database(*g_mem, "db.qrn");
  quarn::spkette pool{};
  pool.kind = quarn::kScratchPool;
  if (quarn::odbtest::run_read_battery(&pool)) {
    quarn::odbtest::run_write_battery(&pool);
    quarn::odbtest::hostile_req(&pool, quarn::kCodeStore, "db.qrn", nullptr);
  }
  quarn::release_pool(&pool);
  quarn::tree_reset();
  return 0;
}
