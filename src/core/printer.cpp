#include "core/printer.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/interp.h"
#include "core/pool.h"

namespace quarn {
namespace {

char show_storage[kShowBufferSize];

char* show_limit() { return show_storage + kShowBufferSize; }

bool points_into_show_buffer(const char* p) {
  return p != nullptr && std::less_equal<const char*>{}(show_storage, p) &&
         std::less<const char*>{}(p, show_limit());
}

// Where the text of one print call goes. Exactly one of `stream`, `text` and `cursor` is set.
struct Sink {
  std::FILE* stream = nullptr;
  std::string* text = nullptr;
  char** cursor = nullptr;     // the show buffer; `*cursor` always points at a NUL
  std::FILE* spill = nullptr;  // "shtmp" once the show buffer has spilled in this call
  bool spill_failed = false;   // "shtmp" could not be created: the text is cut instead
  bool cut = false;            // the show buffer is full and the rest of the text is dropped
};

bool writes_show_buffer(const Sink& s) {
  return s.cursor != nullptr && s.spill == nullptr && !s.cut;
}

// Moves the call's output from the show buffer to "shtmp"; false when the file cannot be had.
bool spill_show_buffer(Sink& s) {
  if (s.spill_failed) return false;
  std::FILE* f = std::fopen(kShowSpillFile, "w");
  if (f == nullptr) {
    s.spill_failed = true;
    return false;
  }
  for (const char* p = show_storage; p != *s.cursor; ++p)
    if (*p != '\0') std::fputc(*p, f);
  show_storage[0] = kSpillMark;
  show_storage[1] = kSpillMark;
  s.spill = f;
  return true;
}

// Text that does not fit into the show buffer: the spill, or, failing that, a cut that keeps
// the buffer terminated.
void overflow_show_buffer(Sink& s, std::string_view t) {
  if (spill_show_buffer(s)) {
    std::fwrite(t.data(), 1, t.size(), s.spill);
    return;
  }
  std::size_t room = static_cast<std::size_t>(show_limit() - *s.cursor) - 1;
  std::memcpy(*s.cursor, t.data(), std::min(room, t.size()));
  *s.cursor += room;
  **s.cursor = '\0';
  s.cut = true;
}

void put(Sink& s, std::string_view t) {
  if (t.empty()) return;
  if (s.stream != nullptr) {
    std::fwrite(t.data(), 1, t.size(), s.stream);
  } else if (s.text != nullptr) {
    s.text->append(t);
  } else if (s.spill != nullptr) {
    std::fwrite(t.data(), 1, t.size(), s.spill);
  } else if (!s.cut) {
    // One byte stays free for the NUL that always stands at the cursor.
    std::size_t room = static_cast<std::size_t>(show_limit() - *s.cursor) - 1;
    if (t.size() > room) {
      overflow_show_buffer(s, t);
      return;
    }
    std::memcpy(*s.cursor, t.data(), t.size());
    *s.cursor += t.size();
    **s.cursor = '\0';
  }
}

void put_spaces(Sink& s, int n) {
  static constexpr std::string_view kSpaces = "                                ";
  while (n > 0) {
    int chunk = std::min<int>(n, static_cast<int>(kSpaces.size()));
    put(s, kSpaces.substr(0, static_cast<std::size_t>(chunk)));
    n -= chunk;
  }
}

void put_line_break(Sink& s, int indent) {
  put(s, "\n");
  put_spaces(s, indent);
}

// Steps the cursor over the NUL behind an atom (show buffer only).
void end_atom(Sink& s) {
  if (!writes_show_buffer(s)) return;
  if (*s.cursor + 1 != show_limit()) {
    ++*s.cursor;
    **s.cursor = '\0';
    return;
  }
  if (!spill_show_buffer(s)) s.cut = true;
}

void spill_if_past_threshold(Sink& s) {
  if (!writes_show_buffer(s)) return;
  if (static_cast<std::size_t>(*s.cursor - show_storage) >= kShowSpillAt) spill_show_buffer(s);
}

void finish(Sink& s) {
  if (s.spill != nullptr) {
    std::fclose(s.spill);
    s.spill = nullptr;
  }
  std::fflush(stdout);
}

// Prepares a show-buffer sink; false when the cursor does not point into the show buffer.
bool open_show_sink(Sink& s, char** cursor) {
  if (cursor == nullptr || !points_into_show_buffer(*cursor)) return false;
  if (show_spilled()) show_storage[0] = show_storage[1] = '\0';
  s.cursor = cursor;
  **cursor = '\0';
  return true;
}

// A sink for the public entry points; false when there is nowhere to write.
bool open_sink(Sink& s, char** cursor, std::FILE* stream) {
  if (stream != nullptr) {
    s.stream = stream;
    return true;
  }
  return open_show_sink(s, cursor);
}

// ---- Atoms ----

const Val* following_cell(const Val* v) {
  const Val* n = v->next;
  return n == nullptr || is_one(n) ? nullptr : n;
}

bool is_brace_list(const Val* v) { return is_bracketed_type(v->Typ) && v->lenge == kBraceMark; }

bool text_starts_with(const Val* v, std::string_view prefix) {
  return v->tep != nullptr && std::string_view(text_of(v)).substr(0, prefix.size()) == prefix;
}

std::string float_text(const Val* v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(float_of(v)));
  std::string t = buf;
  if (t.find('.') == std::string::npos) t += ".00";
  return t;
}

std::string int_text(const Val* v, const char* format) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, static_cast<long>(int_of(v)));
  return buf;
}

// An interned entry reads "*?name": a `*` cell shows it without the `?`.
std::string var_text(const char* t) {
  if (t[0] != '*') return t;
  return std::string("*") + (t[1] != '\0' ? t + 2 : "");
}

std::string display_string(const char* t, bool* ends_line) {
  std::string_view source(t);
  if (source.size() >= kDisplayStringMax) {
    std::fputs("Too long string!\n", stdout);
    source = source.substr(0, kDisplayStringMax);
  }
  std::string shown = unescape(source);
  shown.resize(std::strlen(shown.c_str()));  // an octal \0 ends the text
  *ends_line = !shown.empty() && shown.back() == '\n';
  return shown;
}

std::string string_text(const char* t, int mode, bool* ends_line) {
  if (mode == kModeReadable) return std::string("\"") + t + "\"";
  if (mode == kModeDisplay) return display_string(t, ends_line);
  return t;
}

// The printed form of one non-list cell; `*ends_line` tells whether a display string ended in a
// line feed.
std::string atom_text(const Val* v, int mode, bool* ends_line) {
  *ends_line = false;
  int32_t t = plain_type(v->Typ);
  if (t == T_NIL) return "NIL";
  if (t == T_NONE || v->tep == nullptr || is_structured_type(t)) return "";
  switch (t) {
    case T_INT: return int_text(v, "%ld");  // the value is 32 bits: same text as "%d"
    case T_LONG: return int_text(v, mode == kModeReadable ? "%ldL" : "%ld");
    case T_FLOAT: return float_text(v);
    case T_STRING: return string_text(text_of(v), mode, ends_line);
    case T_VAR: return var_text(text_of(v));
    default: break;
  }
  if (is_name_like(v) && std::strcmp(text_of(v), "\\") == 0) return "\\\\";
  return text_of(v);
}

bool wants_separator(const Val* following, int mode, bool ends_line) {
  if (following == nullptr) return false;
  if (mode != kModeReadable && following->Typ == T_STRING && text_starts_with(following, "\\n"))
    return false;
  return !(mode == kModeDisplay && ends_line);
}

// The atom, its NUL in the show buffer (none for NIL) and the separator before `following`.
void emit_atom(Sink& s, const Val* v, const Val* following, int mode) {
  bool ends_line = false;
  put(s, atom_text(v, mode, &ends_line));
  if (v->Typ != T_NIL) end_atom(s);
  if (wants_separator(following, mode, ends_line)) put(s, " ");
}

// ---- Chains and lists ----

void print_chain(Sink& s, const Val* chain, int indent, int mode, bool pretty, bool top);
void print_body(Sink& s, const Val* elements, int indent, int mode, bool pretty,
                bool more_follow);

// The brackets and body of a list; a brace list closes on a line of its own.
// `more_follow`: cells come after the list in its own chain.
void print_brackets(Sink& s, const Val* list, int body_indent, int close_indent, int mode,
                    bool pretty, bool more_follow) {
  bool brace = is_brace_list(list);
  put(s, brace ? "{" : "(");
  print_body(s, sub_of(list), body_indent, mode, pretty, more_follow);
  if (brace) {
    put_line_break(s, close_indent);
    put(s, "}");
  } else {
    put(s, ")");
  }
  if (list->Typ == T_QLIST) put(s, "'");
}

void print_top_list(Sink& s, const Val* list, int indent, int mode, bool pretty) {
  if (is_brace_list(list)) put_spaces(s, std::max(indent - 3, 1));
  print_brackets(s, list, indent, indent + 2, mode, pretty, following_cell(list) != nullptr);
}

// A `(format yes [n])` cell switches to display mode (and indentation n); `(format no)` back.
void apply_format(const Val* format, int* mode, int* indent) {
  const Val* first = sub_of(format);
  if (first == nullptr || is_one(first) || !is_text_type(first->Typ) || first->tep == nullptr)
    return;
  char c = text_of(first)[0];
  if (c == 'n') *mode = kModeReadable;
  if (c != 'y') return;
  *mode = kModeDisplay;
  for (const Val* e = following_cell(first); e != nullptr; e = following_cell(e)) {
    if (e->Typ == T_INT && e->tep != nullptr) {
      *indent = int_of(e);
      return;
    }
  }
}

void print_chain(Sink& s, const Val* chain, int indent, int mode, bool pretty, bool top) {
  for (const Val* v = chain; v != nullptr && !is_one(v); v = v->next) {
    const Val* following = following_cell(v);
    if (v->Typ == T_COMMENT) {
      emit_atom(s, v, following, mode);
      put_line_break(s, indent);
    } else if (is_bracketed_type(v->Typ)) {
      print_top_list(s, v, indent, mode, pretty);
      if (following != nullptr) put(s, " ");
    } else if (v->Typ == T_QUOTE) {
      put(s, "`");
      print_chain(s, sub_of(v), indent, mode, pretty, false);
      if (following != nullptr) put(s, " ");
    } else if (v->Typ == T_FORMAT) {
      apply_format(v, &mode, &indent);
    } else {
      put_spaces(s, indent);
      emit_atom(s, v, following, mode);
    }
    if (top) spill_if_past_threshold(s);
  }
}

// Layout state of one list body.
struct Body {
  int indent;  // the list's own indentation
  int inner;   // its elements' indentation
  int mode;
  bool pretty;
  int atoms = 0;  // atoms printed since the last sub-list
  int index = 0;  // elements printed so far
};

bool is_comma_or_semicolon(const Val* v) {
  return is_name_like(v) && (text_starts_with(v, ",") || text_starts_with(v, ";"));
}

// Outside the pretty layout a sub-list after atoms gets a space of its own, on top of the
// separator the atom in front wrote, unless another list follows it: `(a  (b) c)`, `(a (b) (c))`.
// Printed text lands in users' files, so this layout must stay as it is.
void before_sub_list(Sink& s, const Body& b, const Val* list, const Val* following) {
  if (b.index == 0) {
    if (is_brace_list(list)) put_line_break(s, b.inner);
  } else if (b.atoms > 0 && b.pretty) {
    put_line_break(s, b.inner - 1);
  } else if (b.atoms > 0 && following != nullptr && !is_bracketed_type(following->Typ)) {
    put(s, " ");
  }
}

// What separates a sub-list from the element after it.
void after_sub_list(Sink& s, const Body& b, const Val* following) {
  if (following == nullptr || is_comma_or_semicolon(following)) return;
  if (!b.pretty) {
    put(s, " ");
  } else if (!is_bracketed_type(following->Typ)) {
    put(s, "\n ");
  } else if (b.index > 0) {
    // A brace list after a later element has no rule of its own; it breaks like a bracket.
    put_line_break(s, b.inner - 1);
  } else if (is_brace_list(following)) {
    put(s, "\n");
    put(s, std::string(static_cast<std::size_t>(std::max(b.inner + 1, 0)), '+'));
  } else {
    put_line_break(s, b.inner);
  }
}

void print_sub_list(Sink& s, Body& b, const Val* list, const Val* following) {
  before_sub_list(s, b, list, following);
  print_brackets(s, list, b.inner, b.inner, b.mode, b.pretty, following != nullptr);
  after_sub_list(s, b, following);
  b.atoms = 0;
}

// A backquoted list breaks its line in pretty mode when atoms precede it, and then lays out
// like any sub-list.
void print_quoted_list(Sink& s, Body& b, int quotes, const Val* list, const Val* following) {
  if (b.index > 0 && b.atoms > 0 && b.pretty) put_line_break(s, b.inner);
  for (int i = 0; i < quotes; ++i) put(s, "`");
  print_brackets(s, list, b.inner, b.inner, b.mode, b.pretty, following != nullptr);
  after_sub_list(s, b, following);
  b.atoms = 0;
}

void print_body_atom(Sink& s, Body& b, int quotes, const Val* atom, const Val* following) {
  for (int i = 0; i < quotes; ++i) put(s, "`");
  if (atom != nullptr) emit_atom(s, atom, following, b.mode);
  if (b.pretty && atom != nullptr) {
    if (following == nullptr && is_name(atom, ";")) put(s, "\n");
    if (atom->Typ == T_COMMENT && following != nullptr &&
        (following->Typ == T_COMMENT || !is_bracketed_type(following->Typ)))
      put_line_break(s, b.inner + 1);
  }
  ++b.atoms;
}

// Strips the backquotes of a quote cell, counting them; the result may be null.
const Val* unquote(const Val* v, int* quotes) {
  *quotes = 0;
  while (v != nullptr && !is_one(v) && v->Typ == T_QUOTE) {
    ++*quotes;
    v = sub_of(v);
  }
  return v == nullptr || is_one(v) ? nullptr : v;
}

void print_body(Sink& s, const Val* elements, int indent, int mode, bool pretty,
                bool more_follow) {
  Body b{indent, indent + 2, mode, pretty};
  bool last_was_list = false;
  for (const Val* e = elements; e != nullptr && !is_one(e); e = e->next, ++b.index) {
    if (e->Typ == T_FORMAT) continue;
    const Val* following = following_cell(e);
    int quotes = 0;
    const Val* inner = unquote(e, &quotes);
    last_was_list = inner != nullptr && is_bracketed_type(inner->Typ);
    if (!last_was_list)
      print_body_atom(s, b, quotes, inner, following);
    else if (quotes > 0)
      print_quoted_list(s, b, quotes, inner, following);
    else
      print_sub_list(s, b, inner, following);
  }
  if (pretty && last_was_list && more_follow) put_line_break(s, indent);
}

// ---- Re-indenting text ----

bool text_ends(char c) { return c == '\0' || static_cast<unsigned char>(c) == 0xFF; }
bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\r'; }
bool ends_token(char c) { return text_ends(c) || is_blank(c) || c == '(' || c == ')'; }

struct Reindent {
  const char* p;
  std::FILE* out;
};

void skip_blanks(Reindent& r) {
  while (is_blank(*r.p)) ++r.p;
}

char next_non_blank(const char* p) {
  while (is_blank(*p)) ++p;
  return *p;
}

void out_spaces(std::FILE* out, int n) {
  for (; n > 0; --n) std::fputc(' ', out);
}

void out_line_break(std::FILE* out, int indent) {
  std::fputc('\n', out);
  out_spaces(out, indent);
}

// Copies a string literal with its quotes; a CR LF pair inside becomes a LF.
void copy_string(Reindent& r) {
  std::fputc(*r.p++, r.out);
  int length = 0;
  while (!text_ends(*r.p) && *r.p != '"') {
    if (r.p[0] == '\r' && r.p[1] == '\n') ++r.p;
    int width = r.p[0] == '\\' && !text_ends(r.p[1]) ? 2 : 1;
    for (int i = 0; i < width; ++i) {
      std::fputc(*r.p++, r.out);
      if (++length >= 128) std::fputs("String is too long\n", stdout);
    }
  }
  if (*r.p == '"') std::fputc(*r.p++, r.out);
}

void copy_token(Reindent& r) {
  while (!ends_token(*r.p)) {
    if (*r.p == '"') {
      copy_string(r);
    } else if (r.p[0] == '\\' && !text_ends(r.p[1])) {
      std::fputc(*r.p++, r.out);
      std::fputc(*r.p++, r.out);
    } else {
      std::fputc(*r.p++, r.out);
    }
  }
}

bool reindent_level(Reindent& r, int indent, bool top);

// At a `(`: writes the list, its quote and the space behind it.
void reindent_list(Reindent& r, int indent) {
  std::fputc(*r.p++, r.out);
  bool had_list = reindent_level(r, indent + 1, false);
  if (*r.p == ')') {
    if (had_list && !text_ends(next_non_blank(r.p + 1))) {
      out_line_break(r.out, indent + 1);
      std::fputc(' ', r.out);
    }
    std::fputc(*r.p++, r.out);
  }
  if (*r.p == '\'') std::fputc(*r.p++, r.out);
  char after = next_non_blank(r.p);
  if (!text_ends(after) && after != ')') std::fputc(' ', r.out);
}

// Writes the elements of one level up to its `)` (left unconsumed) or the end of the text.
// Returns whether the level held a list.
bool reindent_level(Reindent& r, int indent, bool top) {
  bool first = true;
  bool had_list = false;
  bool space_due = false;
  int atoms = 0;
  for (;; first = false) {
    skip_blanks(r);
    char c = *r.p;
    if (text_ends(c) || (c == ')' && !top)) break;
    bool quoted_list = c == '`' && r.p[1] == '(';
    if (c == '(' || quoted_list) {
      if (!first && quoted_list) out_line_break(r.out, indent);
      if (!first && !quoted_list) {
        out_line_break(r.out, indent - 1);
        std::fputc(' ', r.out);
      }
      if (quoted_list) std::fputc(*r.p++, r.out);
      reindent_list(r, indent);
      had_list = true;
      space_due = false;
      atoms = 0;
      continue;
    }
    if (atoms >= 128) {
      out_line_break(r.out, indent);
      atoms = 0;
      space_due = false;
    }
    if (space_due) std::fputc(' ', r.out);
    if (c == ')')
      std::fputc(*r.p++, r.out);  // a stray bracket at the top is kept as text
    else
      copy_token(r);
    ++atoms;
    space_due = true;
  }
  return had_list;
}

// ---- Trace lines ----

std::string trace_text(const Val* value, const char* text) {
  if (value != nullptr && !is_one(value) && value->tep != nullptr) {
    if (is_text_type(value->Typ)) return text_of(value);
    if (is_number_type(value->Typ)) {
      char buf[64];
      number_text(value, buf, sizeof buf);
      return buf;
    }
  }
  return text != nullptr ? text : "NIL";
}

}  // namespace

char* show_buffer() { return show_storage; }

bool show_spilled() { return show_storage[0] == kSpillMark && show_storage[1] == kSpillMark; }

std::string show_text() {
  std::string text;
  if (!show_spilled()) {
    for (char c : show_storage)
      if (c != '\0') text += c;
    return text;
  }
  std::FILE* f = std::fopen(kShowSpillFile, "r");
  if (f == nullptr) return text;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

void print_value(const Val* chain, int indent, char** cursor, int mode, bool pretty,
                 std::FILE* stream) {
  Sink s;
  if (!open_sink(s, cursor, stream)) return;
  print_chain(s, chain, indent, mode, pretty, true);
  finish(s);
}

void print_atom(const Val* cell, char** cursor, int mode, std::FILE* stream) {
  Sink s;
  if (cell == nullptr || is_one(cell) || !open_sink(s, cursor, stream)) return;
  emit_atom(s, cell, following_cell(cell), mode);
  finish(s);
}

void print_list_body(const Val* elements, int indent, char** cursor, int mode, bool pretty,
                     std::FILE* stream) {
  Sink s;
  if (!open_sink(s, cursor, stream)) return;
  print_body(s, elements, indent, mode, pretty, false);
  finish(s);
}

std::string unescape(std::string_view source) {
  std::string out;
  for (std::size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 == source.size()) {
      out += "\\\\";
      break;
    }
    char e = source[++i];
    switch (e) {
      case '"': case '\'': case '(': case ')': case ';': case '`': out += e; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\': out += "\\\\"; break;
      default:
        if (e >= '0' && e <= '7') {
          int code = 0;
          std::size_t end = std::min(i + 3, source.size());
          for (; i < end && source[i] >= '0' && source[i] <= '7'; ++i)
            code = code * 8 + (source[i] - '0');
          --i;
          out += static_cast<char>(code & 0xFF);
        } else {
          out += '\\';
          out += e;
        }
    }
  }
  return out;
}

void trace_line(bool print_value_flag, int extra_indent, const Val* value, const char* label,
                const char* text, int level) {
  int depth = g.msg_depth;
  if (depth < 0 || depth >= g.max_trace_depth || level > g.trace_level) return;
  std::FILE* out = trace_out();
  const char* shown_label = label != nullptr ? label : "NIL";
  out_spaces(out, depth * 5 + extra_indent);
  std::fprintf(out, "%d%s", depth, shown_label);
  out_spaces(out, 12 - static_cast<int>(std::strlen(shown_label)) - extra_indent);
  std::fputs(": ", out);
  if (print_value_flag)
    print_value(value, 0, nullptr, kModeReadable, false, out);
  else
    std::fputs(trace_text(value, text).c_str(), out);
  std::fputc('\n', out);
}

void reindent_text(const char** cursor, int indent, std::FILE* stream) {
  if (cursor == nullptr || *cursor == nullptr || stream == nullptr) return;
  Reindent r{*cursor, stream};
  reindent_level(r, indent, true);
  *cursor = r.p;
}

std::string print_to_string(const Val* chain, int mode, bool pretty) {
  std::string text;
  Sink s;
  s.text = &text;
  print_chain(s, chain, 0, mode, pretty, true);
  return text;
}

void print_show(const Val* chain, int mode, bool pretty) {
  std::memset(show_storage, 0, sizeof show_storage);
  char* cursor = show_storage;
  print_value(chain, 0, &cursor, mode, pretty, nullptr);
}

}  // namespace quarn
