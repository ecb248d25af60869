#include "core/fileprims.h"

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/send.h"
#include "core/value.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"
#include "host/output.h"

namespace quarn {
namespace {

// Primitive codes.
constexpr int kCodeTestOn = 57;
constexpr int kCodeTestOff = 58;
constexpr int kCodeScan = 63;
constexpr int kCodePrint = 64;
constexpr int kCodeFopen = 65;
constexpr int kCodeFclose = 66;
constexpr int kCodeIn = 70;
constexpr int kCodeFrew = 73;
constexpr int kCodeQuote = 78;
constexpr int kCodeChstr = 128;
constexpr int kVariantOff = 1;
constexpr int kVariantOn = 2;

// Catalogue messages: diagnostics, then the trace labels of the primitive trace.
constexpr int kMsgNotObjectName = 14;
constexpr int kMsgSyntax = 27;
constexpr int kMsgWorldName = 62;
constexpr int kMsgTooLongText = 133;
constexpr int kMsgObjectNameExpected = 322;
constexpr int kMsgFcloseArgument = 381;
constexpr int kMsgPrintDestination = 382;
constexpr int kMsgFopenArgument = 383;
constexpr int kMsgScanMode = 385;
constexpr int kMsgCannotOpen = 391;
constexpr int kMsgTestCode = 394;
constexpr int kMsgStatsTitle = 395;
constexpr int kMsgStatsFreeList = 396;
constexpr int kMsgStatsBlocks = 397;
constexpr int kMsgTemplateOpen = 418;
constexpr int kMsgRunsPastLine = 424;
constexpr int kMsgChstrRead = 425;
constexpr int kMsgLineDoesNotFit = 426;
constexpr int kMsgScanRead = 427;
constexpr int kTracePrint = 386;
constexpr int kTraceScan = 387;
constexpr int kTraceFopen = 389;
constexpr int kTraceFclose = 390;
constexpr int kTraceFrew = 417;

// Codes of test_on: / test_off:.
constexpr int kTestPrimTrace = 0;
constexpr int kTestInternalTrace = 1;
constexpr int kTestFlag = 2;
constexpr int kTestObjectName = 18;
constexpr int kTestName = 19;
constexpr int kTestTreeTrace = 100;
constexpr int kTestStatistics = 200;

FilePrimDatabase database;
bool flag_2 = false;

// ---- The handle table -------------------------------------------------------------------------

struct HandleSlot {
  std::FILE* stream = nullptr;
  uint32_t generation = 1;
};

constexpr uint32_t kSlotBits = 8;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationLimit = (1u << 23) - 1;  // keeps every handle value positive
static_assert(kMaxFileHandles <= static_cast<int>(kSlotMask), "slot numbers fit their bits");

std::array<HandleSlot, kMaxFileHandles> slots;

int32_t handle_value(std::size_t slot, uint32_t generation) {
  return static_cast<int32_t>((generation << kSlotBits) | static_cast<uint32_t>(slot + 1));
}

HandleSlot* open_slot(int32_t handle) {
  if (handle <= 0) return nullptr;
  auto bits = static_cast<uint32_t>(handle);
  uint32_t number = bits & kSlotMask;
  if (number == 0 || number > slots.size()) return nullptr;
  HandleSlot& s = slots[number - 1];
  if (s.stream == nullptr || s.generation != (bits >> kSlotBits)) return nullptr;
  return &s;
}

bool is_directory(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Common steps of the handlers -------------------------------------------------------------

void trace_entry(int label) {
  if (g.prim_trace) msg_print(label);
}

// The evaluated receiver and arguments of a message.
struct Parts {
  Val* receiver = nullptr;
  Val* args = nullptr;  // null: no arguments
};

// Evaluates the message's receiver and arguments. False when the handler is finished already:
// *rc is then a failure, or PRIM_DONE with NIL in *result (the selector was not a primitive).
bool evaluate_parts(Parts* p, Val* receiver_expr, Val* selector, Val** result, Ctx& cx, int* rc,
                    bool set_argtrace = true) {
  if (set_argtrace && g.trace_on) g.argtrace = 1;
  Val* args = eval_message_parts(&p->receiver, receiver_expr, selector, cx);
  if (args == nullptr) {
    *rc = PRIM_FAIL;
    return false;
  }
  Val* sel = skip_comments(selector);
  if (!is_one(args) && args->Typ == T_NIL && (sel == nullptr || !is_prim_type(sel->Typ))) {
    *rc = give_nil(result, cx);
    return false;
  }
  p->args = is_one(args) ? nullptr : args;
  return true;
}

// Hands back `value`, bound to the target cells first (none: `targets` null).
int give_bound(Val** result, Val* value, Val* targets, Ctx& cx) {
  if (value == nullptr) return PRIM_FAIL;
  if (targets != nullptr && bind_result_to_target(value, targets, cx.vl, cx.sp) != 0)
    return PRIM_FAIL;
  return give_value(result, value);
}

bool is_text_value(const Val* v) {
  return v != nullptr && v->tep != nullptr && (is_name_like(v) || v->Typ == T_STRING);
}

// A chain of string cells; null when memory is exhausted.
Val* string_chain(const std::vector<std::string>& texts, spkette* sp) {
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const std::string& t : texts) {
    Val* v = new_text(T_STRING, t.c_str(), sp);
    if (v == nullptr) return nullptr;
    if (tail != nullptr)
      tail->next = v;
    else
      head = v;
    tail = v;
  }
  return head != nullptr ? head : new_nil(sp);
}

// A stream chosen for a primitive, and whether the primitive opened it (and must close it).
struct Stream {
  std::FILE* f = nullptr;
  bool owned = false;
  void close() {
    if (f == nullptr) return;
    if (owned)
      std::fclose(f);
    else
      std::fflush(f);
    f = nullptr;
  }
};

enum class Pick { Ok, Nil, Fail };

// ---- print: -------------------------------------------------------------------------------------

struct PrintOptions {
  int mode = kModeDisplay;
  bool pretty = true;
  int indent = 0;
  bool give_destination = false;
};

bool is_format_list(const Val* v) {
  if (!is_bracketed_type(v->Typ) || v->tep == nullptr) return false;
  const Val* first = sub_of(v);
  return is_text_value(first) && std::strcmp(text_of(first), "format") == 0;
}

// The words of a "y" directive: obj, ss <integer>, nn.
void read_format_words(const Val* e, PrintOptions* o) {
  for (; e != nullptr; e = e->next) {
    if (is_name(e, "obj")) {
      o->give_destination = true;
    } else if (is_name(e, "nn")) {
      o->mode = kModeRaw;
      o->pretty = false;
    } else if (is_name(e, "ss") && e->next != nullptr && e->next->Typ == T_INT) {
      e = e->next;
      o->indent = int_of(e);
    }
  }
}

// Turns a `(format ...)` value into the T_FORMAT cell the printer obeys. False on exhausted
// memory.
bool make_format_cell(Val* v, PrintOptions* o, spkette* sp) {
  Val* second = sub_of(v)->next;
  bool no = second != nullptr && (!is_name_like(second) || is_name(second, "no"));
  Val* flag = new_text(T_NAME, no ? "n" : "y", sp);
  if (flag == nullptr) return false;
  flag->next = second;
  v->tep = flag;
  v->Typ = T_FORMAT;
  if (!no) read_format_words(second, o);
  return true;
}

Pick print_destination(const Val* d, Stream* out) {
  if (is_nil(d) || (is_name_like(d) && !is_name(d, "stderr"))) {
    out->f = output_stream();
    return Pick::Ok;
  }
  if (is_name(d, "stderr")) {
    out->f = stderr;
    return Pick::Ok;
  }
  if (d->Typ == T_LONG) {
    out->f = handle_stream(int_of(d));
    if (out->f != nullptr) return Pick::Ok;
    std::printf("Wrong File pointer %dl\n", int_of(d));
    return Pick::Fail;
  }
  if (d->Typ == T_STRING && d->tep != nullptr) {
    out->f = std::fopen(text_of(d), "w");
    if (out->f != nullptr) {
      out->owned = true;
      return Pick::Ok;
    }
    if (g.error_report) std::printf("print: Error opening File %s\n", text_of(d));
    return Pick::Nil;
  }
  err_print(kMsgPrintDestination);
  return Pick::Nil;
}

int prim_print(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_entry(kTracePrint);
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  if (p.args == nullptr) return give_nil(result, cx);
  PrintOptions o;
  for (Val* v = p.args; v != nullptr; v = v->next)
    if (is_format_list(v) && !make_format_cell(v, &o, cx.sp)) return PRIM_FAIL;
  Stream dest;
  Pick pick = print_destination(p.receiver, &dest);
  if (pick == Pick::Fail) return PRIM_FAIL;
  if (pick == Pick::Nil) return give_nil(result, cx);
  if (dest.f == stderr) std::fflush(stdout);  // keep the order of the two streams
  print_value(p.args, o.indent, nullptr, o.mode, o.pretty, dest.f);
  dest.close();
  if (o.give_destination) return give_value(result, p.receiver);
  return give_value(result, new_text(T_NAME, "", cx.sp));
}

// ---- scan: --------------------------------------------------------------------------------------

enum class ScanMode { Line, Quote, Expression };

struct ScanSource {
  Stream stream;
  bool is_stdin = false;
  bool is_handle = false;
};

Pick scan_source(const Val* s, ScanSource* out) {
  if (s != nullptr && s->Typ == T_LONG) {
    out->stream.f = handle_stream(int_of(s));
    out->is_handle = true;
    if (out->stream.f != nullptr) return Pick::Ok;
    std::printf("Wrong File pointer %d\n", int_of(s));
    return Pick::Fail;
  }
  if (s != nullptr && s->Typ == T_STRING && s->tep != nullptr) {
    out->stream.f = open_for_reading(text_of(s));
    if (out->stream.f == nullptr) {
      err_print(kMsgCannotOpen, {text_of(s)});
      return Pick::Nil;
    }
    out->stream.owned = true;
    return Pick::Ok;
  }
  out->stream.f = stdin;
  out->is_stdin = true;
  return Pick::Ok;
}

// The mode named by the first argument and the targets after it. False (message written) when
// the argument can be neither a mode nor a target.
bool scan_mode(Val* args, ScanMode* mode, Val** targets) {
  *mode = ScanMode::Expression;
  *targets = nullptr;
  if (args == nullptr) return true;
  if (is_name(args, "line") || is_name(args, "quote")) {
    *mode = is_name(args, "line") ? ScanMode::Line : ScanMode::Quote;
    *targets = args->next;
    return true;
  }
  if (args->Typ == T_VAR || is_name_like(args) || is_bracketed_type(args->Typ)) {
    *targets = args;
    return true;
  }
  err_print(kMsgScanMode);
  return false;
}

// While it lives, the reader reads from another stream; the previous source comes back after.
class ReaderSwitch {
 public:
  explicit ReaderSwitch(std::FILE* f) : saved_(save_reader()) { set_file_source(f); }
  ReaderSwitch(const ReaderSwitch&) = delete;
  ReaderSwitch& operator=(const ReaderSwitch&) = delete;
  ~ReaderSwitch() { restore_reader(saved_); }

 private:
  ReaderState saved_;
};

enum class LineRead { Line, TooLong, End };

// One line through the reader's character source (so that standard input keeps going through
// the terminal's line editor), without its line feed and a carriage return before it.
LineRead read_source_line(std::string* line) {
  line->clear();
  bool any = false;
  bool overflow = false;
  for (;;) {
    if (g_abort) return LineRead::End;
    read_char();
    int c = current_char();
    if (c == kEndOfInput) {
      if (!any || g_abort) return LineRead::End;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line->size() <= kMaxScanLine)
      line->push_back(static_cast<char>(c));
    else
      overflow = true;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return overflow || line->size() > kMaxScanLine ? LineRead::TooLong : LineRead::Line;
}

enum class Outcome { Value, Nil, Fail };

bool fits_string(const std::vector<std::string>& texts) {
  for (const std::string& t : texts)
    if (t.size() > kMaxTextBytes - 1) return false;
  return true;
}

Outcome scan_words(Val** out, spkette* sp) {
  std::string line;
  for (;;) {
    LineRead r = read_source_line(&line);
    if (r == LineRead::End) return Outcome::Nil;
    if (r == LineRead::TooLong) {
      err_print(kMsgLineDoesNotFit);
      return Outcome::Nil;
    }
    std::vector<std::string> words = split_words(line);
    if (words.empty()) continue;  // empty lines are skipped
    if (!fits_string(words)) {
      err_print(kMsgLineDoesNotFit);
      return Outcome::Nil;
    }
    *out = string_chain(words, sp);
    return *out != nullptr ? Outcome::Value : Outcome::Fail;
  }
}

Outcome scan_quoted_line(Val** out, spkette* sp) {
  std::string line;
  LineRead r = read_source_line(&line);
  if (r == LineRead::End) return Outcome::Nil;
  std::vector<std::string> pieces;
  if (r == LineRead::TooLong || (!line.empty() && !cut_quote_line(line, &pieces))) {
    err_print(kMsgLineDoesNotFit);
    return Outcome::Nil;
  }
  if (line.empty()) pieces.assign(1, "\\n");
  *out = string_chain(pieces, sp);
  return *out != nullptr ? Outcome::Value : Outcome::Fail;
}

// After a syntax error: the rest of a file, or the rest of the line typed on standard input.
void skip_rest_of_input(bool whole_input) {
  for (int c = current_char(); c != kEndOfInput && !g_abort; c = current_char()) {
    if (!whole_input && c == '\n') return;
    read_char();
  }
}

// The reader looks one character past a value. A handle stays open for later reads, so that
// character goes back to its stream, except the line feed that ends the value's line.
void give_back_lookahead(std::FILE* f) {
  int c = current_char();
  if (c == kEndOfInput || c == '\n') return;
  if (c == '\r') {
    int n = std::fgetc(f);
    if (n != '\n' && n != EOF) std::ungetc(n, f);
    return;
  }
  std::ungetc(c, f);
}

Outcome scan_expression(Val** out, const ScanSource& src, spkette* sp) {
  read_char();
  int t = next_token();
  if (t == -1) return Outcome::Nil;  // end of input or the abort flag
  if (t == 1) {
    err_print(kMsgSyntax);
    skip_rest_of_input(!src.is_stdin);
    return Outcome::Nil;
  }
  Val* v = read_value(sp, true, true);
  if (src.is_handle) give_back_lookahead(src.stream.f);
  if (v == nullptr || is_one(v)) {
    if (!g_abort) err_print(kMsgScanRead);
    return Outcome::Nil;
  }
  *out = v;
  return Outcome::Value;
}

Outcome run_scan(ScanMode mode, const ScanSource& src, Val** out, spkette* sp) {
  ReaderSwitch reading(src.stream.f);
  switch (mode) {
    case ScanMode::Line:
      return scan_words(out, sp);
    case ScanMode::Quote:
      return scan_quoted_line(out, sp);
    case ScanMode::Expression:
      break;
  }
  return scan_expression(out, src, sp);
}

int prim_scan(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_entry(kTraceScan);
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  ScanMode mode;
  Val* targets = nullptr;
  if (!scan_mode(p.args, &mode, &targets)) return give_nil(result, cx);
  ScanSource src;
  Pick pick = scan_source(p.receiver, &src);
  if (pick == Pick::Fail) return PRIM_FAIL;
  if (pick == Pick::Nil) return give_nil(result, cx);
  Val* value = nullptr;
  Outcome outcome = run_scan(mode, src, &value, cx.sp);
  if (src.stream.owned) src.stream.close();
  if (src.is_stdin && mode != ScanMode::Expression) std::clearerr(stdin);
  if (outcome == Outcome::Fail) return PRIM_FAIL;
  if (outcome == Outcome::Nil) return give_nil(result, cx);
  return give_bound(result, value, targets, cx);
}

// ---- fopen: fclose: -----------------------------------------------------------------------------

std::FILE* open_in_mode(const char* path, char mode) {
  if (mode == 'r') return open_for_reading(path);
  const char text[2] = {mode, '\0'};
  return std::fopen(path, text);
}

int prim_fopen(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_entry(kTraceFopen);
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  Val* name = p.receiver;
  Val* mode = p.args;
  char m = is_text_value(mode) ? text_of(mode)[0] : '\0';
  if (!is_text_value(name) || name->next != nullptr || (m != 'a' && m != 'r' && m != 'w')) {
    err_print(kMsgFopenArgument);
    return give_nil(result, cx);
  }
  std::FILE* f = open_in_mode(text_of(name), m);
  int32_t handle = f != nullptr ? open_handle(f) : -1;
  if (handle < 0) {
    if (f != nullptr) std::fclose(f);
    err_print(kMsgFopenArgument);
    return give_nil(result, cx);
  }
  Val* v = new_int(handle, cx.sp, T_LONG);
  if (v == nullptr) {
    close_handle(handle);
    return PRIM_FAIL;
  }
  return give_bound(result, v, mode->next, cx);
}

int prim_fclose(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_entry(kTraceFclose);
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  Val* h = p.receiver;
  if (h == nullptr || h->Typ != T_LONG || h->next != nullptr || handle_stream(int_of(h)) == nullptr) {
    err_print(kMsgFcloseArgument);
    return give_nil(result, cx);
  }
  if (!close_handle(int_of(h))) return give_nil(result, cx);
  return give_value(result, h);
}

// ---- frew: --------------------------------------------------------------------------------------

std::string printed_text(const Val* v) { return print_to_string(v, kModeReadable, false); }

// A whole line of a file without its line feed; false at the end of the file.
bool read_file_line(std::FILE* f, std::string* line) {
  line->clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(f)) line->push_back(static_cast<char>(c));
  return true;
}

bool same_file(std::FILE* open_file, const char* path) {
  struct stat a {};
  struct stat b {};
  return ::fstat(::fileno(open_file), &a) == 0 && ::stat(path, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// Reads, evaluates and prints one embedded text. False when the evaluation failed.
bool expand_embedded(const std::string& text, std::FILE* out, Ctx& cx) {
  Val* exprs = read_text(text.c_str(), cx.sp);
  if (exprs == nullptr) {
    err_print(kMsgSyntax);
    return true;
  }
  Val* value = eval_each(exprs, nullptr, cx);
  if (value == nullptr) return false;
  print_value(value, 0, nullptr, kModeReadable, false, out);
  return true;
}

// Copies the template to `out` with every embedding replaced by its value. False when an
// evaluation failed; the expansion ends there.
bool expand_template(std::FILE* in, std::FILE* out, Ctx& cx) {
  std::string line;
  while (read_file_line(in, &line)) {
    Block* mark = pool_mark(cx.sp);
    if (mark == nullptr) return false;
    for (const TemplatePiece& piece : split_template_line(line)) {
      if (piece.kind == TemplatePiece::Embedded) {
        if (!expand_embedded(piece.text, out, cx)) return false;
        continue;
      }
      if (piece.kind == TemplatePiece::Unterminated) err_print(kMsgRunsPastLine);
      std::fwrite(piece.text.data(), 1, piece.text.size(), out);
    }
    std::fputc('\n', out);
    rewind_to_mark(mark, cx.sp);  // each line's values are garbage once printed
  }
  return true;
}

// A variable list in which SELF is bound to `self`; null when memory is exhausted.
varl* list_with_self(Val* self) {
  varl* vl = mkvlist();
  if (vl == nullptr) return nullptr;
  Binding* b = new_binding_ref(vl, {self_entry(), VarForm::Plain});
  if (b == nullptr || set_binding_value(vl, b, self, self->next) != 0) {
    release_varl(vl);
    return nullptr;
  }
  enter_used(vl);
  return vl;
}

// The destination of frew: before anything is opened: a handle, or standard output (f null
// means "a file named by the string", opened later).
Pick frew_destination(const Val* d, Stream* out) {
  if (d != nullptr && d->Typ == T_LONG) {
    out->f = handle_stream(int_of(d));
    if (out->f != nullptr) return Pick::Ok;
    std::printf("Wrong File pointer %dl\n", int_of(d));
    return Pick::Fail;
  }
  if (d == nullptr || d->Typ != T_STRING || d->tep == nullptr) out->f = stdout;
  return Pick::Ok;
}

// Opens the template and, when the destination is a file name, the destination. NIL (message
// 418 written, nothing left open) when either cannot be opened.
Pick open_frew_files(const Val* tmpl, const Val* dest_value, Stream* source, Stream* dest) {
  *source = Stream{open_for_reading(text_of(tmpl)), true};
  if (source->f == nullptr) {
    err_print(kMsgTemplateOpen, {text_of(tmpl)});
    return Pick::Nil;
  }
  if (dest->f != nullptr) return Pick::Ok;
  // Writing the template over itself would truncate it before it is read.
  const char* path = text_of(dest_value);
  if (!same_file(source->f, path)) *dest = Stream{std::fopen(path, "w"), true};
  if (dest->f != nullptr) return Pick::Ok;
  source->close();
  err_print(kMsgTemplateOpen, {path});
  return Pick::Nil;
}

// Expands in the caller's list, or in a list of its own with SELF bound to `self`. False when
// an evaluation failed or memory is exhausted.
bool expand_for(Val* self, std::FILE* in, std::FILE* out, Ctx& cx) {
  if (self == nullptr) return expand_template(in, out, cx);
  varl* own_list = list_with_self(self);
  if (own_list == nullptr) return false;
  Ctx inner{own_list, cx.er, cx.pos, cx.sp};
  bool expanded = expand_template(in, out, inner);
  release_varl(own_list);
  return expanded;
}

int prim_frew(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  trace_entry(kTraceFrew);
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  Val* tmpl = p.receiver;
  Val* dest_value = p.args;
  Val* self = dest_value != nullptr ? dest_value->next : nullptr;
  if (!is_text_value(tmpl)) {
    err_print(kMsgTemplateOpen, {printed_text(tmpl).c_str()});
    return give_nil(result, cx);
  }
  if (self != nullptr && !is_name_like(self)) {
    err_print(kMsgObjectNameExpected);
    return give_nil(result, cx);
  }
  Stream source;
  Stream dest;
  Pick pick = frew_destination(dest_value, &dest);
  if (pick == Pick::Ok) pick = open_frew_files(tmpl, dest_value, &source, &dest);
  if (pick == Pick::Fail) return PRIM_FAIL;
  if (pick == Pick::Nil) return give_nil(result, cx);
  bool expanded = expand_for(self, source.f, dest.f, cx);
  source.close();
  dest.close();
  if (!expanded) return PRIM_FAIL;
  return give_value(result, tmpl);
}

// ---- chstr: quote: ----------------------------------------------------------------------------

bool is_blank(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The value printed into the show buffer, as one string; NIL (message written) when it does not
// fit a string.
int value_to_string(Val** result, Val* v, Val* targets, Ctx& cx) {
  print_show(v, kModeReadable, false);
  if (show_spilled()) {
    err_print(kMsgTooLongText);
    return give_nil(result, cx);
  }
  std::string text = squeeze_space_pairs(show_text());
  if (text.size() > kMaxChstrText) {
    std::printf("String is too long!\n");
    return give_nil(result, cx);
  }
  if (text.empty()) return give_nil(result, cx);
  return give_bound(result, new_text(T_STRING, text.c_str(), cx.sp), targets, cx);
}

int prim_chstr(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  Val* v = p.receiver;
  if (v == nullptr || v->Typ != T_STRING || v->next != nullptr || v->tep == nullptr)
    return value_to_string(result, v, p.args, cx);
  if (is_blank(text_of(v))) return give_nil(result, cx);
  Val* read = read_text(text_of(v), cx.sp);
  if (read == nullptr) {
    err_print(kMsgChstrRead);
    return PRIM_FAIL;
  }
  return give_bound(result, read, p.args, cx);
}

int prim_quote(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  Val* head = nullptr;
  Val* tail = nullptr;
  for (const Val* c = p.receiver; c != nullptr && !is_one(c); c = c->next) {
    Val* inner = copy_cell(c, cx.sp, true);
    Val* q = inner != nullptr ? new_list(inner, cx.sp, T_QUOTE) : nullptr;
    if (q == nullptr) return PRIM_FAIL;
    if (tail != nullptr)
      tail->next = q;
    else
      head = q;
    tail = q;
  }
  if (head == nullptr) return give_nil(result, cx);
  return give_bound(result, head, p.args, cx);
}

// ---- in: --------------------------------------------------------------------------------------

bool database_ready() { return g.odb_open; }

int closed_database_answer(Val** result, Ctx& cx) {
  report_closed_database();
  return give_nil(result, cx);
}

int prim_in(int, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc)) return rc;
  char object_buf[32];
  char world_buf[32];
  if (p.receiver == nullptr || to_name(false, p.receiver, object_buf, kMsgNotObjectName) != 0)
    return give_nil(result, cx);
  if (p.args == nullptr) {
    err_print(kMsgWorldName);
    return give_nil(result, cx);
  }
  if (to_name(false, p.args, world_buf, kMsgWorldName) != 0) return give_nil(result, cx);
  std::string object = text_of(p.receiver);
  object = object.substr(0, object.find('/'));
  std::string world = text_of(p.args);
  if (object.empty()) {
    err_print(kMsgNotObjectName);
    return give_nil(result, cx);
  }
  if (!database_ready() || database.find_in_world == nullptr) return closed_database_answer(result, cx);
  int found = database.find_in_world(object.c_str(), world.c_str());
  if (found == 1) return PRIM_FAIL;
  std::string full = object + "/" + world;
  if (found != 0 || full.size() > kMaxTextBytes - 1) return give_nil(result, cx);
  return give_bound(result, new_text(T_NAME, full.c_str(), cx.sp), p.args->next, cx);
}

// ---- test_on: test_off: ---------------------------------------------------------------------

void print_memory_statistics() {
  const PoolCounters& c = pool_counters();
  msg_print(kMsgStatsTitle);
  msg_print(kMsgStatsFreeList, {c.free_count});
  msg_print(kMsgStatsBlocks, {c.varl_blocks, c.scratch_blocks, c.object_bytes});
}

// Codes 18 and 19 take a name after the code; 18's must denote an object.
int named_test(int code, Val* name, Val** result, Val* x, Ctx& cx) {
  if (name == nullptr || !is_name_like(name) || name->tep == nullptr) return give_nil(result, cx);
  if (code == kTestName) return give_value(result, x);
  if (!database_ready() || database.resolve_object == nullptr)
    return closed_database_answer(result, cx);
  if (database.resolve_object(text_of(name)) != 0) return PRIM_FAIL;
  return give_value(result, x);
}

int prim_test(int variant, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  Parts p;
  int rc = PRIM_DONE;
  if (!evaluate_parts(&p, receiver_expr, selector, result, cx, &rc, false)) return rc;
  if (p.args == nullptr || p.args->Typ != T_INT) {
    err_print(kMsgTestCode);
    return give_nil(result, cx);
  }
  bool on = variant == kVariantOn;
  switch (int_of(p.args)) {
    case kTestPrimTrace:
      g.prim_trace = on;
      break;
    case kTestInternalTrace:
      g.internal_trace = on;
      break;
    case kTestFlag:
      flag_2 = on;
      break;
    case kTestObjectName:
    case kTestName:
      return named_test(int_of(p.args), p.args->next, result, p.receiver, cx);
    case kTestTreeTrace:
      if (!database_ready() || database.tree_trace == nullptr)
        return closed_database_answer(result, cx);
      if (database.tree_trace(on) != 0) return give_nil(result, cx);
      break;
    case kTestStatistics:
      print_memory_statistics();
      break;
    default:
      break;
  }
  return give_value(result, p.receiver);
}

}  // namespace

// ---- The handle table -------------------------------------------------------------------------

int32_t open_handle(std::FILE* f) {
  if (f == nullptr) return -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].stream != nullptr) continue;
    slots[i].stream = f;
    return handle_value(i, slots[i].generation);
  }
  return -1;
}

std::FILE* handle_stream(int32_t handle) {
  HandleSlot* s = open_slot(handle);
  return s != nullptr ? s->stream : nullptr;
}

bool close_handle(int32_t handle) {
  HandleSlot* s = open_slot(handle);
  if (s == nullptr) return false;
  int rc = std::fclose(s->stream);
  s->stream = nullptr;
  s->generation = s->generation >= kGenerationLimit ? 1 : s->generation + 1;
  return rc == 0;
}

void close_all_handles() {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].stream != nullptr) close_handle(handle_value(i, slots[i].generation));
}

int open_handle_count() {
  int n = 0;
  for (const HandleSlot& s : slots) n += s.stream != nullptr ? 1 : 0;
  return n;
}

std::FILE* open_for_reading(const char* path) {
  if (path == nullptr || path[0] == '\0' || is_directory(path)) return nullptr;
  return std::fopen(path, "r");
}

// ---- Text processing --------------------------------------------------------------------------

std::vector<TemplatePiece> split_template_line(std::string_view line) {
  std::vector<TemplatePiece> pieces;
  std::string text;
  auto flush_text = [&] {
    if (!text.empty()) pieces.push_back({TemplatePiece::Text, text});
    text.clear();
  };
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    bool opens = c == '$' && i + 1 < line.size() &&
                 (line[i + 1] == '(' || line[i + 1] == '?' || line[i + 1] == '*') &&
                 (i == 0 || line[i - 1] != '\\');
    if (!opens) {
      text += c;
      ++i;
      continue;
    }
    bool expression = line[i + 1] == '(';
    std::size_t end = expression ? line.find(")$", i + 2) : line.find('$', i + 2);
    flush_text();
    if (end == std::string_view::npos) {
      pieces.push_back({TemplatePiece::Unterminated, std::string(line.substr(i))});
      return pieces;
    }
    std::size_t stop = expression ? end + 1 : end;  // keeps the closing parenthesis
    pieces.push_back({TemplatePiece::Embedded, std::string(line.substr(i + 1, stop - i - 1))});
    i = expression ? end + 2 : end + 1;
  }
  flush_text();
  return pieces;
}

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool cut_quote_line(std::string_view line, std::vector<std::string>* pieces) {
  pieces->clear();
  std::size_t start = 0;
  while (line.size() - start > kQuotePieceMax) {
    std::size_t cut = line.rfind(' ', start + kQuotePieceMax);
    if (cut == std::string_view::npos || cut < start) return false;
    if (cut > start) pieces->emplace_back(line.substr(start, cut - start));
    start = cut + 1;
  }
  if (start < line.size()) pieces->emplace_back(line.substr(start));
  return true;
}

std::string squeeze_space_pairs(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

void set_file_prim_database(const FilePrimDatabase& hooks) { database = hooks; }

void flush_database_files() {
  if (database.flush_files != nullptr) database.flush_files();
}

bool test_flag_2() { return flag_2; }

void register_file_prims() {
  register_prim(kCodeTestOn, prim_test, kVariantOn);
  register_prim(kCodeTestOff, prim_test, kVariantOff);
  register_prim(kCodeScan, prim_scan);
  register_prim(kCodePrint, prim_print);
  register_prim(kCodeFopen, prim_fopen);
  register_prim(kCodeFclose, prim_fclose);
  register_prim(kCodeIn, prim_in);
  register_prim(kCodeFrew, prim_frew);
  register_prim(kCodeQuote, prim_quote);
  register_prim(kCodeChstr, prim_chstr);
}

}  // namespace quarn
