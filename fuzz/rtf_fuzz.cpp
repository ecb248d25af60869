// libFuzzer target for the rich-text reader and the show-text loader: random bytes as the
// content of a file shown in a show window. Neither may crash or read past the data; a
// document read without error keeps the run invariants, and a refused one is empty.
//
//   ninja -C build-fuzz rtf_fuzz && mkdir -p /tmp/rtf-corpus &&
//     ./build-fuzz/rtf_fuzz /tmp/rtf-corpus fuzz/corpus/rtf -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "showwin/rtf_reader.h"
#include "showwin/show_text.h"

using namespace quarn::showwin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer's own buffer has exactly `size` bytes, so a read past the data is caught.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  RtfResult r = parse_rtf(input);
  if (r.status == RtfStatus::kOk) {
    if (!r.message.empty() || !runs_are_well_formed(r.doc)) std::abort();
    if (r.doc.text.size() > kMaxRtfTextBytes) std::abort();
  } else if (r.message.empty() || !r.doc.text.empty() || !r.doc.runs.empty()) {
    std::abort();
  }
  ShowText t = show_text_from_bytes(std::string(input), "fuzz");
  if (t.status == ShowTextStatus::kOk ? !runs_are_well_formed(t.doc) : !t.doc.text.empty())
    std::abort();
  return 0;
}
