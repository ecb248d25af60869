// libFuzzer target for the reader: random bytes are read as program text into a scratch pool,
// with and without comments kept, and every value that comes out is printed in all three modes.
// Neither may crash, read or write out of bounds, or leak a pool block.
//
// The first byte chooses the options (bit 0 keeps comments, bit 1 reads the text line by line
// as the read-eval loop does); the rest is the text. The text ends at a NUL or the byte 0xFF
// like every string source of the reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varnames.h"

namespace {

void print_all_modes(const quarn::Val* v) {
  for (int mode = 0; mode < 3; ++mode) (void)quarn::print_to_string(v, mode, mode == 0);
}

// Reads the text a line at a time in line mode until the input ends.
void read_lines(const std::string& text, quarn::spkette* sp, bool keep_comments) {
  std::string buffer = text + "\n\xff";
  quarn::ReaderState saved = quarn::save_reader();
  quarn::set_string_source(buffer.c_str());
  quarn::read_char();
  for (int lines = 0; lines < 10'000; ++lines) {
    int t = quarn::next_token();
    if (t == -1) break;
    if (t == 0) {
      quarn::Block* mark = quarn::pool_mark(sp);
      quarn::Val* v = quarn::read_value(sp, true, keep_comments);
      if (v != nullptr && !quarn::is_one(v)) print_all_modes(v);
      quarn::rewind_to_mark(mark, sp);
    }
    while (quarn::current_char() != '\n' && quarn::current_char() != quarn::kEndOfInput)
      quarn::read_char();
    if (quarn::current_char() == quarn::kEndOfInput) break;
    quarn::read_char();
  }
  quarn::restore_reader(saved);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Diagnostics look up the message catalogue, and without one the program would end; an
  // empty catalogue of its own answers every lookup with the read-error text.
  char dir[] = "/tmp/quarn_reader_fuzz_XXXXXX";
  if (::mkdtemp(dir) == nullptr) std::abort();
  std::string catalogue = std::string(dir) + "/ERROR.msg";
  std::FILE* f = std::fopen(catalogue.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fclose(f);
  ::setenv("ERROR", dir, 1);
  quarn::init_var_table();
  quarn::build_prim_index();
  // The reader's diagnostics are of no interest here.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool keep_comments = (data[0] & 1) != 0;
  bool line_mode = (data[0] & 2) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const quarn::PoolCounters& counters = quarn::pool_counters();
  uint32_t scratch_before = counters.scratch_blocks;
  quarn::spkette sp{nullptr, nullptr, nullptr, 0, quarn::kScratchPool, nullptr};
  if (line_mode) {
    read_lines(text, &sp, keep_comments);
  } else if (quarn::Val* v = quarn::read_text(text.c_str(), &sp, keep_comments)) {
    print_all_modes(v);
    // A copy of what was read reads the same way.
    quarn::Val* copy = quarn::copy_value(v, nullptr, &sp, keep_comments);
    if (copy != nullptr && !quarn::equal_values(v, copy, nullptr, false)) std::abort();
  }
  quarn::release_pool(&sp);
  if (counters.scratch_blocks != scratch_before) std::abort();
  return 0;
}
