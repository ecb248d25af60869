// Pretty print of the input box ("((.).)"): an expression typed into a field is re-indented by
// the printer's reformatter, and the bracket under the caret is matched with its partner.
//
// Invariants:
//  1. Brackets inside double-quoted strings (with the reader's backslash escapes) are not
//     counted when the text is balanced; the partner search counts every bracket.
//  2. Nothing typed is lost: an unclosed expression is closed with " >)" per open bracket, and
//     the text from a surplus ")" on is kept, below a line of five dashes.
//  3. The formatted part holds at most kPrettyTextMax characters and no line of blanks only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/text_range.h"

namespace quarn {

inline constexpr std::size_t kPrettyTextMax = 5119;
inline constexpr char kUnclosedMark[] = " >)";
inline constexpr char kSurplusSeparator[] = "\n-----\n";

struct BracketBalance {
  int unclosed = 0;  // brackets still open at the end of the text
  std::size_t surplus = std::string_view::npos;  // position of the first ")" that closes none
};
BracketBalance balance_brackets(std::string_view text);

// The text as the pretty print shows it (steps of invariant 2, reformatted).
std::string pretty_text(std::string_view text);

// The span from the bracket at `caret` to its partner (both included), when the character at
// `caret` is a bracket that has one: "(" searches forward, ")" backward.
std::optional<TextSpan> bracket_span(std::string_view text, int caret);

}  // namespace quarn
