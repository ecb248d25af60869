// How the backends and the event script put the platform's values into words: quoted texts and
// the buttons, icons and answers of message boxes. One wording for all of them, so that a dump,
// a fault message and a transcript read the same on every backend.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quarn::platform {

// `text` in double quotes with line feeds, tabs, quotes and backslashes escaped.
std::string QuoteText(std::string_view text);
// "[OK]", "[OK Cancel]", "[Yes No]", "[Yes No Cancel]".
const char* ButtonsText(BoxButtons buttons);
// "" or " information", " warning", " error", " question" (with its leading blank).
const char* IconText(BoxIcon icon);
// "none", "OK", "Cancel", "Yes", "No".
const char* AnswerText(BoxAnswer answer);
// Whether a box with these buttons can be answered so.
bool AnswerFits(BoxButtons buttons, BoxAnswer answer);

}  // namespace quarn::platform
