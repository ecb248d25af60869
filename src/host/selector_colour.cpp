/*
 * Finds words that look like message selectors and returns their positions for colouring.
 * selector_spans walks the colons from left to right, and for each candidate selector_start walks
 * back to the beginning of the word; colour_selectors adds the printed warning.
 */
#include "host/selector_colour.h"

#include <algorithm>
#include <cstdio>

namespace quarn {
namespace {

bool ends_word(char c) { return c == ' ' || c == '\n' || c == '\r'; }
bool marks_non_selector(char c) { return c == '(' || c == '[' || c == '*'; }

// The start of the word that ends before the colon at `colon`, or -1 when it is no selector.
int selector_start(std::string_view text, int colon) {
  int i = colon - 1;
  for (; i >= 0 && !ends_word(text[static_cast<std::size_t>(i)]); --i)
    if (marks_non_selector(text[static_cast<std::size_t>(i)])) return -1;
  return i + 1;
}

}  // namespace

SelectorSpans selector_spans(std::string_view text) {
  SelectorSpans out;
  out.too_long = text.size() >= kColourScanMax;
  int n = static_cast<int>(std::min(text.size(), kColourScanMax));
  // Both neighbours of the colon are read, so a colon that is the first or last scanned character
  // gives no span.
  for (int i = 1; i + 1 < n; ++i) {
    if (text[static_cast<std::size_t>(i)] != ':') continue;
    char left = text[static_cast<std::size_t>(i - 1)];
    char right = text[static_cast<std::size_t>(i + 1)];
    if (ends_word(left) || (right != ' ' && right != ')')) continue;
    // An inner colon does not end the word: "at:put: " gives one span, 0 to 7.
    int start = selector_start(text, i);
    if (start >= 0) out.spans.push_back({start, i + 1});
  }
  return out;
}

SelectorSpans colour_selectors(std::string_view text) {
  SelectorSpans out = selector_spans(text);
  if (out.too_long) std::fputs(kColourTooLong, stdout);
  return out;
}

}  // namespace quarn
