// A range of characters in a field's text, and the colours that the input box and the show
// windows give to ranges of their text.
//
// Invariant: 0 <= start <= end; `end` is one past the last character of the range.
#pragma once

#include <cstdint>

namespace quarn {

struct TextSpan {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct TextColour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const TextColour&, const TextColour&) = default;
};

inline constexpr TextColour kSelectorGreen{0, 128, 0};
inline constexpr TextColour kBracketRed{255, 0, 0};

}  // namespace quarn
