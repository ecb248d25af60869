// The reader: character sources, the lexer and the value builder that turn program text into
// chains of value cells.
//
// Invariants:
//  1. The source, the current character, the delimiter flag and the token buffer are global and
//     persist between calls; a caller that switches the source restores the previous one.
//  2. A token text holds at most 126 characters; every limit beyond gives its catalogue message,
//     never an overrun.
//  3. `read_value` leaves the character after the value as the current character and clears the
//     token buffer.
#pragma once

#include <cstdio>

#include "core/pool.h"
#include "core/value.h"

namespace quarn {

enum class Source { File = 0, Lines = 1, String = 2 };

enum TokenKind : int {
  TK_NONE = 0,
  TK_NAME = 1,
  TK_SELECTOR = 2,
  TK_OPEN = 10,
  TK_CLOSE = 11,
  TK_OPEN_BRACE = 14,
  TK_CLOSE_BRACE = 15,
  TK_INT = 16,
  TK_LONG = 17,
  TK_FLOAT = 18,
  TK_NIL = 32,
  TK_STRING = 33,
  TK_VAR = 34,
  TK_COMMENT = 40,
  TK_BACKQUOTE = 68,
};

inline constexpr int kEndOfInput = -1;
inline constexpr int kMaxNameChars = 126;
inline constexpr int kMaxNumberChars = 125;
inline constexpr int kMaxStringChars = 126;
inline constexpr int kMaxCommentChars = 125;

// One line of a line-chain source (the stored text of a property).
struct TextLine {
  const char* text;
  const TextLine* next;
};

// A saved reader position, so a caller can read from a string or lines and come back.
struct ReaderState {
  Source source;
  std::FILE* file;
  const char* string_cursor;
  const TextLine* line;
  const char* line_cursor;
  int current;
  bool delimiter;
};

ReaderState save_reader();
void restore_reader(const ReaderState& s);

void set_file_source(std::FILE* f);
// The string must end with a line feed and the byte 0xFF (end of input).
void set_string_source(const char* s);
void set_lines_source(const TextLine* first);
std::FILE* file_source();
Source current_source();

// Line input for the file source: when set, a file source reading standard input asks this
// function for the next line (the terminal's line editor); it returns false at end of input.
using LineProvider = bool (*)(char** line);
void set_stdin_line_provider(LineProvider provider);

void read_char();
int current_char();
void set_current_char(int c);
bool at_delimiter();

int next_token();
int token_kind();
const char* token_text();
void clear_token();

Val* read_value(spkette* sp, bool line_mode, bool keep_comments);
Val* read_sequence(spkette* sp, bool line_mode, bool inside_list, bool keep_comments);

// Convenience for tests and callers that hold a whole text: reads every value of `text` (line
// mode off) into `sp`. Null on a read failure; NIL for an empty text.
Val* read_text(const char* text, spkette* sp, bool keep_comments = false);

}  // namespace quarn
