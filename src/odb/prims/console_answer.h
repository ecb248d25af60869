// Yes/no answers typed at the console: the prompts before a forced delete read one character
// from the terminal.
//
// Invariants:
//  1. Without a terminal on standard input (a pipe, a file, /dev/null) the answer is "no"
//     without reading anything, so that a script can never confirm a destructive step by the
//     accident of what its input holds next.
//  2. Only the character "y" answers yes.
#pragma once

namespace quarn {

// Prints nothing; reads one character from the terminal (without waiting for Enter) and
// answers whether it was "y". False when standard input is not a terminal.
bool console_answer_yes();

// Prints `prompt` (always: it is a question, not a diagnostic) and answers as
// console_answer_yes; a "no" ends the prompt's line.
bool console_confirm(const char* prompt);

// Tests replace the terminal: the function returns the character typed (or -1 for none).
// Null restores the terminal.
using ConsoleAnswerSource = int (*)();
void set_console_answer_source(ConsoleAnswerSource source);

}  // namespace quarn
