// The requests that show and bitmap windows send to the interpreter, built from texts as the
// windows hold them (a receiver, a selector, argument texts) and run as one message.
//
// Invariants:
//  1. A call never builds source text: the message is made of cells (the selector typed as its
//     primitive when it is one, else a name; a receiver or argument text in double quotes
//     becomes a string of the text between them, any other text a name), so a title or file
//     name can never change what is sent.
//  2. A call may run inside a running evaluation (the stepping display opens a method's
//     window): it takes a variable list and a scratch pool of its own and releases only those,
//     so the bindings and cells of the evaluation it interrupts are untouched.
//  3. The result is turned into text before the call's pool is released; nothing of the call
//     outlives it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarn {
struct Val;
}

namespace quarn::showwin {

struct WindowCallResult {
  bool failed = false;  // the evaluation failed (a failure is not a NIL)
  bool nil = false;     // the value is NIL or an empty list
  std::string text;     // the value as the console prints it (readable mode)
};

// Sends `selector` with `args` to `receiver`. With `print` the value is also printed on
// standard output, followed by a line feed (as a request whose output is the console).
WindowCallResult window_call(std::string_view receiver, std::string_view selector,
                             const std::vector<std::string>& args, bool print = false);

// The stored list cell of the n-th parenthesised expression of the method `method` of
// `receiver` (counted depth first from 1), looked up with the read checks of gm:, or null.
// The cell is the identity of a break point; it is never copied.
const Val* method_list_cell(std::string_view receiver, std::string_view method, int n);

}  // namespace quarn::showwin
