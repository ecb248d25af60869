// List and text primitives: the primitives that take sequences apart and build them (enlist:
// delist: count: concat: attach: index: sub: elem: hd: tl: pat: pbef: paft: dat: map:
// convertto:).
//
// A receiver's value is one of three kinds of sequence: a single list (its elements), a chain of
// several cells (the cells), or a single text value, a name, string, variable, comment or
// number (its characters; a number is taken as its printed text). Positions count from 1; an
// integer gives one, the names f/F and l/L the first and the last element.
//
// Invariants:
//  1. Receivers and arguments are never changed: every result is built from copies in the
//     scratch pool, so an expression can be evaluated again with the same outcome.
//  2. A text result has at most 126 characters: a text that would be longer gives NIL with
//     message 378 instead of an overlong cell.
//  3. A text result that starts with a digit and reads as a number becomes that number; one that
//     starts with `?` or `*` becomes a variable cell made by make_var_cell, so its text points
//     into the interned entry; any other text is a string when the receiver was a string and a
//     name otherwise.
//  4. Wrong receivers and arguments give NIL (with their catalogue message where there is one);
//     only exhausted memory, an interrupt or a failing evaluation return PRIM_FAIL.
//  5. A position above 32767 (the range of the historical 16-bit position) is beyond the end of
//     every sequence; it is never wrapped round to a small position.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/printer.h"
#include "core/prims.h"
#include "core/send.h"
#include "core/value.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// Catalogue messages of this module.
constexpr int kMsgBadPositionName = 28;
constexpr int kMsgTextTooLong = 378;
constexpr int kMsgBadPositionEntry = 391;
constexpr int kMsgMapUsage = 420;

// Primitive codes registered here.
constexpr int kCodeIndex = 30;
constexpr int kCodeSub = 31;
constexpr int kCodeEnlist = 32;
constexpr int kCodeElem = 33;
constexpr int kCodePat = 34;
constexpr int kCodePbef = 35;
constexpr int kCodePaft = 36;
constexpr int kCodeCount = 37;
constexpr int kCodeConcat = 68;
constexpr int kCodeHd = 79;
constexpr int kCodeTl = 80;
constexpr int kCodeMap = 82;
constexpr int kCodeAttach = 162;
constexpr int kCodeDat = 163;
constexpr int kCodeConvertto = 164;
constexpr int kCodeDelist = 179;

// Variants of the shared handlers.
constexpr int kVariantEnlist = 1;
constexpr int kVariantDelist = 2;

enum class Pick : int { Elem = 1, Head = 2, Tail = 3 };
enum class Edit : int { Before = 1, Replace = 2, After = 3, Delete = 5 };

constexpr int32_t kMaxPosition = 32767;
constexpr int32_t kBeyondEnd = INT32_MAX;
constexpr std::size_t kMaxTextChars = kMaxTextBytes - 1;

// ---- Cells and chains -----------------------------------------------------------------------

bool present(const Val* v) { return v != nullptr && !is_one(v); }
bool is_single(const Val* v) { return present(v) && v->next == nullptr; }
// No value at all, or the single value NIL.
bool is_nil_value(const Val* v) { return !present(v) || (v->next == nullptr && v->Typ == T_NIL); }
bool is_string(const Val* v) { return plain_type(v->Typ) == T_STRING; }
bool is_break(const Val* v) { return is_single(v) && is_name(v, "break"); }

// Builds a chain by appending at its tail.
class ChainBuilder {
 public:
  void append(Val* chain) {
    if (chain == nullptr) return;
    if (tail_ != nullptr)
      tail_->next = chain;
    else
      head_ = chain;
    for (tail_ = chain; tail_->next != nullptr;) tail_ = tail_->next;
  }
  Val* head() const { return head_; }

 private:
  Val* head_ = nullptr;
  Val* tail_ = nullptr;
};

// Values collected across iterations that rewind the scratch pool: they live in a pool of
// their own until the iteration is over.
class Collected {
 public:
  Collected() = default;
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  ~Collected() { release_pool(&pool_); }

  bool append(const Val* chain) {
    Val* copy = copy_value(chain, nullptr, &pool_, true);
    if (copy == nullptr) return false;
    chain_.append(copy);
    return true;
  }
  bool empty() const { return chain_.head() == nullptr; }
  // A copy of everything collected in `sp`; null when memory is exhausted.
  Val* take(spkette* sp) const { return copy_value(chain_.head(), nullptr, sp, true); }

 private:
  spkette pool_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  ChainBuilder chain_;
};

// ---- Texts ----------------------------------------------------------------------------------

std::string printed_number(const Val* v) {
  char buf[32];
  number_text(v, buf, sizeof buf);
  return buf;
}

// A variable as it is printed: "?x", "*x" (the entry "*?x" without its `?`), "SELF".
std::string printed_variable(const Val* v) {
  const char* t = text_of(v);
  if (t == nullptr) return {};
  if (t[0] == '*' && t[1] == '?') return std::string("*") + (t + 2);
  return t;
}

// The characters of a single cell taken as a text; false when the cell is no text.
bool characters_of(const Val* v, std::string* out) {
  int32_t t = plain_type(v->Typ);
  if (is_number_type(t)) {
    *out = printed_number(v);
    return true;
  }
  if (v->tep == nullptr) return false;
  if (t == T_VAR) {
    *out = printed_variable(v);
    return true;
  }
  if (is_text_type(t)) {
    *out = text_of(v);
    return true;
  }
  return false;
}

// The text a value contributes to a join: names and strings as they are, numbers printed,
// anything else nothing.
std::string join_text(const Val* v) {
  int32_t t = plain_type(v->Typ);
  if (is_number_type(t)) return printed_number(v);
  if ((t == T_NAME || t == T_NAME2 || t == T_STRING) && v->tep != nullptr) return text_of(v);
  return {};
}

bool starts_with_digit(const char* s) { return s[0] >= '0' && s[0] <= '9'; }

// REQUIRES: `s` starts with digits (as text_to_number accepted it).
bool fits_in_32_bits(const char* s) {
  errno = 0;
  long long x = std::strtoll(s, nullptr, 10);
  return errno == 0 && x >= INT32_MIN && x <= INT32_MAX;
}

// A number cell when the text (NUL-terminated) starts with a digit and reads as a number; null
// otherwise (or when memory is exhausted, which the caller tells apart by *is_number).
Val* number_of_text(const char* s, bool* is_number, spkette* sp) {
  *is_number = false;
  if (!starts_with_digit(s)) return nullptr;
  int32_t i = 0;
  float f = 0;
  int32_t type = T_NONE;
  if (text_to_number(s, &i, &f, &type) != 0) return nullptr;
  // Digits beyond the 32-bit range stay a text rather than becoming a wrapped-round number.
  if (type != T_FLOAT && !fits_in_32_bits(s)) return nullptr;
  *is_number = true;
  return type == T_FLOAT ? new_float(f, sp) : new_int(i, sp, type);
}

// A text built by these primitives, typed by invariant 3: the `n` characters at `s`, followed
// by a NUL. The empty text gives NIL; a text too long for a cell gives NIL with message 378.
// Null only when memory is exhausted or the variable-name table is full.
Val* text_value(const char* s, std::size_t n, bool string_kind, spkette* sp) {
  if (n == 0) return new_nil(sp);
  if (n > kMaxTextChars) {
    err_print(kMsgTextTooLong);
    return new_nil(sp);
  }
  bool is_number = false;
  Val* number = number_of_text(s, &is_number, sp);
  if (is_number) return number;
  if (s[0] == '?' || s[0] == '*') return make_var_cell(var_ref_of_text(s), sp);
  return new_text_n(string_kind ? T_STRING : T_NAME, s, n, sp);
}

Val* text_value(const std::string& s, bool string_kind, spkette* sp) {
  return text_value(s.c_str(), s.size(), string_kind, sp);
}

// The join of attach: built in place: at most kMaxTextChars characters are kept, and a join
// that would grow beyond them is only known to be too long (text_value then reports it, as it
// would for the whole join). The kept characters are always followed by a NUL.
class JoinedText {
 public:
  JoinedText() { chars_[0] = '\0'; }  // only the kept characters are ever read
  // Adds what join_text(v) would.
  void add(const Val* v) {
    int32_t t = plain_type(v->Typ);
    if (is_number_type(t)) {
      char buf[32];
      number_text(v, buf, sizeof buf);
      add_chars(buf, std::strlen(buf));
    } else if ((t == T_NAME || t == T_NAME2 || t == T_STRING) && v->tep != nullptr) {
      const char* s = text_of(v);
      add_chars(s, std::strlen(s));
    }
  }
  bool too_long() const { return too_long_; }
  // The join as attach: answers it (invariants 2 and 3).
  Val* value(bool string_kind, spkette* sp) const {
    if (too_long_) {
      err_print(kMsgTextTooLong);
      return new_nil(sp);
    }
    return text_value(chars_, size_, string_kind, sp);
  }

 private:
  void add_chars(const char* s, std::size_t n) {
    if (too_long_ || n == 0) return;
    if (n > kMaxTextChars - size_) {
      too_long_ = true;
      return;
    }
    std::memcpy(chars_ + size_, s, n);
    size_ += n;
    chars_[size_] = '\0';
  }

  char chars_[kMaxTextChars + 1];
  std::size_t size_ = 0;
  bool too_long_ = false;
};

// ---- Sequences ------------------------------------------------------------------------------

enum class SeqKind { Empty, List, Chain, Text };

// A receiver seen as a sequence. The items are the receiver's own cells, never changed.
struct Sequence {
  SeqKind kind = SeqKind::Empty;
  std::vector<Val*> items;   // List and Chain
  std::string text;          // Text
  bool string_kind = false;  // Text: the receiver was a string
  bool name_kind = false;    // Text: the receiver was a name or a number

  std::size_t size() const { return kind == SeqKind::Text ? text.size() : items.size(); }
};

Sequence sequence_of(Val* v) {
  Sequence s;
  if (is_nil_value(v)) return s;
  if (v->next != nullptr) {
    s.kind = SeqKind::Chain;
    for (Val* c = v; present(c); c = c->next) s.items.push_back(c);
  } else if (is_bracketed_type(v->Typ)) {
    s.kind = SeqKind::List;
    for (Val* e = sub_of(v); present(e); e = e->next) s.items.push_back(e);
  } else if (characters_of(v, &s.text)) {
    s.kind = SeqKind::Text;
    s.string_kind = is_string(v);
    s.name_kind = is_name_like(v) || is_number_type(v->Typ);
  } else {
    s.kind = SeqKind::Chain;  // a single cell of another kind (a backquote) is a chain of one
    s.items.push_back(v);
  }
  return s;
}

// The items at the 0-based indices `picks`, in that order, in the sequence's form: a list, a
// chain or a text. Nothing picked gives NIL. Null on failure.
Val* selection(const Sequence& s, const std::vector<std::size_t>& picks, spkette* sp) {
  if (picks.empty()) return new_nil(sp);
  if (s.kind == SeqKind::Text) {
    std::string t;
    for (std::size_t p : picks) t += s.text[p];
    return text_value(t, s.string_kind, sp);
  }
  ChainBuilder out;
  for (std::size_t p : picks) {
    Val* c = copy_cell(s.items[p], sp, true);
    if (c == nullptr) return nullptr;
    out.append(c);
  }
  return s.kind == SeqKind::List ? new_list(out.head(), sp) : out.head();
}

// The items [from, to) in the sequence's form (see selection).
Val* range(const Sequence& s, std::size_t from, std::size_t to, spkette* sp) {
  if (s.kind == SeqKind::Text) {
    if (from >= to) return new_nil(sp);
    return text_value(s.text.substr(from, to - from), s.string_kind, sp);
  }
  std::vector<std::size_t> picks;
  for (std::size_t i = from; i < to; ++i) picks.push_back(i);
  return selection(s, picks, sp);
}

// ---- Positions ------------------------------------------------------------------------------

enum class PosKind { Number, First, Last, BadName, NotPosition };

struct Position {
  PosKind kind = PosKind::NotPosition;
  int32_t n = 0;  // Number: the position; above 32767 it is kBeyondEnd
};

Position position_of(const Val* v) {
  if (!present(v)) return {};
  int32_t t = plain_type(v->Typ);
  if (t == T_INT || t == T_LONG) {
    int32_t x = int_of(v);
    return {PosKind::Number, x > kMaxPosition ? kBeyondEnd : x};
  }
  if (!is_name_like(v) || v->tep == nullptr) return {};
  const char* text = text_of(v);
  if (std::strcmp(text, "f") == 0 || std::strcmp(text, "F") == 0) return {PosKind::First, 1};
  if (std::strcmp(text, "l") == 0 || std::strcmp(text, "L") == 0) return {PosKind::Last, 0};
  return {PosKind::BadName, 0};
}

bool is_position(const Position& p) {
  return p.kind == PosKind::Number || p.kind == PosKind::First || p.kind == PosKind::Last;
}

// The 1-based position in a sequence of `size` items (the last for `l`).
int32_t resolve(const Position& p, std::size_t size) {
  if (p.kind == PosKind::Last) return static_cast<int32_t>(std::min<std::size_t>(size, INT32_MAX));
  return p.n;
}

bool in_range(int32_t k, std::size_t size) { return k >= 1 && static_cast<std::size_t>(k) <= size; }

// The entries of a position argument: a list's elements, or the single value itself.
std::vector<const Val*> position_entries(const Val* p) {
  std::vector<const Val*> entries;
  if (!present(p)) return entries;
  if (is_bracketed_type(p->Typ)) {
    for (const Val* e = sub_of(p); present(e); e = e->next) entries.push_back(e);
  } else {
    entries.push_back(p);
  }
  return entries;
}

// ---- Evaluation, targets and results --------------------------------------------------------

// A message with its receiver and arguments evaluated.
struct Parts {
  Val* receiver = nullptr;
  Val* args = nullptr;     // the evaluated argument chain, null when there are none
  Val* targets = nullptr;  // the first target cell, null when there are none
};

// The first pattern variable at or after the `proper`-th argument cell begins the targets.
Val* targets_from(Val* args, int proper) {
  int i = 0;
  for (Val* a = args; present(a); a = a->next, ++i)
    if (i >= proper && a->Typ == T_VAR) return a;
  return nullptr;
}

// Evaluates receiver and arguments; false on failure.
bool evaluate_parts(Val* receiver, Val* selector, int proper, Ctx& cx, Parts* out) {
  Val* args = eval_message_parts(&out->receiver, receiver, selector, cx);
  if (args == nullptr) return false;
  out->args = is_one(args) ? nullptr : args;
  out->targets = targets_from(out->args, proper);
  return true;
}

// The i-th argument cell before the targets, or null.
Val* argument(const Parts& m, int i) {
  Val* a = m.args;
  for (; present(a) && a != m.targets && i > 0; a = a->next) --i;
  return present(a) && a != m.targets ? a : nullptr;
}

void set_argument_trace() {
  if (message_trace_on()) g.argtrace = 1;
}

// Hands back `value` after binding it to the targets. Null `value` is a failure.
int finish(Val** result, Val* value, Val* targets, Ctx& cx) {
  if (value == nullptr) return PRIM_FAIL;
  if (targets != nullptr && bind_result_to_target(value, targets, cx.vl, cx.sp) != 0)
    return PRIM_FAIL;
  return give_value(result, value);
}

Val* integer_chain(const std::vector<int32_t>& numbers, spkette* sp) {
  if (numbers.empty()) return new_nil(sp);
  ChainBuilder out;
  for (int32_t n : numbers) {
    Val* c = new_int(n, sp);
    if (c == nullptr) return nullptr;
    out.append(c);
  }
  return out.head();
}

// ---- enlist: delist: ------------------------------------------------------------------------

int prim_enlist_delist(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 0, cx, &m)) return PRIM_FAIL;
  Val* x = m.receiver;
  if (is_nil_value(x)) return finish(result, new_nil(cx.sp), m.targets, cx);
  if (variant == kVariantEnlist) {
    Val* elements = copy_value(x, nullptr, cx.sp, true);
    if (elements == nullptr) return PRIM_FAIL;
    return finish(result, new_list(elements, cx.sp), m.targets, cx);
  }
  if (!is_single(x) || !is_bracketed_type(x->Typ)) {
    if (g.error_report) std::printf("Object must be a List\n");
    return give_nil(result, cx);
  }
  Val* elements = sub_of(x);
  Val* copy = elements == nullptr ? new_nil(cx.sp) : copy_value(elements, nullptr, cx.sp, true);
  return finish(result, copy, m.targets, cx);
}

// ---- count: ---------------------------------------------------------------------------------

int32_t count_of(const Val* x) {
  if (is_nil_value(x)) return 0;
  if (x->next != nullptr) return chain_length(x);
  if (is_bracketed_type(x->Typ)) return chain_length(sub_of(x));
  if (x->Typ == T_QUOTE) return 1;
  std::string text;
  if (characters_of(x, &text)) return static_cast<int32_t>(text.size());
  return 1;
}

int prim_count(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 0, cx, &m)) return PRIM_FAIL;
  return finish(result, new_int(count_of(m.receiver), cx.sp), m.targets, cx);
}

// `(?l count:)` of a variable bound to one list, answered without the copy that reading the
// variable makes: the count of that copy's elements, which is the bound list's own when none of
// them is a comment (a copy drops comments). Declines (prims.h, DirectHandler), having changed
// nothing, for every other message: another receiver, an argument, a `*` read or binding, a
// binding to anything else, an unbound variable (which reads a slot). What the general path
// does besides: reading a list variable makes its list's value pool a lender (eval.cpp,
// read_binding), and a list leaves no current receiver.
int count_direct(int, Val** result, Val* receiver, Val* selector, Block* mark, Ctx& cx) {
  if (receiver->Typ != T_VAR || receiver->tep == nullptr || selector->next != nullptr ||
      cx.vl == nullptr || text_of(receiver)[0] != '?')
    return kDirectDeclined;
  const Binding* b = lookup_variable(cx.vl, receiver);
  if (b == nullptr || b->form == VarForm::Star) return kDirectDeclined;
  const Val* list = b->value;
  if (list == nullptr || list->next != nullptr || !is_bracketed_type(list->Typ))
    return kDirectDeclined;
  int32_t n = 0;
  for (const Val* c = sub_of(list); c != nullptr; c = c->next) {
    if (is_one(c) || c->Typ == T_COMMENT) return kDirectDeclined;
    ++n;
  }
  if (list->tep != nullptr) make_lender(&cx.vl->values);
  g.current_receiver[0] = '\0';
  Val* v = new_int(n, cx.sp);
  if (v == nullptr) return 1;
  return finish_primitive_reply(result, v, mark, cx);
}

// ---- concat: attach: ------------------------------------------------------------------------

int prim_concat(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // concat: leaves the argument-trace flag as the previous handler left it.
  Parts m;
  if (!evaluate_parts(receiver, selector, 0, cx, &m)) return PRIM_FAIL;
  ChainBuilder out;
  bool has_arguments = argument(m, 0) != nullptr;
  if (!is_nil_value(m.receiver) || !has_arguments) {
    Val* x = copy_value(m.receiver, nullptr, cx.sp, true);
    if (x == nullptr) return PRIM_FAIL;
    out.append(x);
  }
  for (Val* a = m.args; present(a) && a != m.targets; a = a->next) {
    Val* c = copy_cell(a, cx.sp, true);
    if (c == nullptr) return PRIM_FAIL;
    out.append(c);
  }
  return finish(result, out.head(), m.targets, cx);
}

int prim_attach(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 0, cx, &m)) return PRIM_FAIL;
  Val* x = m.receiver;
  if (!is_single(x) || is_bracketed_type(x->Typ)) return give_nil(result, cx);
  if (argument(m, 0) == nullptr) return finish(result, copy_cell(x, cx.sp, true), m.targets, cx);
  JoinedText joined;
  joined.add(x);
  for (Val* a = m.args; present(a) && a != m.targets && !joined.too_long(); a = a->next)
    joined.add(a);
  return finish(result, joined.value(is_string(x), cx.sp), m.targets, cx);
}

// ---- index: ---------------------------------------------------------------------------------

// The text searched for in a text receiver: a number printed, a `?x` as x, a `*x` as *x.
bool needle_of(const Val* y, std::string* out) {
  int32_t t = plain_type(y->Typ);
  if (t == T_VAR) {
    const char* text = text_of(y);
    if (text == nullptr) return false;
    if (text[0] == '?') {
      *out = text + 1;
    } else {
      *out = printed_variable(y);
    }
    return true;
  }
  if (is_number_type(t)) {
    *out = printed_number(y);
    return true;
  }
  if (is_text_type(t) && t != T_COMMENT && y->tep != nullptr) {
    *out = text_of(y);
    return true;
  }
  return false;
}

std::vector<int32_t> positions_of(const Sequence& s, const Val* x, const Val* y) {
  std::vector<int32_t> found;
  if (s.kind == SeqKind::Text) {
    std::string needle;
    if (!needle_of(y, &needle) || needle.empty()) return found;
    for (std::size_t p = 0; p + needle.size() <= s.text.size(); ++p)
      if (s.text.compare(p, needle.size(), needle) == 0)
        found.push_back(static_cast<int32_t>(p + 1));
    return found;
  }
  if (s.kind == SeqKind::List && is_bracketed_type(y->Typ) && equal_values(x, y, nullptr, true))
    return {1};
  for (std::size_t i = 0; i < s.items.size(); ++i)
    if (equal_values(s.items[i], y, nullptr, true)) found.push_back(static_cast<int32_t>(i + 1));
  return found;
}

int prim_index(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 1, cx, &m)) return PRIM_FAIL;
  Val* y = argument(m, 0);
  Sequence s = sequence_of(m.receiver);
  if (y == nullptr || s.kind == SeqKind::Empty) return give_nil(result, cx);
  return finish(result, integer_chain(positions_of(s, m.receiver, y), cx.sp), m.targets, cx);
}

// ---- sub: -----------------------------------------------------------------------------------

int prim_sub(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 1, cx, &m)) return PRIM_FAIL;
  Sequence s = sequence_of(m.receiver);
  std::vector<std::size_t> picks;
  for (const Val* entry : position_entries(argument(m, 0))) {
    if (entry->Typ == T_NIL) continue;
    Position p = position_of(entry);
    if (!is_position(p)) {
      err_print(kMsgBadPositionEntry);
      return give_nil(result, cx);
    }
    int32_t k = resolve(p, s.size());
    if (in_range(k, s.size())) picks.push_back(static_cast<std::size_t>(k - 1));
  }
  return finish(result, selection(s, picks, cx.sp), m.targets, cx);
}

// ---- elem: hd: tl: --------------------------------------------------------------------------

// The byte offset behind the first `n` characters of `text`, where a character is a byte
// below 0x80 or a multi-byte sequence (a lead byte of 0xC0 or more with its continuation
// bytes), so that a two-byte character counts as one and is never split. npos when the text
// has fewer than `n` characters.
std::size_t character_boundary(const std::string& text, int32_t n) {
  std::size_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (at >= text.size()) return std::string::npos;
    auto lead = static_cast<unsigned char>(text[at++]);
    if (lead >= 0xC0)
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// A list's element and a chain's cell come alone, a character as a text.
Val* element_at(const Sequence& s, const Position& p, spkette* sp) {
  int32_t k = resolve(p, s.size());
  if (!in_range(k, s.size())) return new_nil(sp);
  auto i = static_cast<std::size_t>(k - 1);
  if (s.kind == SeqKind::Text) return selection(s, {i}, sp);
  return copy_cell(s.items[i], sp, true);
}

Val* head_of(const Sequence& s, const Position& p, spkette* sp) {
  std::size_t size = s.size();
  if (p.kind == PosKind::Last) return range(s, 0, size, sp);
  if (p.n <= 0) return new_nil(sp);
  if (s.kind == SeqKind::Text) {
    std::size_t end = character_boundary(s.text, p.n);
    if (end == std::string::npos) return new_nil(sp);
    return range(s, 0, end, sp);
  }
  if (static_cast<std::size_t>(p.n) > size) return new_nil(sp);
  return range(s, 0, static_cast<std::size_t>(p.n), sp);
}

Val* tail_of(const Sequence& s, const Position& p, spkette* sp) {
  std::size_t size = s.size();
  if (p.kind == PosKind::Last || p.n < 0 || static_cast<std::size_t>(p.n) > size)
    return new_nil(sp);
  return range(s, static_cast<std::size_t>(p.n), size, sp);
}

int prim_pick(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 1, cx, &m)) return PRIM_FAIL;
  Val* n = argument(m, 0);
  if (n == nullptr) return give_nil(result, cx);
  Position p = position_of(n);
  if (p.kind == PosKind::BadName) err_print(kMsgBadPositionName);
  if (!is_position(p)) return give_nil(result, cx);
  Sequence s = sequence_of(m.receiver);
  if (s.size() == 0) return give_nil(result, cx);
  Val* value = nullptr;
  switch (static_cast<Pick>(variant)) {
    case Pick::Elem: value = element_at(s, p, cx.sp); break;
    case Pick::Head: value = head_of(s, p, cx.sp); break;
    case Pick::Tail: value = tail_of(s, p, cx.sp); break;
  }
  return finish(result, value, m.targets, cx);
}

// ---- pbef: pat: paft: dat: ------------------------------------------------------------------

// The positions of an edit in the order they are applied: every `l` first, then the numbers
// from the largest to the smallest, so that applying one never moves a position still to come.
struct EditPlan {
  int lasts = 0;
  std::vector<int32_t> numbers;  // descending
};

// False (message 28 written for a bad name) when an entry is not a position.
bool plan_edits(const Val* p, EditPlan* plan) {
  for (const Val* entry : position_entries(p)) {
    if (entry->Typ == T_NIL) continue;
    Position pos = position_of(entry);
    if (pos.kind == PosKind::BadName) err_print(kMsgBadPositionName);
    if (!is_position(pos)) return false;
    if (pos.kind == PosKind::Last)
      ++plan->lasts;
    else
      plan->numbers.push_back(pos.n);
  }
  std::sort(plan->numbers.begin(), plan->numbers.end(), std::greater<>());
  return true;
}

// Applies the edit at the 1-based position k of `items` (ignored beyond the end). `fresh`
// makes a new copy of the value to insert; it returns false when memory is exhausted.
template <typename Item, typename Fresh>
bool edit_at(std::vector<Item>& items, Edit op, bool has_value, int32_t k, Fresh fresh) {
  if (!in_range(k, items.size())) return true;
  auto at = items.begin() + (k - 1);
  if (op == Edit::Delete || (op == Edit::Replace && !has_value)) {
    items.erase(at);
    return true;
  }
  if (!has_value) return true;  // pbef: and paft: without a value insert nothing
  Item v;
  if (!fresh(&v)) return false;
  if (op == Edit::Replace)
    *at = v;
  else
    items.insert(op == Edit::Before ? at : at + 1, v);
  return true;
}

template <typename Item, typename Fresh>
bool apply_plan(std::vector<Item>& items, Edit op, bool has_value, const EditPlan& plan,
                Fresh fresh) {
  for (int i = 0; i < plan.lasts; ++i) {
    int32_t last = resolve(Position{PosKind::Last, 0}, items.size());
    if (!edit_at(items, op, has_value, last, fresh)) return false;
  }
  for (int32_t k : plan.numbers)
    if (!edit_at(items, op, has_value, k, fresh)) return false;
  return true;
}

Val* edit_cells(const Sequence& s, Edit op, const Val* value, const EditPlan& plan, spkette* sp) {
  std::vector<Val*> items;
  for (Val* item : s.items) {
    Val* c = copy_cell(item, sp, true);
    if (c == nullptr) return nullptr;
    items.push_back(c);
  }
  auto fresh = [&](Val** out) {
    *out = copy_value(value, nullptr, sp, true);
    return *out != nullptr;
  };
  if (!apply_plan(items, op, value != nullptr, plan, fresh)) return nullptr;
  if (items.empty()) return new_nil(sp);
  ChainBuilder out;
  for (Val* item : items) out.append(item);
  return s.kind == SeqKind::List ? new_list(out.head(), sp) : out.head();
}

// One edit at a position counted from the front of a single list: the elements before it are
// copied, the rest is shared as a copy shares it (pool.h), so that pbef:, pat:, paft: and dat:
// near the front of a long list cost the same whatever its length. The result equals what
// edit_cells builds. Null on failure.
Val* edit_list_front(const Val* list, Edit op, const Val* value, int32_t k, spkette* sp) {
  const Val* at = sub_of(list);
  for (int32_t i = 1; i < k && present(at); ++i) at = at->next;
  bool has_value = value != nullptr;
  bool unchanged = k < 1 || !present(at) || (!has_value && (op == Edit::Before || op == Edit::After));
  Val* result = new_list(nullptr, sp);
  if (result == nullptr) return nullptr;
  if (unchanged) return share_into(result, sub_of(list), sp, true) ? result : nullptr;
  Val* tail = nullptr;  // the last cell made so far
  auto append = [&](Val* chain) {
    if (tail != nullptr)
      tail->next = chain;
    else
      result->tep = chain;
    for (tail = chain; tail->next != nullptr;) tail = tail->next;
  };
  for (const Val* e = sub_of(list); e != at; e = e->next) {
    Val* c = share_copy(e, e->next, sp, true);
    if (c == nullptr) return nullptr;
    append(c);
  }
  const Val* rest = at->next;
  if (op == Edit::After) {
    Val* c = share_copy(at, at->next, sp, true);
    if (c == nullptr) return nullptr;
    append(c);
  }
  if (has_value && op != Edit::Delete) {
    Val* c = share_copy(value, nullptr, sp, true);
    if (c == nullptr) return nullptr;
    append(c);
  }
  if (op == Edit::Before) rest = at;
  if (tail == nullptr) {
    if (!present(rest)) return new_nil(sp);
    return share_into(result, rest, sp, true) ? result : nullptr;
  }
  return share_after(tail, rest, sp, true) ? result : nullptr;
}

Val* edit_text(const Sequence& s, Edit op, const Val* value, const EditPlan& plan, spkette* sp) {
  std::vector<std::string> items;
  for (char c : s.text) items.emplace_back(1, c);
  std::string inserted;
  for (const Val* v = value; present(v); v = v->next) inserted += join_text(v);
  auto fresh = [&](std::string* out) {
    *out = inserted;
    return true;
  };
  apply_plan(items, op, value != nullptr, plan, fresh);
  std::string joined;
  for (const std::string& item : items) joined += item;
  return text_value(joined, s.string_kind, sp);
}

// The argument cells of a message from `first` on, comments skipped.
Val* next_argument_cell(Val* a) {
  while (a != nullptr && a->Typ == T_COMMENT) a = a->next;
  return a;
}

// Copies of the unevaluated target cells, a backquoted one replaced by what it quotes, so that
// both `?t` and `` `?t `` name the target. Null when there are none (or on failure, *ok false).
Val* literal_targets(Val* first, spkette* sp, bool* ok) {
  *ok = true;
  ChainBuilder out;
  for (Val* t = next_argument_cell(first); t != nullptr; t = next_argument_cell(t->next)) {
    const Val* cell = t->Typ == T_QUOTE ? sub_of(t) : t;
    if (!present(cell)) continue;
    Val* c = copy_cell(cell, sp, true);
    if (c == nullptr) {
      *ok = false;
      return nullptr;
    }
    out.append(c);
  }
  return out.head();
}

void trace_edit(const Val* x, const Val* selector, const Val* p, const Val* v) {
  if (!g.trace_on) return;
  trace_line(true, 0, x, "Receiver", nullptr, 0);
  trace_line(false, 0, nullptr, "=> Msg", text_of(selector), 0);
  trace_line(true, 0, p, "index", nullptr, 0);
  if (v != nullptr) trace_line(true, 0, v, "Arg", nullptr, 0);
}

// These four evaluate only their receiver and their proper arguments (the positions, and the
// value for all but dat:); the cells behind those are the targets, taken as written.
int prim_edit(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  auto op = static_cast<Edit>(variant);
  Val* x = evaluate(receiver, cx);
  if (x == nullptr) return PRIM_FAIL;
  note_current_receiver(x);
  Val* p_expr = next_argument_cell(selector->next);
  Val* v_expr =
      p_expr != nullptr && op != Edit::Delete ? next_argument_cell(p_expr->next) : nullptr;
  Val* p = p_expr != nullptr ? evaluate(p_expr, cx) : nullptr;
  Val* v = v_expr != nullptr ? evaluate(v_expr, cx) : nullptr;
  if ((p_expr != nullptr && p == nullptr) || (v_expr != nullptr && v == nullptr)) return PRIM_FAIL;
  Val* rest = v_expr != nullptr ? v_expr->next : p_expr != nullptr ? p_expr->next : nullptr;
  bool ok = true;
  Val* targets = literal_targets(rest, cx.sp, &ok);
  if (!ok) return PRIM_FAIL;
  trace_edit(x, selector, p, v);

  if (is_nil_value(x)) {
    if (v == nullptr) return finish(result, new_nil(cx.sp), targets, cx);
    Val* copy = copy_value(v, nullptr, cx.sp, true);
    return finish(result, copy == nullptr ? nullptr : new_list(copy, cx.sp), targets, cx);
  }
  bool list_receiver = is_single(x) && is_bracketed_type(x->Typ) && x->tep != nullptr;
  if (list_receiver && present(p) && !is_bracketed_type(p->Typ)) {
    // One position, as plan_edits would read it (a single value is its only entry).
    Position pos = position_of(p);
    if (pos.kind == PosKind::Number || pos.kind == PosKind::First)
      return finish(result, edit_list_front(x, op, v, pos.n, cx.sp), targets, cx);
  }
  EditPlan plan;
  if (!plan_edits(p, &plan)) return give_nil(result, cx);
  if (list_receiver && plan.lasts == 0 && plan.numbers.size() == 1)
    return finish(result, edit_list_front(x, op, v, plan.numbers[0], cx.sp), targets, cx);
  Sequence s = sequence_of(x);
  Val* edited = s.kind == SeqKind::Text ? edit_text(s, op, v, plan, cx.sp)
                                        : edit_cells(s, op, v, plan, cx.sp);
  return finish(result, edited, targets, cx);
}

// ---- map: -----------------------------------------------------------------------------------

void remove_bindings_of(varl* vl, const char* entry) {
  if (vl == nullptr) return;
  for (Binding* b = vl->first; b != nullptr;) {
    Binding* next = b->next;
    if (b->entry == entry) remove_binding(vl, b);
    b = next;
  }
}

// One element of the iteration as a cell: a list's element or a chain's cell itself, or a
// character of a text as a one-character name (an integer for a digit of a name).
Val* element_cell(const Sequence& s, std::size_t i, spkette* sp) {
  if (s.kind != SeqKind::Text) return s.items[i];
  char c = s.text[i];
  if (s.name_kind && c >= '0' && c <= '9') return new_int(c - '0', sp);
  return new_text_n(T_NAME, &c, 1, sp);
}

// Binds the map variable to one element: `?x` to the element itself, `*x` as a plain binding
// holding a one-element list (so that `*x` reads the element and `?x` the list). 0 or 1.
int bind_element(varl* vl, Binding* b, bool star, Val* element, spkette* sp) {
  if (!star) return set_binding_value(vl, b, element, element->next);
  Val* one = copy_cell(element, sp, true);
  if (one == nullptr) return 1;
  Val* list = new_list(one, sp);
  if (list == nullptr) return 1;
  return set_binding_value(vl, b, list, nullptr);
}

// A variable list of map:'s own, for a call made without one.
class OwnList {
 public:
  OwnList() = default;
  OwnList(const OwnList&) = delete;
  OwnList& operator=(const OwnList&) = delete;
  ~OwnList() {
    if (vl_ != nullptr) release_varl(vl_);
  }
  varl* make() {
    vl_ = mkvlist();
    if (vl_ != nullptr) enter_used(vl_);
    return vl_;
  }

 private:
  varl* vl_ = nullptr;
};

// Evaluates `body` once per element of `s` with `var` bound to it (invariant: the scratch pool
// is rewound before every element, so only the kept values survive the iteration). The result
// is the kept values (a list for a list receiver), the name "break" when the body broke off
// before anything was kept, or NIL; null on failure.
Val* map_elements(const Sequence& s, const Val* var, Val* body, bool keep_nil, Ctx& cx) {
  VarRef ref = var_ref_of_cell_text(text_of(var));
  if (ref.entry == nullptr) return nullptr;
  bool star = ref.form == VarForm::Star;
  remove_bindings_of(cx.vl, ref.entry);
  Binding* b = new_binding_ref(cx.vl, star ? VarRef{ref.entry, VarForm::Plain} : ref);
  if (b == nullptr) return nullptr;
  if (g.noundo_count > 0) b->flag = kBindNoUndo;

  Block* mark = pool_mark(cx.sp);
  if (mark == nullptr) return nullptr;
  Collected kept;
  bool broke_empty = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (g_abort) return nullptr;
    rewind_to_mark(mark, cx.sp);
    Val* element = element_cell(s, i, cx.sp);
    if (element == nullptr || bind_element(cx.vl, b, star, element, cx.sp) != 0) return nullptr;
    Val* value = evaluate(body, cx);
    if (value == nullptr) return nullptr;
    if (is_break(value)) {
      broke_empty = kept.empty();
      break;
    }
    if (all_nil(value) && !keep_nil) continue;
    if (!kept.append(value)) return nullptr;
  }
  rewind_to_mark(mark, cx.sp);
  if (broke_empty) return new_text(T_NAME, "break", cx.sp);
  if (kept.empty()) return new_nil(cx.sp);
  Val* values = kept.take(cx.sp);
  if (values == nullptr || s.kind != SeqKind::List) return values;
  return new_list(values, cx.sp);
}

int prim_map(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 2, cx, &m)) return PRIM_FAIL;
  Val* var = argument(m, 0);
  Val* body = argument(m, 1);
  Val* keep = argument(m, 2);
  bool usable_body =
      body != nullptr && body->Typ != T_NIL && !(body->Typ == T_QUOTE && body->tep == nullptr);
  if (is_nil_value(m.receiver) || var == nullptr || var->Typ != T_VAR || var->tep == nullptr ||
      !usable_body) {
    err_print(kMsgMapUsage);
    return give_nil(result, cx);
  }
  Sequence s = sequence_of(m.receiver);
  if (s.kind == SeqKind::Text && m.receiver->Typ == T_VAR) {
    // A variable is iterated over its bare name, without the prefix of its interned entry.
    const char* entry = var_ref_of_cell_text(text_of(m.receiver)).entry;
    if (entry != nullptr) s.text = entry_name(entry);
  }
  bool keep_nil = keep != nullptr && keep->Typ == T_NIL;

  OwnList own;
  Ctx inner = cx;
  if (inner.vl == nullptr && (inner.vl = own.make()) == nullptr) return PRIM_FAIL;
  return finish(result, map_elements(s, var, body, keep_nil, inner), m.targets, inner);
}

// ---- convertto: -----------------------------------------------------------------------------

enum class CaseMap { Lower, Upper, Swap };

bool case_map_of(const Val* w, CaseMap* out) {
  if (w == nullptr || !is_name_like(w) || w->tep == nullptr) return false;
  const char* t = text_of(w);
  if (std::strcmp(t, "lower") == 0) *out = CaseMap::Lower;
  else if (std::strcmp(t, "upper") == 0) *out = CaseMap::Upper;
  else if (std::strcmp(t, "other") == 0) *out = CaseMap::Swap;
  else return false;
  return true;
}

// ASCII letters only; every other byte stays as it is.
char mapped(char c, CaseMap how) {
  bool upper = c >= 'A' && c <= 'Z';
  bool lower = c >= 'a' && c <= 'z';
  if (upper && how != CaseMap::Upper) return static_cast<char>(c - 'A' + 'a');
  if (lower && how != CaseMap::Lower) return static_cast<char>(c - 'a' + 'A');
  return c;
}

int prim_convertto(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  set_argument_trace();
  Parts m;
  if (!evaluate_parts(receiver, selector, 1, cx, &m)) return PRIM_FAIL;
  Val* s = m.receiver;
  CaseMap how{};
  if (!is_single(s) || s->tep == nullptr || !(is_name_like(s) || is_string(s)) ||
      !case_map_of(argument(m, 0), &how))
    return give_nil(result, cx);
  std::string text = text_of(s);
  for (char& c : text) c = mapped(c, how);
  // An object reference names one object; its converted text is a plain name.
  int32_t type = plain_type(s->Typ);
  return finish(result, new_text_n(type, text.data(), text.size(), cx.sp), m.targets, cx);
}

}  // namespace

void register_list_prims() {
  register_answering_prim(kCodeEnlist, prim_enlist_delist, kVariantEnlist);
  register_answering_prim(kCodeDelist, prim_enlist_delist, kVariantDelist);
  register_answering_prim(kCodeCount, prim_count);
  register_direct_answer(kCodeCount, count_direct);
  register_answering_prim(kCodeConcat, prim_concat);
  register_answering_prim(kCodeAttach, prim_attach);
  register_answering_prim(kCodeIndex, prim_index);
  register_answering_prim(kCodeSub, prim_sub);
  register_answering_prim(kCodeElem, prim_pick, static_cast<int>(Pick::Elem));
  register_answering_prim(kCodeHd, prim_pick, static_cast<int>(Pick::Head));
  register_answering_prim(kCodeTl, prim_pick, static_cast<int>(Pick::Tail));
  register_answering_prim(kCodePbef, prim_edit, static_cast<int>(Edit::Before));
  register_answering_prim(kCodePat, prim_edit, static_cast<int>(Edit::Replace));
  register_answering_prim(kCodePaft, prim_edit, static_cast<int>(Edit::After));
  register_answering_prim(kCodeDat, prim_edit, static_cast<int>(Edit::Delete));
  register_answering_prim(kCodeMap, prim_map);
  register_answering_prim(kCodeConvertto, prim_convertto);
}

}  // namespace quarn
