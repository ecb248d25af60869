// The selector words of an expression text, which show windows, editors and input fields
// colour green.
//
// Rule: a colon whose left neighbour is not a blank and whose right neighbour is a blank or
// ")" ends a selector word. From the character before the colon the text is scanned left to
// the nearest blank (or the start of the text); if a "(", "[" or "*" comes first, the word is
// skipped; otherwise the characters after the blank up to and including the colon are the
// word. Only the first kMaxColouredText - 1 bytes are scanned; a longer text is reported.
#pragma once

#include <string_view>
#include <vector>

#include "showwin/rich_text.h"
#include "showwin/text_range.h"

namespace quarn::showwin {

inline constexpr int kMaxColouredText = 5120;
// Printed on standard output when a text is too long to colour whole.
inline constexpr std::string_view kTextTooLong = "Test text is too long\n";
inline constexpr Colour kSelectorGreen{0, 128, 0};

struct SelectorWords {
  std::vector<TextRange> words;  // in text order
  bool too_long = false;         // the text has kMaxColouredText bytes or more
};

SelectorWords find_selector_words(std::string_view text);

}  // namespace quarn::showwin
