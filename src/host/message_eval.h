// Evaluation of a text typed into a window (the message input box, the Browser's Add and Edit
// dialogs): the text runs through the read-eval loop in one-shot mode, as if typed at the
// prompt, and the results are echoed on the console as there.
//
// Invariants:
//  1. Carriage returns are removed first; a text of more than kTypedTextMax characters is
//     refused unread with kTypedTextTooLong on standard output.
//  2. A pass that does not read or whose evaluation fails prints kTypedTextFailed on standard
//     output; the text counts as not accepted then. A text with nothing to evaluate is accepted.
//  3. No evaluation ends the program by its text alone: only close: and the interrupt do.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::size_t kTypedTextMax = 2044;
inline constexpr char kTypedTextTooLong[] = "Too long input Msg. Try from working window\n";
inline constexpr char kTypedTextFailed[] = "Syntax error\n";

enum class TypedTextStatus { kEvaluated, kNothing, kTooLong, kSyntaxError, kFailed };

struct TypedTextResult {
  TypedTextStatus status = TypedTextStatus::kNothing;
  std::string echo;  // the results as the console shows them; empty unless evaluated
  bool nil = false;  // every result was NIL
  bool accepted() const {
    return status == TypedTextStatus::kEvaluated || status == TypedTextStatus::kNothing;
  }
};

// The text without its carriage returns: what a field hands to its handler.
std::string field_text(std::string_view raw);

TypedTextResult evaluate_typed_text(std::string_view text);

}  // namespace quarn
