// Selector colouring: the words of a field, editor or show window that look like message
// selectors ("word:" followed by a blank or ")") are shown green.
//
// Invariants:
//  1. Only the first kColourScanMax characters are scanned; a longer text is coloured up to
//     there and reported as too long.
//  2. A word is the run of characters before the colon back to the nearest blank, line break
//     or the start of the text; a word that contains "(", "[" or "*" (a receiver, a slot
//     reference, a variable) is not a selector.
//  3. The spans are in the order of their colons, and each ends with its colon.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "host/text_range.h"

namespace quarn {

inline constexpr std::size_t kColourScanMax = 5120;
inline constexpr char kColourTooLong[] = "Test text is too long\n";

struct SelectorSpans {
  std::vector<TextSpan> spans;
  bool too_long = false;  // the text has kColourScanMax characters or more
};
SelectorSpans selector_spans(std::string_view text);

// The same, and kColourTooLong printed on standard output for a text that is too long: what
// every window does when it colours its text.
SelectorSpans colour_selectors(std::string_view text);

}  // namespace quarn
