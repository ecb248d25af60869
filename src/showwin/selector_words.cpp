/*
 * Turns a text into colour ranges by testing each colon against its two neighbours and then
 * walking back from an accepted colon to the start of its word.
 */
#include "showwin/selector_words.h"

#include <algorithm>

namespace quarn::showwin {
namespace {

// The start of the selector word whose colon is at `colon`, or -1 when it is skipped.
int word_start(std::string_view text, int colon) {
  for (int i = colon - 1; i >= 0; --i) {
    char c = text[static_cast<std::size_t>(i)];
    if (c == ' ') return i + 1;
    if (c == '(' || c == '[' || c == '*') return -1;
  }
  return 0;
}

}  // namespace

SelectorWords find_selector_words(std::string_view text) {
  SelectorWords out;
  out.too_long = text.size() >= static_cast<std::size_t>(kMaxColouredText);
  int n = static_cast<int>(std::min<std::size_t>(text.size(), kMaxColouredText - 1));
  // Both neighbours must exist, so the first and last scanned bytes are never tested. In "at: 3"
  // the colon at 2 passes, word_start returns 0 and the range is 0 to 3.
  for (int i = 1; i + 1 < n; ++i) {
    if (text[static_cast<std::size_t>(i)] != ':') continue;
    char left = text[static_cast<std::size_t>(i) - 1];
    char right = text[static_cast<std::size_t>(i) + 1];
    if (left == ' ' || (right != ' ' && right != ')')) continue;
    int start = word_start(text, i);
    if (start >= 0) out.words.push_back({start, i + 1});
  }
  return out;
}

}  // namespace quarn::showwin
