#include "core/reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/interp.h"
#include "core/prims.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

struct Reader {
  Source source = Source::File;
  std::FILE* file = stdin;
  const char* string_cursor = nullptr;
  const TextLine* line = nullptr;
  const char* line_cursor = nullptr;
  bool lines_done = false;
  int current = ' ';
  bool delimiter = true;
  char token[kMaxNameChars + 2] = {};
  int token_len = 0;  // characters stored (without NUL)
  int kind = TK_NONE;
};

Reader r;
LineProvider stdin_provider = nullptr;
std::string provided_line;
std::size_t provided_pos = 0;
bool provided_eof = false;

bool is_delimiter(int c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '"': case '(': case ')': case '`': case '{':
    case '}': case kEndOfInput:
      return true;
    default:
      return false;
  }
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

int read_from_provider() {
  if (provided_pos < provided_line.size())
    return static_cast<unsigned char>(provided_line[provided_pos++]);
  if (provided_eof) return kEndOfInput;
  char* line = nullptr;
  if (!stdin_provider(&line)) {
    provided_eof = true;
    return kEndOfInput;
  }
  provided_line.assign(line);
  std::free(line);
  provided_line.push_back('\n');
  provided_pos = 0;
  return static_cast<unsigned char>(provided_line[provided_pos++]);
}

int read_from_file() {
  if (r.file == stdin && stdin_provider != nullptr) return read_from_provider();
  if (r.file == nullptr) return kEndOfInput;
  int c = std::fgetc(r.file);
  return c == EOF ? kEndOfInput : c;
}

int read_from_string() {
  if (r.string_cursor == nullptr) return kEndOfInput;
  auto c = static_cast<signed char>(*r.string_cursor);
  // 0xFF ends the text; a NUL ends it too, so a text without its end mark cannot be overrun.
  if (c == -1 || c == 0) return kEndOfInput;
  ++r.string_cursor;
  return static_cast<unsigned char>(c);
}

int read_from_lines() {
  if (r.lines_done || r.line == nullptr) {
    if (r.lines_done) return kEndOfInput;
    r.lines_done = true;
    return '\n';
  }
  char c = *r.line_cursor;
  if (c == '\0' || c == '\n') {
    r.line = r.line->next;
    r.line_cursor = r.line ? r.line->text : nullptr;
    return ' ';
  }
  ++r.line_cursor;
  return static_cast<unsigned char>(c);
}

// --- token buffer -------------------------------------------------------------------------

void token_reset() {
  r.token_len = 0;
  r.token[0] = '\0';
}

// Appends a character; false once the buffer is full (the caller reports the limit).
bool token_put(int c) {
  if (r.token_len >= kMaxNameChars + 1) return false;
  r.token[r.token_len++] = static_cast<char>(c);
  r.token[r.token_len] = '\0';
  return true;
}

// Clears the token and leaves a space as the current character. A line break or the end of
// input stays current, so that whoever skips the rest of the line after the error does not
// swallow the next line as well.
int lexical_error() {
  token_reset();
  r.kind = TK_NONE;
  if (r.current != '\n' && r.current != '\r' && r.current != kEndOfInput) r.current = ' ';
  r.delimiter = true;
  return 1;
}

// Consumes the rest of an overlong token so that it does not come back as further tokens.
void skip_to_delimiter() {
  while (!r.delimiter) {
    if (r.current == '\\') read_char();
    read_char();
  }
}

// --- the token grammar --------------------------------------------------------------------

int lex_string() {
  read_char();
  bool overlong = false;
  while (r.current != '"') {
    if (r.current == kEndOfInput) return lexical_error();
    if (r.current == '\n' || r.current == '\r') {
      overlong |= !token_put('\\') || !token_put('n');
    } else if (r.current == '\\') {
      overlong |= !token_put('\\');
      read_char();
      if (r.current == kEndOfInput) return lexical_error();
      overlong |= !token_put(r.current);
    } else {
      overlong |= !token_put(r.current);
    }
    read_char();
  }
  read_char();  // the closing quote
  if (overlong || r.token_len > kMaxStringChars) {
    err_print(133);
    return lexical_error();
  }
  if (r.token_len == 0) token_put('"');
  r.kind = TK_STRING;
  return 0;
}

int lex_comment() {
  // The current character is the '*' after '/'.
  token_put('/');
  token_put('*');
  read_char();
  bool fits = true;
  int previous = 0;
  for (;;) {
    int c = r.current;
    if (c == kEndOfInput || c == '\n' || c == '\r') {
      std::printf("Missing */ in %s\n", r.token);
      return lexical_error();
    }
    if (previous == '/' && c == '*') {
      std::printf("Error in comment %s\n", r.token);
      return lexical_error();
    }
    fits &= token_put(c);
    read_char();
    if (previous == '*' && c == '/') break;
    previous = c;
  }
  if (!fits || r.token_len > kMaxCommentChars) {
    err_print(134);
    err_print(135);
    return lexical_error();
  }
  r.kind = TK_COMMENT;
  return 0;
}

// Reads the raw characters of a name or number token up to the next delimiter. A backslash is
// stored together with the character after it. False when the token is too long.
bool lex_word() {
  bool fits = true;
  while (!r.delimiter) {
    if (r.current == '\\') {
      fits &= token_put('\\');
      read_char();
      if (r.current == kEndOfInput) break;
      fits &= token_put(r.current);
      read_char();
      continue;
    }
    fits &= token_put(r.current);
    read_char();
  }
  return fits;
}

// Classifies a word that starts with a digit or '-' by the number grammar; TK_NAME when it
// breaks the grammar. A long literal loses its final L.
int classify_number() {
  const char* t = r.token;
  int i = 0;
  if (t[i] == '-') ++i;
  if (!is_digit(t[i])) return TK_NAME;
  while (is_digit(t[i])) ++i;
  if (t[i] == '\0') return TK_INT;
  if (t[i] == 'L' || t[i] == 'l') {
    if (t[i + 1] == '\0') {
      r.token[--r.token_len] = '\0';
      return TK_LONG;
    }
    if (is_digit(t[i + 1])) {
      for (int j = i + 1; t[j] != '\0'; ++j)
        if (!is_digit(t[j])) return TK_NAME;
      return TK_INT;  // "5L3" reads as the integer of the digits before the L
    }
    return TK_NAME;
  }
  bool fraction = false;
  if (t[i] == '.') {
    ++i;
    if (!is_digit(t[i])) return TK_NAME;  // a final '.' (or ".x") makes a name
    while (is_digit(t[i])) ++i;
    fraction = true;
    if (t[i] == '\0') return TK_FLOAT;
  }
  if (t[i] == 'E' || t[i] == 'e') {
    ++i;
    if (t[i] == '-') ++i;
    if (!is_digit(t[i])) return TK_NAME;
    while (is_digit(t[i])) ++i;
    return t[i] == '\0' ? TK_FLOAT : TK_NAME;
  }
  (void)fraction;
  return TK_NAME;
}

// Kind of a finished name token: variable, selector or plain name.
int classify_name() {
  const char* t = r.token;
  if ((t[0] == '?' || t[0] == '*') && t[1] != '?' && t[1] != '*' && t[1] != ':') return TK_VAR;
  if (r.token_len > 0 && t[r.token_len - 1] == ':') return TK_SELECTOR;
  return TK_NAME;
}

bool is_number_kind(int kind) { return kind == TK_INT || kind == TK_LONG || kind == TK_FLOAT; }

int finish_word(bool fits, bool may_be_number) {
  // An overlong word is judged by the part that was stored.
  int kind = TK_NAME;
  if (may_be_number && std::strchr(r.token, '\\') == nullptr) kind = classify_number();
  bool number = is_number_kind(kind);
  if (!fits || r.token_len > (number ? kMaxNumberChars : kMaxNameChars)) {
    skip_to_delimiter();
    err_print(number ? 132 : 131);
    return lexical_error();
  }
  if (number) {
    r.kind = kind;
    return 0;
  }
  if (std::strcmp(r.token, "NIL") == 0) {
    r.kind = TK_NIL;
    return 0;
  }
  r.kind = classify_name();
  return 0;
}

int lex_backslash_start() {
  token_put('\\');
  read_char();
  // Before whitespace or the end the backslash is the one-character name; before a bracket or
  // a quote it escapes that character, which then belongs to the name.
  if (is_space(r.current) || r.current == kEndOfInput) {
    r.kind = TK_NAME;
    return 0;
  }
  if (r.current != '\\') token_put(r.current);
  if (r.current != kEndOfInput) read_char();
  return finish_word(lex_word(), false);
}

}  // namespace

// --- sources ------------------------------------------------------------------------------

ReaderState save_reader() {
  return {r.source, r.file, r.string_cursor, r.line, r.line_cursor, r.current, r.delimiter};
}

void restore_reader(const ReaderState& s) {
  r.source = s.source;
  r.file = s.file;
  r.string_cursor = s.string_cursor;
  r.line = s.line;
  r.line_cursor = s.line_cursor;
  r.current = s.current;
  r.delimiter = s.delimiter;
}

void set_file_source(std::FILE* f) {
  r.source = Source::File;
  r.file = f;
}

void set_string_source(const char* s) {
  r.source = Source::String;
  r.string_cursor = s;
}

void set_lines_source(const TextLine* first) {
  r.source = Source::Lines;
  r.line = first;
  r.line_cursor = first ? first->text : nullptr;
  r.lines_done = false;
}

std::FILE* file_source() { return r.file; }
Source current_source() { return r.source; }

void set_stdin_line_provider(LineProvider provider) {
  stdin_provider = provider;
  provided_line.clear();
  provided_pos = 0;
  provided_eof = false;
}

void read_char() {
  int c = kEndOfInput;
  switch (r.source) {
    case Source::File:
      c = read_from_file();
      break;
    case Source::Lines:
      c = read_from_lines();
      break;
    case Source::String:
      c = read_from_string();
      break;
  }
  r.current = c;
  r.delimiter = is_delimiter(c);
}

int current_char() { return r.current; }
void set_current_char(int c) {
  r.current = c;
  r.delimiter = is_delimiter(c);
}
bool at_delimiter() { return r.delimiter; }
int token_kind() { return r.kind; }
const char* token_text() { return r.token; }
void clear_token() {
  token_reset();
  r.kind = TK_NONE;
}

int next_token() {
  token_reset();
  r.kind = TK_NONE;
  while (is_space(r.current) && !g_abort) read_char();
  if (g_abort || r.current == kEndOfInput) return -1;
  int c = r.current;
  switch (c) {
    case '(':
    case ')':
    case '{':
    case '}':
      token_put(c);
      r.kind = c == '(' ? TK_OPEN : c == ')' ? TK_CLOSE : c == '{' ? TK_OPEN_BRACE : TK_CLOSE_BRACE;
      read_char();
      return 0;
    case '"':
      return lex_string();
    case '`':
      read_char();
      if (r.current == '\\') return lex_backslash_start();
      token_put('`');
      r.kind = TK_BACKQUOTE;
      return 0;
    case '\\':
      return lex_backslash_start();
    default:
      break;
  }
  if (c == '/') {
    read_char();
    if (r.current == '*') return lex_comment();
    token_put('/');
    return finish_word(lex_word(), false);
  }
  bool numeric_start = is_digit(c) || c == '-';
  return finish_word(lex_word(), numeric_start);
}

// --- the value builder ------------------------------------------------------------------------

namespace {

Val* read_from_token(spkette* sp, bool keep_comments);

// Lists and backquotes are read recursively; a bound on their nesting keeps hostile input (a
// line of a million opening brackets) from exhausting the stack. No program comes near it.
constexpr int kMaxNesting = 1000;
int nesting = 0;

class NestingLevel {
 public:
  NestingLevel() { ++nesting; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  ~NestingLevel() { --nesting; }
  bool too_deep() const {
    if (nesting <= kMaxNesting) return false;
    std::printf("Lists nested deeper than %d levels\n", kMaxNesting);
    clear_token();
    return true;
  }
};

Val* make_number_cell(int kind, spkette* sp) {
  if (kind == TK_FLOAT) return new_float(std::strtof(r.token, nullptr), sp);
  long long x = std::strtoll(r.token, nullptr, 10);
  auto v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(x)));
  return new_int(v, sp, kind == TK_LONG ? T_LONG : T_INT);
}

Val* make_var_from_token(spkette* sp) {
  bool star = r.token[0] == '*';
  const char* entry = intern_var(r.token + 1);
  if (entry == nullptr) return nullptr;
  Val* v = nodtnod(0, 0, sp);
  if (v == nullptr) return nullptr;
  v->Typ = T_VAR;
  v->tep = const_cast<char*>(star ? entry : entry + 1);
  v->lenge = static_cast<uint8_t>(r.token_len + 1 + (star ? 1 : 0));
  return v;
}

Val* make_selector_cell(spkette* sp) {
  int code = prim_code(r.token);
  if (code >= 0) {
    Val* v = new_text(T_PRIM + code, r.token, sp);
    return v;
  }
  if (r.token[0] == '?' || r.token[0] == '*') return make_var_from_token(sp);
  return new_text(T_NAME, r.token, sp);
}

Val* read_list(spkette* sp, bool brace, bool keep_comments) {
  if (next_token() != 0) return nullptr;
  if (r.kind == TK_CLOSE || r.kind == TK_CLOSE_BRACE) {
    clear_token();
    return new_nil(sp);
  }
  Val* body = read_sequence(sp, false, true, keep_comments);
  if (body == nullptr) return nullptr;
  Val* v = new_list(is_one(body) ? nullptr : body, sp);
  if (v == nullptr) return nullptr;
  if (v->tep == nullptr) v->Typ = T_NIL;  // a list holding only skipped comments
  if (brace && v->Typ == T_LIST) v->lenge = kBraceMark;
  return v;
}

Val* read_from_token(spkette* sp, bool keep_comments) {
  Val* v = nullptr;
  switch (r.kind) {
    case TK_NAME:
      if (std::strcmp(r.token, "SELF") == 0) {
        v = nodtnod(0, 0, sp);
        if (v != nullptr) {
          v->Typ = T_VAR;
          v->tep = const_cast<char*>(self_entry());
          v->lenge = 5;
        }
      } else {
        v = new_text(T_NAME, r.token, sp);
      }
      break;
    case TK_SELECTOR:
      v = make_selector_cell(sp);
      break;
    case TK_OPEN:
    case TK_OPEN_BRACE: {
      NestingLevel level;
      if (level.too_deep()) return nullptr;
      return read_list(sp, r.kind == TK_OPEN_BRACE, keep_comments);
    }
    case TK_CLOSE:
    case TK_CLOSE_BRACE:
      err_print(129);
      clear_token();
      return nullptr;
    case TK_INT:
    case TK_LONG:
    case TK_FLOAT:
      v = make_number_cell(r.kind, sp);
      break;
    case TK_NIL:
      v = new_nil(sp);
      break;
    case TK_STRING:
      v = std::strcmp(r.token, "\"") == 0 ? new_nil(sp) : new_text(T_STRING, r.token, sp);
      break;
    case TK_VAR:
      v = make_var_from_token(sp);
      break;
    case TK_COMMENT:
      if (!keep_comments) {
        clear_token();
        return one_value();
      }
      v = new_text(T_COMMENT, r.token, sp);
      break;
    case TK_BACKQUOTE: {
      NestingLevel level;
      if (level.too_deep()) return nullptr;
      clear_token();
      if (next_token() != 0) return nullptr;
      Val* quoted = read_from_token(sp, keep_comments);
      if (quoted == nullptr || is_one(quoted)) return nullptr;
      v = new_list(quoted, sp, T_QUOTE);
      break;
    }
    default:
      err_print(130, {r.kind, r.token});
      clear_token();
      return nullptr;
  }
  clear_token();
  return v;
}

void skip_line_spaces() {
  while (r.current == ' ' || r.current == '\t') read_char();
}

bool at_line_end() { return r.current == '\n' || r.current == '\r' || r.current == kEndOfInput; }

// Turns every list directly followed by a name beginning with ' into a quoted list and drops
// the name; a backquoted list so followed has its inner list quoted.
void apply_postfix_quotes(Val* chain) {
  for (Val* v = chain; v != nullptr; v = v->next) {
    Val* after = v->next;
    if (after == nullptr || after->Typ != T_NAME || text_of(after)[0] != '\'') continue;
    if (v->Typ == T_LIST) {
      v->Typ = T_QLIST;
      v->next = after->next;
    } else if (v->Typ == T_QUOTE && v->tep != nullptr && sub_of(v)->Typ == T_LIST) {
      sub_of(v)->Typ = T_QLIST;
      v->next = after->next;
    }
  }
}

}  // namespace

Val* read_value(spkette* sp, bool line_mode, bool keep_comments) {
  Val* first = read_from_token(sp, keep_comments);
  if (first == nullptr) return nullptr;
  if (!line_mode) {
    if (!is_one(first)) apply_postfix_quotes(first);
    return first;
  }
  skip_line_spaces();
  if (at_line_end()) {
    if (!is_one(first)) apply_postfix_quotes(first);
    return first;
  }
  Val* rest = read_sequence(sp, true, false, keep_comments);
  if (rest == nullptr) return nullptr;
  if (is_one(first)) return rest;
  if (!is_one(rest)) first->next = rest;
  apply_postfix_quotes(first);
  return first;
}

Val* read_sequence(spkette* sp, bool line_mode, bool inside_list, bool keep_comments) {
  Val* head = nullptr;
  Val* tail = nullptr;
  bool have_token = inside_list;  // a list's first token was read by the caller
  for (;;) {
    if (!have_token) {
      int t = next_token();
      if (t == 1) return nullptr;
      if (t == -1) {
        if (inside_list) return nullptr;  // input ended inside a list
        break;
      }
    }
    have_token = false;
    if (inside_list && (r.kind == TK_CLOSE || r.kind == TK_CLOSE_BRACE)) {
      clear_token();
      break;
    }
    Val* v = read_from_token(sp, keep_comments);
    if (v == nullptr) return nullptr;
    if (!is_one(v)) {
      if (tail != nullptr)
        tail->next = v;
      else
        head = v;
      tail = v;
    }
    if (line_mode && !inside_list) {
      skip_line_spaces();
      if (at_line_end()) break;
    }
  }
  if (head == nullptr) return one_value();
  apply_postfix_quotes(head);
  return head;
}

Val* read_text(const char* text, spkette* sp, bool keep_comments) {
  std::string buffer(text);
  buffer += "\n\xff";
  ReaderState saved = save_reader();
  set_string_source(buffer.c_str());
  read_char();
  Val* head = nullptr;
  Val* tail = nullptr;
  bool failed = false;
  for (;;) {
    int t = next_token();
    if (t == -1) break;
    if (t == 1) {
      failed = true;
      break;
    }
    Val* v = read_value(sp, false, keep_comments);
    if (v == nullptr) {
      failed = true;
      break;
    }
    if (is_one(v)) continue;
    if (tail != nullptr)
      tail->next = v;
    else
      head = v;
    tail = v;
  }
  restore_reader(saved);
  if (failed) return nullptr;
  if (head == nullptr) return new_nil(sp);
  // The whole text is one sequence: a list followed by ' is quoted here too.
  apply_postfix_quotes(head);
  return head;
}

}  // namespace quarn
