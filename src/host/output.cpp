/*
 * Holds the interpreter's current output target and the console's title. A stream and a path at
 * file scope form the state: both empty means the console, both set means an open file, and a path
 * without a stream means a suspended file. Choosing, suspending and resuming move between these
 * states. The title text is built from the path alone, so the path has to be updated before the
 * listener is told.
 */
#include "host/output.h"

#include <unistd.h>

#include "platform/platform.h"

namespace quarn {
namespace {

std::FILE* output_file = nullptr;
std::string output_path;
OutputTitleListener title_listener = nullptr;

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void close_output_stream() {
  if (output_file != nullptr && output_file != stdout && output_file != stderr)
    std::fclose(output_file);
  output_file = nullptr;
}

void announce_title() {
  if (title_listener != nullptr) title_listener(output_title());
}

void become_console() {
  close_output_stream();
  output_path.clear();
  announce_title();
}

}  // namespace

// --- the console -----------------------------------------------------------------------------

void console_open() {
  platform::SetConsoleTitle(kConsoleTitle);
  if (!stdout_is_terminal()) return;
  // The C library allows setvbuf only before other operations on a stream, so this has to run
  // before anything is printed.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (::isatty(STDIN_FILENO) == 1) std::setvbuf(stdin, nullptr, _IONBF, 0);
  set_console_title(kConsoleTitle);
  console_clear();
}

void console_close() {
  std::fflush(stdout);
  std::fflush(stderr);
}

void console_clear() {
  if (!stdout_is_terminal()) return;
  std::fputs("\033[2J\033[H", stdout);
  std::fflush(stdout);
}

std::string title_sequence(std::string_view title) {
  std::string sequence = "\033]0;";
  for (char c : title) {
    auto u = static_cast<unsigned char>(c);
    // The unsigned cast keeps the bytes of UTF-8 text, which would be negative in a signed char
    // and fail the first comparison.
    if (u >= 0x20 && u != 0x7f) sequence += c;
  }
  sequence += '\007';
  return sequence;
}

void set_console_title(std::string_view title) {
  platform::SetConsoleTitle(title);
  if (!stdout_is_terminal()) return;
  std::string sequence = title_sequence(title);
  std::fwrite(sequence.data(), 1, sequence.size(), stdout);
  std::fflush(stdout);
}

// --- the current output file -----------------------------------------------------------------

std::FILE* current_output_file() { return output_file; }
const std::string& current_output_path() { return output_path; }

bool choose_output_file(const std::string& path) {
  // Remembered before the close, since an empty or failed choice announces the title only when a
  // file was open.
  bool was_open = output_file != nullptr;
  close_output_stream();
  output_path.clear();
  if (path.empty()) {
    if (was_open) announce_title();
    return true;
  }
  // A path of 127 characters is tried, one of 128 fails without reaching fopen; append mode keeps
  // what the file already holds.
  std::FILE* f = path.size() <= kMaxOutputPath ? std::fopen(path.c_str(), "a") : nullptr;
  if (f == nullptr) {
    std::printf("Open error %s\n", path.c_str());
    if (was_open) announce_title();
    return false;
  }
  output_file = f;
  output_path = path;
  announce_title();
  return true;
}

void output_to_console() { become_console(); }

bool suspend_output_file() {
  if (output_file == nullptr) return false;
  // No announcement follows, because the title depends on the path, which stays.
  close_output_stream();
  return true;
}

bool resume_output_file() {
  if (output_path.empty()) return false;
  if (output_file != nullptr) return true;
  output_file = std::fopen(output_path.c_str(), "a");
  if (output_file != nullptr) return true;
  std::printf("OpenError NwStdout\n");
  become_console();
  return false;
}

std::string output_title() {
  std::string shown = output_path.empty() ? std::string("Console") : output_path;
  return "Msg Input to QUARN.  Output:[" + shown + "]";
}

void set_output_title_listener(OutputTitleListener listener) { title_listener = listener; }

}  // namespace quarn
