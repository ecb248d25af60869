/*
 * Turns a double click into two things for the window code: the span of the word to select, and a
 * request carrying the click's coordinates as text.
 */
#include "host/field_click.h"

#include <algorithm>
#include <cstdio>

namespace quarn {
namespace {
bool word_boundary(char c) { return c == ' ' || c == '\n' || c == '\r'; }
bool word_end(char c) { return word_boundary(c) || c == ')' || c == ']'; }
}  // namespace

TextSpan word_at(std::string_view text, int position) {
  int n = static_cast<int>(text.size());
  if (position < 0 || position >= n || word_end(text[static_cast<std::size_t>(position)]))
    return {position < 0 ? 0 : std::min(position, n), position < 0 ? 0 : std::min(position, n)};
  int start = position;
  // Brackets stop only the forward walk, so a word keeps its leading "(". The clicked character
  // counts toward the limit: position 200 in an unbroken run of 300 gives 73 to 201.
  while (start > 0 && !word_boundary(text[static_cast<std::size_t>(start - 1)]) &&
         position - start + 1 < kClickWordMax)
    --start;
  int end = position + 1;
  while (end < n && !word_end(text[static_cast<std::size_t>(end)]) && end - start < kClickWordMax)
    ++end;
  return {start, end};
}

WindowRequest coordinate_callback(long x, long y) {
  char coordinates[64];
  std::snprintf(coordinates, sizeof coordinates, "\"(%ld %ld)\"", x, y);
  return WindowRequest{kMethodRequestCode, 0, "Divirizav/SHOW", "StrToValue", "coordinate",
                       std::string(coordinates)};
}

}  // namespace quarn
