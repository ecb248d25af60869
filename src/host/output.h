// The console and the current output file: where everything the interpreter prints goes.
//
// Invariants:
//  1. All printing goes through the standard output stream. The error stream, on which
//     diagnostics are printed while error reporting is on, is standard output too, so that
//     diagnostics and results appear in the console in the order they were made.
//  2. The current output file is either "console" (no file) or one open file together with its
//     path of at most kMaxOutputPath characters. It starts as "console".
//  3. The standard streams are never closed by any operation here.
//  4. While `shell:` runs a command that appends to the output file, the file is suspended: its
//     stream is closed and its path kept; resuming reopens it for appending or, when that fails,
//     falls back to "console". Outside that window a kept path always has an open stream.
//  5. The title of the message input box always names the current state: "[Console]" or the
//     file's path.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::size_t kMaxOutputPath = 127;
inline constexpr char kConsoleTitle[] = "QUARN Console";

// --- the console -----------------------------------------------------------------------------

// Prepares the console when standard output is a terminal: the standard streams unbuffered, the
// title "QUARN Console", the screen cleared. Called once by the driver unless in batch mode.
void console_open();
// Flushes what is still buffered; the standard streams stay open for the rest of the process.
void console_close();
// Blanks the terminal and puts the cursor at the top left (only when it is a terminal).
void console_clear();
// Sets the console's title through the terminal's title sequence when standard output is a
// terminal; nothing otherwise.
void set_console_title(std::string_view title);
// The title sequence ESC ] 0 ; title BEL, with control characters of `title` dropped so that a
// title can never smuggle another terminal command.
std::string title_sequence(std::string_view title);
// The stream of diagnostics (standard output, see invariant 1).
inline std::FILE* error_stream() { return stdout; }

// --- the current output file -----------------------------------------------------------------

// The open output file, or null for the console.
std::FILE* current_output_file();
const std::string& current_output_path();
// Where `print:` sends its text by default: the output file, or standard output.
inline std::FILE* output_stream() {
  std::FILE* f = current_output_file();
  return f != nullptr ? f : stdout;
}
// Closes an open file (the state becomes "console"); then, for a non-empty path, opens it for
// appending. False when it cannot be opened or is longer than kMaxOutputPath: "Open error %s" is
// printed and the state stays "console".
bool choose_output_file(const std::string& path);
// Back to the console.
void output_to_console();

// For `shell:`: closes the open output file but keeps its path. False when none is open.
bool suspend_output_file();
// Reopens a suspended output file for appending. When that fails, "OpenError NwStdout" is
// printed and the state becomes "console"; false then.
bool resume_output_file();

// The title of the message input box for the current state.
std::string output_title();
// The message input box registers here to hear of every title change; null: nobody listens.
using OutputTitleListener = void (*)(const std::string& title);
void set_output_title_listener(OutputTitleListener listener);

}  // namespace quarn
