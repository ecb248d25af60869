/*
 * Asks a yes/no question on standard output and takes a single typed character as the answer, from
 * the terminal or from a replaceable source that stands in for it.
 */
#include "odb/prims/console_answer.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace quarn {
namespace {

ConsoleAnswerSource answer_source = nullptr;

// One byte from the terminal in non-canonical mode; the terminal's settings are restored.
int read_terminal_char() {
  if (::isatty(STDIN_FILENO) == 0) return -1;
  termios saved{};
  // `raw` ends up true only if the settings were both read and changed, so the restore after the
  // read never writes back an unfilled `saved`.
  bool raw = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    raw = ::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
  }
  unsigned char c = 0;
  ssize_t n = ::read(STDIN_FILENO, &c, 1);
  if (raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (n != 1) return -1;
  std::printf("%c\n", c >= 0x20 && c < 0x7f ? c : ' ');
  return c;
}

}  // namespace

void set_console_answer_source(ConsoleAnswerSource source) { answer_source = source; }

bool console_answer_yes() {
  // A prompt without a newline could otherwise still sit in the buffer during the read.
  std::fflush(stdout);
  int c = answer_source != nullptr ? answer_source() : read_terminal_char();
  return c == 'y';
}

bool console_confirm(const char* prompt) {
  std::fputs(prompt, stdout);
  if (console_answer_yes()) return true;
  std::printf("\n");
  return false;
}

}  // namespace quarn
