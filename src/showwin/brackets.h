// Brackets in a show window's text: the partner of a bracket, the expression picked with
// Shift and the left button, and the ordinal of a "(" (which parenthesised expression of a
// method a break point names).
//
// Rules:
//  1. The partner of "(" is searched forward, of ")" backward, counting "(" and ")" (quotes
//     are not considered) until the count returns to zero; the search stops at the ends of
//     the text, and a ")" at the very start has none.
//  2. Picking looks at the first kMaxPickText bytes only. At the caret: "(" or ")" is taken
//     as it is; else a blank between a blank and "(" moves to that "("; a character after
//     "(" or ")" moves back one; a blank after ") " moves back two; otherwise the text is
//     scanned backward to the nearest unmatched "(" (stopping at the start of the text).
//     The range runs from the nearer to the farther of the bracket and its partner, both
//     included.
#pragma once

#include <optional>
#include <string_view>

#include "showwin/text_range.h"

namespace quarn::showwin {

inline constexpr int kMaxPickText = 5120;

// The position of the partner of the bracket at `at`, or -1 (rule 1).
int bracket_partner(std::string_view text, int at);

// The range picked with the caret at `caret` (rule 2), or nothing when no bracket pair is
// found.
std::optional<TextRange> pick_bracket_range(std::string_view text, int caret);

// The number of "(" from the start of the text up to and including position `start` when a
// "(" stands there, else 0: the n of "PAR%d" for a break point set on that range.
int paren_ordinal(std::string_view text, int start);

}  // namespace quarn::showwin
