/*
 * Turns each button of the message box into a FieldUpdate or SendOutcome, combining the record,
 * the history, the evaluator and the colouring without touching a window.
 */
#include "host/message_input.h"

#include "host/message_record.h"
#include "host/pretty_print.h"
#include "host/selector_colour.h"

namespace quarn {

SendOutcome MessageInputBox::send(std::string_view raw_text) {
  std::string text = field_text(raw_text);
  record_message(text);
  history_.add(text);
  SendOutcome out;
  out.evaluation = evaluate_typed_text(text);
  // Too long, unreadable and failed texts all ask; a text with nothing to evaluate does not.
  out.ask_restore = !out.evaluation.accepted();
  return out;
}

// Only the field changes; the history and its position stay as they are.
FieldUpdate MessageInputBox::cancel() { return showing(""); }

std::optional<FieldUpdate> MessageInputBox::back() {
  std::optional<std::string> text = history_.back();
  if (!text) return std::nullopt;
  return showing(*text);
}

std::optional<FieldUpdate> MessageInputBox::forward() {
  std::optional<std::string> text = history_.forward();
  if (!text) return std::nullopt;
  return showing(*text);
}

FieldUpdate MessageInputBox::pretty_print(std::string_view raw_text, int caret) {
  std::string text = field_text(raw_text);
  FieldUpdate up;
  // The comparison uses the text without carriage returns, as formatted_last_ is kept. On a match
  // up.text stays unset, so the field keeps its text and the caller's caret picks the bracket.
  if (!formatted_last_ || *formatted_last_ != text) {
    text = pretty_text(text);
    formatted_last_ = text;
    up.text = text;
    caret = 0;  // a new text puts the caret at its start
  }
  up.bracket = bracket_span(text, caret);
  up.selectors = colour_selectors(text).spans;
  up.caret = 0;
  return up;
}

FieldUpdate MessageInputBox::coloured(std::string_view text) {
  FieldUpdate up;
  up.selectors = colour_selectors(text).spans;
  return up;
}

FieldUpdate MessageInputBox::showing(const std::string& text) {
  FieldUpdate up = coloured(text);
  up.text = text;
  return up;
}

}  // namespace quarn
