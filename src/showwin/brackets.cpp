/*
 * Matches parentheses in a text by counting nesting depth. pick_bracket_range shortens the text,
 * lets bracket_at_caret choose a bracket near the caret and asks bracket_partner for the other
 * end; paren_ordinal counts on its own. Positions are byte indexes, and at_or_nul answers NUL
 * outside the text, so neighbours of the caret can be tested without bounds checks.
 */
#include "showwin/brackets.h"

#include <algorithm>

namespace quarn::showwin {
namespace {

char at_or_nul(std::string_view text, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < text.size() ? text[static_cast<std::size_t>(i)]
                                                              : '\0';
}

bool is_bracket(char c) { return c == '(' || c == ')'; }

// The nearest "(" before `from` that no ")" between closes; 0 when there is none.
int unmatched_open_before(std::string_view text, int from) {
  int depth = 0;
  for (int i = from; i >= 0; --i) {
    char c = at_or_nul(text, i);
    if (c == ')') {
      ++depth;
    } else if (c == '(') {
      if (depth == 0) return i;
      --depth;
    }
  }
  return 0;
}

// The order decides ties: in "()" with the caret at 1, the ")" under the caret wins over the "("
// before it.
int bracket_at_caret(std::string_view text, int caret) {
  char c = at_or_nul(text, caret);
  if (is_bracket(c)) return caret;
  if (c == ' ' && at_or_nul(text, caret - 1) == ' ' && at_or_nul(text, caret + 1) == '(')
    return caret + 1;
  if (is_bracket(at_or_nul(text, caret - 1))) return caret - 1;
  if (c == ' ' && at_or_nul(text, caret - 1) == ' ' && at_or_nul(text, caret - 2) == ')')
    return caret - 2;
  return unmatched_open_before(text, caret);
}

}  // namespace

int bracket_partner(std::string_view text, int at) {
  char c = at_or_nul(text, at);
  if (!is_bracket(c)) return -1;
  // The sign makes the starting bracket count +1 in either direction. From the ")" of "(a)" depth
  // goes 1, 1, 0 and position 0 is returned.
  int step = c == '(' ? 1 : -1;
  int depth = 0;
  for (int i = at; i >= 0 && static_cast<std::size_t>(i) < text.size(); i += step) {
    char d = text[static_cast<std::size_t>(i)];
    if (d == '(') depth += step;
    if (d == ')') depth -= step;
    if (depth == 0) return i;
  }
  return -1;
}

std::optional<TextRange> pick_bracket_range(std::string_view text, int caret) {
  // Cut before the search, so a partner beyond the limit is not found and nothing is picked.
  text = text.substr(0, std::min<std::size_t>(text.size(), kMaxPickText));
  if (caret < 0 || static_cast<std::size_t>(caret) > text.size()) return std::nullopt;
  int bracket = bracket_at_caret(text, caret);
  int partner = bracket_partner(text, bracket);
  if (partner < 0) return std::nullopt;
  // The end is exclusive: "(a)" gives 0 and 3.
  return TextRange{std::min(bracket, partner), std::max(bracket, partner) + 1};
}

int paren_ordinal(std::string_view text, int start) {
  if (at_or_nul(text, start) != '(') return 0;
  int n = 0;
  for (int i = 0; i <= start; ++i)
    if (text[static_cast<std::size_t>(i)] == '(') ++n;
  return n;
}

}  // namespace quarn::showwin
