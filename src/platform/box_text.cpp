/*
 * Gives message box values and raw text one fixed wording, and tells which answers a set of
 * buttons allows. The functions keep no state. The word functions return string literals, which a
 * caller must not free.
 */
#include "platform/box_text.h"

namespace quarn::platform {

// Backslashes are escaped as well as quotes, so the result stays unambiguous: a tab becomes \t,
// while a typed backslash followed by t becomes \\t. Other bytes, carriage returns included, pass
// unchanged.
std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  out += "\"";
  return out;
}

const char* ButtonsText(BoxButtons b) {
  switch (b) {
    case BoxButtons::kOk: return "[OK]";
    case BoxButtons::kOkCancel: return "[OK Cancel]";
    case BoxButtons::kYesNo: return "[Yes No]";
    case BoxButtons::kYesNoCancel: return "[Yes No Cancel]";
  }
  return "[OK]";
}

const char* IconText(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kNone: return "";
    case BoxIcon::kInformation: return " information";
    case BoxIcon::kWarning: return " warning";
    case BoxIcon::kError: return " error";
    case BoxIcon::kQuestion: return " question";
  }
  return "";
}

bool AnswerFits(BoxButtons buttons, BoxAnswer a) {
  switch (buttons) {
    case BoxButtons::kOk: return a == BoxAnswer::kOk;
    case BoxButtons::kOkCancel: return a == BoxAnswer::kOk || a == BoxAnswer::kCancel;
    case BoxButtons::kYesNo: return a == BoxAnswer::kYes || a == BoxAnswer::kNo;
    case BoxButtons::kYesNoCancel:
      return a == BoxAnswer::kYes || a == BoxAnswer::kNo || a == BoxAnswer::kCancel;
  }
  // Reached only by a value outside the enumeration, which then fits no answer.
  return false;
}

const char* AnswerText(BoxAnswer a) {
  switch (a) {
    case BoxAnswer::kNone: return "none";
    case BoxAnswer::kOk: return "OK";
    case BoxAnswer::kCancel: return "Cancel";
    case BoxAnswer::kYes: return "Yes";
    case BoxAnswer::kNo: return "No";
  }
  return "none";
}

}  // namespace quarn::platform
