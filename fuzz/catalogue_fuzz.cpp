// libFuzzer target for the message catalogue: random bytes become the catalogue
// file that error_msg reads, and random formats go through msg_format with arguments of every
// kind. Neither may crash, read out of bounds, or leave the 80-byte message buffer unbounded.
//
// Input layout: byte 0 and 1 choose the message number (0 to 65535), byte 2 chooses the
// argument set; the rest is written as ERROR.msg into a private directory that ERROR names,
// and is also used, NUL-terminated, as a format of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/catalogue.h"

namespace {

std::string g_dir;
std::string g_file;

void write_catalogue(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void remove_dir() {
  std::remove(g_file.c_str());
  ::rmdir(g_dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/quarn_catalogue_fuzz_XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  g_file = g_dir + "/ERROR.msg";
  ::setenv("ERROR", g_dir.c_str(), 1);
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int n = data[0] | (data[1] << 8);
  int set = data[2] % 4;
  const uint8_t* body = data + 3;
  size_t body_size = size - 3;

  write_catalogue(body, body_size);

  static const char* const kTexts[] = {"", "Counter", "/", "Demo", "%s%d%n", nullptr};
  quarn::MsgArg sets[4][6] = {
      {1, "two", 3.5, -4, "five", 6},
      {"a", "b", "c", "d", "e", "f"},
      {INT32_MIN, -1L, 2147483648LL, 0u, 1e308, -0.0},
      {kTexts[4], kTexts[5], kTexts[0], 'x', 1.0 / 0.0, 0.0 / 0.0},
  };
  size_t count = body_size % 7;  // 0 to 6 arguments

  // A record of the fuzzed catalogue used as a format, as every caller does.
  const char* text = quarn::error_msg(n);
  size_t len = std::strlen(text);
  if (len >= static_cast<size_t>(quarn::kCatalogueRecord)) std::abort();
  std::string out = quarn::msg_format(text, sets[set], count);
  (void)out;

  // The input itself as a format.
  std::string format(reinterpret_cast<const char*>(body), body_size);
  out = quarn::msg_format(format.c_str(), sets[set], count);
  return 0;
}
