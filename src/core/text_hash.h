// A hash of short byte strings for the in-memory tables of names: FNV-1a, which for the names of
// a program (a few to a dozen bytes) costs less than the library's general string hash; for
// longer keys (tens of bytes) the library's word-at-a-time hash is the cheaper one.
//
// Invariant: the value depends on the bytes alone (embedded NULs included), so tables keyed by
// std::string and searched by std::string_view agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn {

inline std::size_t text_hash(std::string_view s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// For unordered containers keyed by std::string and searched by std::string_view.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return text_hash(s); }
};

}  // namespace quarn
