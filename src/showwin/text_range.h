// A range of characters in a show window's text, and the control that shows it.
//
// Invariants: 0 <= start <= end; `end` is one past the last character (a picked bracket
// range "(a b)" at 0 is {0, 5}). Positions are byte offsets into the control's text.
#pragma once

#include <cstdint>

namespace quarn::showwin {

// A rich-edit control as the window layer names it (a platform handle); 0 is none.
using ControlId = std::uint32_t;
inline constexpr ControlId kNoControl = 0;

struct TextRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace quarn::showwin
