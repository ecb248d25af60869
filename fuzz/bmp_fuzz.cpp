// libFuzzer target for the bitmap reader: random bytes as a .BMP file. It may not crash or
// read past the data; a picture read without error has exactly width * height pixels within
// the size limits, and a refused one has none.
//
//   ninja -C build-fuzz bmp_fuzz && mkdir -p /tmp/bmp-corpus &&
//     ./build-fuzz/bmp_fuzz /tmp/bmp-corpus fuzz/corpus/bmp -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "showwin/bmp_reader.h"

using namespace quarn::showwin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer's own buffer has exactly `size` bytes, so a read past the data is caught.
  BmpResult r = parse_bmp(std::string_view(reinterpret_cast<const char*>(data), size));
  const Picture& p = r.picture;
  if (r.status == BmpStatus::kOk) {
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxBitmapSide || p.height > kMaxBitmapSide)
      std::abort();
    if (p.rgb.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3)
      std::abort();
    if (r.headers.bits_per_pixel <= 8 && r.palette.size() > (1u << r.headers.bits_per_pixel))
      std::abort();
  } else if (r.message.empty() || !p.rgb.empty() || p.width != 0 || !r.palette.empty()) {
    std::abort();
  }
  return 0;
}
