// The message input box ("Msg Input to QUARN") without its window: what its buttons do to the
// text of its one field. The window shell shows the field, hands its text and caret in, and
// puts back what comes out.
//
// Invariants:
//  1. Every text sent with OK is recorded (message_record.h) and added to the history before it
//     is evaluated, so that a message that ends the program is still in the record.
//  2. The field keeps its text after OK (the box stays open); Cancel empties it.
//  3. The pretty print reformats only a text that differs from the one it produced last; on a
//     text it produced, it matches the bracket at the caret instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/message_eval.h"
#include "host/message_history.h"
#include "host/text_range.h"

namespace quarn {

inline constexpr char kMessageBoxTitle[] = "Msg Input to QUARN";
inline constexpr char kMessageBoxLabel[] = "Type a QUARN expression";
inline constexpr int kMessageBoxWidth = 454;
inline constexpr int kMessageBoxHeight = 135;
inline constexpr char kMessageBoxHelpTopic[] = "sendMsgHelp";
inline constexpr char kNilOnInputText[] =
    "QUARN returned NIL on your input\nDo you want to restore the initial values?";
inline constexpr char kNilOnInputCaption[] = "QUARN InputBox Error";
inline constexpr char kPrettyFieldText[] = "Set the cursor at '('or ')'";
inline constexpr char kPrettyFieldCaption[] = "QUARN pretty print Error";

// A field after a button: its new text (when it changes), the spans to colour, and where the
// caret goes.
struct FieldUpdate {
  std::optional<std::string> text;
  std::optional<TextSpan> bracket;    // red (kBracketRed); the selection is removed
  std::vector<TextSpan> selectors;    // green (kSelectorGreen)
  int caret = 0;
};

struct SendOutcome {
  TypedTextResult evaluation;
  // The handler refused the text: the box asks kNilOnInputText (Yes restores nothing here).
  bool ask_restore = false;
};

class MessageInputBox {
 public:
  // OK: records, remembers and evaluates the field's text.
  SendOutcome send(std::string_view raw_text);
  // Cancel: the field is emptied.
  FieldUpdate cancel();
  // "--Line" and "++Line": the field shows the history slot stepped to; nothing at an end.
  std::optional<FieldUpdate> back();
  std::optional<FieldUpdate> forward();
  // "((.).)" on the field's text with its caret.
  FieldUpdate pretty_print(std::string_view text, int caret);
  // The selector colouring of a text, with the caret at its start.
  static FieldUpdate coloured(std::string_view text);

  const MessageHistory& history() const { return history_; }

 private:
  static FieldUpdate showing(const std::string& text);

  MessageHistory history_;
  std::optional<std::string> formatted_last_;
};

}  // namespace quarn
