/*
 * Formats an expression for display and finds the partner of a bracket. pretty_text first balances
 * the brackets outside strings, closing open ones or cutting at a surplus one, and only then runs
 * the reformatter; the result loses its blank lines and is capped, and the cut-off rest is
 * appended unformatted. bracket_span works on the raw text and shares no state with the
 * formatting.
 */
#include "host/pretty_print.h"

#include <cstdio>
#include <cstdlib>

#include "core/printer.h"

namespace quarn {
namespace {

// The reformatter writes to a stream; a memory stream keeps "shtmp", where the show buffer
// may have spilled a text that a show window has yet to read, untouched.
std::string reindented(const std::string& text) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  if (out == nullptr) return text;
  const char* cursor = text.c_str();
  reindent_text(&cursor, 0, out);
  // Closing the stream brings data and size up to date, so the copy has to come after it; the
  // buffer must then be freed here.
  std::fclose(out);
  std::string result(data, size);
  std::free(data);
  return result;
}

bool blanks_only(std::string_view line) {
  return line.find_first_not_of(" \r") == std::string_view::npos;
}

// Drops the lines of blanks only and cuts the text to kPrettyTextMax characters.
std::string without_blank_lines(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(start, next - start);
    // The newline is left out of the test because blanks_only does not count it as a blank; a kept
    // line is copied with it.
    if (!blanks_only(line.substr(0, end == std::string_view::npos ? line.size() : line.size() - 1)))
      out += line;
    start = next;
  }
  if (out.size() > kPrettyTextMax) out.resize(kPrettyTextMax);
  return out;
}

}  // namespace

BracketBalance balance_brackets(std::string_view text) {
  BracketBalance b;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        b.surplus = i;
        return b;
      }
      --depth;
    }
  }
  b.unclosed = depth;
  return b;
}

std::string pretty_text(std::string_view text) {
  BracketBalance b = balance_brackets(text);
  // A surplus bracket ends the count at depth 0, so cutting and closing never happen together: in
  // "(a) ) b" the body is "(a) " and ") b" goes below the dashes.
  bool cut = b.surplus != std::string_view::npos;
  std::string body(text.substr(0, cut ? b.surplus : text.size()));
  for (int i = 0; i < b.unclosed; ++i) body += kUnclosedMark;
  std::string out = without_blank_lines(reindented(body));
  if (cut) {
    out += kSurplusSeparator;
    out += text.substr(b.surplus);
  }
  return out;
}

std::optional<TextSpan> bracket_span(std::string_view text, int caret) {
  if (caret < 0 || static_cast<std::size_t>(caret) >= text.size()) return std::nullopt;
  char c = text[static_cast<std::size_t>(caret)];
  if (c != '(' && c != ')') return std::nullopt;
  // The signed step makes the starting bracket count +1 in both directions: from caret 6 in "(a
  // (b))" the count runs 1, 2, 1, 0 and gives the span 0 to 7, end excluded.
  int step = c == '(' ? 1 : -1;
  int count = 0;
  for (int i = caret; i >= 0 && static_cast<std::size_t>(i) < text.size(); i += step) {
    char here = text[static_cast<std::size_t>(i)];
    if (here == '(') count += step;
    else if (here == ')') count -= step;
    if (count == 0)
      return step > 0 ? TextSpan{caret, i + 1} : TextSpan{i, caret + 1};
  }
  return std::nullopt;
}

}  // namespace quarn
