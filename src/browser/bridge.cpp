#include "browser/bridge.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/browser_state.h"
#include "browser/display_list.h"
#include "core/catalogue.h"
#include "core/driver.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/varl.h"
#include "core/request_codes.h"
#include "odb/db/database.h"

namespace quarn {

uint16_t sy_status = kStatusValue;
Val* sy_result = nullptr;

namespace {

constexpr int kGettraceVariant = 5;

constexpr char kEditHead[] = "edtmp1";
constexpr char kEditBody[] = "edtmp2";

spkette result_pool{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
spkette held_scratch{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};

void exit_program(int status) { std::exit(status); }
BridgeExit exit_fn = exit_program;

// The message being built: receiver cell, selector cell, argument cells after it.
struct Message {
  Val* receiver = nullptr;
  Val* selector = nullptr;
  Val* tail = nullptr;
  spkette* sp = nullptr;
};

bool append(Message& m, Val* cell) {
  if (cell == nullptr) return false;
  m.tail->next = cell;
  m.tail = cell;
  return true;
}

// A text argument: "..." becomes a string (the closing quote is cut in the caller's buffer),
// anything else a name.
Val* text_argument(char* text, spkette* sp) {
  if (text[0] != '"') return new_text(T_NAME, text, sp);
  if (char* close = std::strchr(text + 1, '"'); close != nullptr) *close = '\0';
  return new_text(T_STRING, text + 1, sp);
}

Val* int_argument(const char* text, spkette* sp) {
  return new_int(static_cast<int32_t>(std::strtol(text, nullptr, 10)), sp);
}

bool has(const char* arg) { return arg != nullptr; }

// Codes that call a handler directly, and which handler; -1 for the generic path.
int handler_code_for(int code) {
  switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6:
    case 10: case 11: case 12: case 13: case kPrimObidx: case 15: case 16:
    case 18: case 19: case kPrimGm: case kPrimGc: case 26: case kPrimRefer:
    case kPrimEval: case kPrimTraceOn: case kBridgeTraceGroup: case kPrimShow:
    case kBridgeListGroup: case 85: case kPrimGetwldname: case kPrimGettrace:
    case kPrimPermit: case 148: case 149:
    case kPrimOne: case kPrimAll: case kPrimOneA: case 154: case 155: case kPrimAllD:
    case 157: case 158: case 159: case 161:
      return code;
    case kBridgeGev:
      return kPrimGv;
    default:
      return -1;
  }
}

// --- building the message ----------------------------------------------------------------------

bool add_refer_target(Message& m, const char* arg1) {
  const BrowserState& st = browser_state();
  const std::string& property = std::strcmp(arg1, "slt") == 0 ? st.slot : st.method;
  return append(m, new_text(T_NAME, "to:", m.sp)) &&
         append(m, new_text(T_NAME, st.full_name.c_str(), m.sp)) &&
         append(m, new_text(T_NAME, property.c_str(), m.sp));
}

// The split for editing asks for the quoted form: the edit boxes hand their texts back to am:
// and as:, which evaluate lists and pattern variables, so an unquoted body or pattern would be
// replaced by its value when the box's OK redefines the property.
bool add_edit_quote(Message& m) { return append(m, new_text(T_NAME, "quote", m.sp)); }

// permit: with a property: the first argument is the mode word and the kind word run together.
bool add_permit_arguments(Message& m, char* arg1, char* arg2) {
  std::string mode(arg1, std::min<std::size_t>(std::strlen(arg1), 3));
  std::string kind(arg1 + mode.size());
  if (!append(m, new_text(T_NAME, mode.c_str(), m.sp))) return false;
  if (!kind.empty() && !append(m, new_text(T_NAME, kind.c_str(), m.sp))) return false;
  return append(m, text_argument(arg2, m.sp));
}

// The arguments after the selector, as each code wants them. False when a cell cannot be had.
bool add_arguments(Message& m, int code, char* arg1, char* arg2) {
  switch (code) {
    case kPrimGm:
      if (has(arg1) && !append(m, text_argument(arg1, m.sp))) return false;
      if (has(arg2)) {
        int n = 0;
        std::sscanf(arg2, "PAR%d", &n);
        return append(m, new_int(n, m.sp));
      }
      return !has(arg1) || add_edit_quote(m);
    case kPrimGc:
      if (has(arg1) && !append(m, text_argument(arg1, m.sp))) return false;
      return has(arg2) ? append(m, text_argument(arg2, m.sp)) : !has(arg1) || add_edit_quote(m);
    case kPrimObidx:
      // The second argument only says where the result goes (see load_display_lists).
      return !has(arg1) || append(m, text_argument(arg1, m.sp));
    case kPrimRefer:
      if (has(arg1) && !append(m, text_argument(arg1, m.sp))) return false;
      if (has(arg2) && !append(m, text_argument(arg2, m.sp))) return false;
      return !has(arg1) || std::strcmp(arg1, "to:") == 0 || add_refer_target(m, arg1);
    case kPrimTraceOn:
      if (has(arg1) && has(arg2)) {
        if (!append(m, int_argument(arg1, m.sp)) || !append(m, int_argument(arg2, m.sp)))
          return false;
        return !browser_state().settings.break_armed ||
               append(m, new_text(T_STRING, "b", m.sp));
      }
      break;
    case kBridgeGev:
      if (has(arg1) && has(arg2))
        return append(m, text_argument(arg1, m.sp)) &&
               append(m, new_text(T_NAME, "env:", m.sp)) && append(m, text_argument(arg2, m.sp));
      break;
    case kPrimPermit:
      if (has(arg1) && has(arg2)) return add_permit_arguments(m, arg1, arg2);
      break;
    default:
      break;
  }
  if (has(arg1) && !append(m, text_argument(arg1, m.sp))) return false;
  return !has(arg2) || append(m, text_argument(arg2, m.sp));
}

// one: and all: carry an option word after a blank in the receiver text ("-/zoo !W"); the
// receiver keeps the text before the blank. The query handlers read search options in front of
// their kind word, so the word goes first among the arguments.
std::string split_query_option(int code, std::string& receiver) {
  if (code != kPrimOne && code != kPrimAll) return {};
  std::size_t blank = receiver.find(' ');
  if (blank == std::string::npos) return {};
  std::string option = receiver.substr(blank + 1);
  receiver.resize(blank);
  return option;
}

// eval: evaluates the expression made of the first and second argument; it stands, quoted, in
// the receiver's place, so that it is evaluated once.
Val* eval_receiver(char* arg1, char* arg2, spkette* sp) {
  Val* first = has(arg1) ? text_argument(arg1, sp) : new_nil(sp);
  if (first == nullptr) return nullptr;
  if (has(arg2)) {
    first->next = text_argument(arg2, sp);
    if (first->next == nullptr) return nullptr;
  }
  Val* list = new_list(first, sp);
  return list == nullptr ? nullptr : new_list(list, sp, T_QUOTE);
}

int32_t selector_type(int code, const char* selector_text, bool direct) {
  if (direct) return T_PRIM + code;
  if (code == kBridgeMethodCode) return T_NAME;
  // Evaluated like typed input: a primitive selector is typed as the reader types it.
  int prim = prim_code(selector_text);
  return prim >= 0 ? T_PRIM + prim : T_NAME;
}

Val* build_message(int code, const char* receiver_text, const char* selector_text, char* arg1,
                   char* arg2, spkette* sp, bool direct) {
  std::string receiver(receiver_text);
  std::string option = direct ? split_query_option(code, receiver) : std::string();
  bool show_file = direct && code == kPrimShow && has(arg1) && std::strcmp(arg1, "File") == 0;
  bool eval_expr = direct && code == kPrimEval;
  Message m;
  m.sp = sp;
  m.receiver = eval_expr ? eval_receiver(arg1, arg2, sp)
                         : new_text(show_file ? T_STRING : T_NAME, receiver.c_str(), sp);
  m.selector = new_text(selector_type(code, selector_text, direct), selector_text, sp);
  if (m.receiver == nullptr || m.selector == nullptr) return nullptr;
  m.receiver->next = m.selector;
  m.tail = m.selector;
  if (eval_expr) return m.receiver;
  if (!option.empty() && !append(m, new_text(T_NAME, option.c_str(), sp))) return nullptr;
  if (!direct) {
    if (has(arg1) && !append(m, text_argument(arg1, sp))) return nullptr;
    if (has(arg2) && !append(m, text_argument(arg2, sp))) return nullptr;
    return m.receiver;
  }
  return add_arguments(m, code, arg1, arg2) ? m.receiver : nullptr;
}

// --- after the handler -----------------------------------------------------------------------

void set_show_text(const std::string& text) {
  char* buf = show_buffer();
  std::memset(buf, 0, kShowBufferSize);
  copy_cut(buf, kShowBufferSize, text.c_str());
}

// The result as text for the show buffer: a text cell's own text, any other value as shown.
void copy_result_text(const Val* value) {
  if (value != nullptr && !is_one(value) && value->next == nullptr && is_text_type(value->Typ) &&
      value->tep != nullptr) {
    set_show_text(text_of(value));
    return;
  }
  set_show_text(print_to_string(value, kModeDisplay, false));
}

bool nil_or_empty(const Val* v) {
  return v != nullptr && !is_one(v) && v->next == nullptr &&
         (v->Typ == T_NIL || (v->Typ == T_LIST && v->tep == nullptr));
}

void load_list(DisplayListId id, const Val* value) { scanFromRidorid(value, display_list(id)); }

void load_obidx_result(const Val* value, const char* arg1, const char* arg2) {
  if (!has(arg1) || arg1[0] == '\0') return;
  if (arg1[1] == 'u' || arg1[1] == 'o') {
    if (!has(arg2)) load_list(kObjectList, value);
    else if (std::strncmp(arg2, "MN", 2) == 0) load_list(kMenuList, value);
    return;
  }
  if (arg1[0] == 's') load_list(kSlotList, value);
  else if (arg1[0] == 'm') load_list(kMethodList, value);
}

void print_elements(const Val* from, const Val* to, const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return;
  for (const Val* e = from; e != nullptr && e != to && !is_one(e); e = e->next) {
    if (e != from) std::fputc(' ', f);
    Val single = *e;
    single.next = nullptr;
    print_value(&single, 0, nullptr, kModeReadable, false, f);
  }
  std::fclose(f);
}

// gm: / gs: answer a message that would recreate the property; its definition (from the third
// element on) is split at "=>" or ":" into the two files the edit dialogs read.
void split_for_editing(const Val* value, const char* separator) {
  const Val* elements = value != nullptr && !is_one(value) && value->Typ == T_LIST ? sub_of(value)
                                                                                   : nullptr;
  const Val* third = elements;
  for (int i = 0; i < 2 && third != nullptr; ++i) third = third->next;
  if (elements == nullptr || third == nullptr || third->Typ == T_NIL) {
    std::fputs("Referenced or bad property, check by show:\n", stdout);
    return;
  }
  const Val* cut = third;
  while (cut != nullptr && !is_name(cut, separator)) cut = cut->next;
  print_elements(third, cut, kEditHead);
  print_elements(cut == nullptr ? nullptr : cut->next, nullptr, kEditBody);
}

void after_handler(int code, int variant, const Val* value, const char* arg1, const char* arg2) {
  switch (code) {
    case kPrimGv:
      if (!is_nil(value)) copy_result_text(value);
      break;
    case kPrimObidx:
      load_obidx_result(value, arg1, arg2);
      break;
    case kPrimGm:
      if (!has(arg2)) split_for_editing(value, "=>");
      break;
    case kPrimGc:
      split_for_editing(value, ":");
      break;
    case kBridgeListGroup:
      if (variant == 2 || variant == 4) load_list(kWorldList, value);
      else if (variant == 3 || variant == 5 || variant == 6) load_list(kObjectList, value);
      break;
    case kPrimGetwldname:
      if (value != nullptr && !is_one(value) && plain_type(value->Typ) == T_NAME)
        copy_result_text(value);
      break;
    case kPrimPermit:
      if (!is_nil(value)) copy_result_text(value);
      break;
    case kPrimOne: case kPrimAll: case kPrimOneA: case 154: case 155: case kPrimAllD:
      if (value != nullptr && !is_nil(value)) {
        load_list(kObjectList, value);
        if (code == kPrimOneA) copy_result_text(value);
      }
      break;
    default:
      break;
  }
}

// --- running ---------------------------------------------------------------------------------

// Runs a handler as the message send would; the value in *value. False on failure.
bool run_handler(int handler_code, int variant, Val* message, Ctx& cx, Val** value) {
  PrimHandler handler = prim_handler(handler_code);
  Val* selector = message->next;
  int rc = handler == nullptr ? PRIM_DECLINED
                              : handler(variant, value, message, selector, cx);
  if (rc == PRIM_FAIL) return false;
  if (rc == PRIM_NOT_APPLICABLE) {
    err_print(12, {text_of(selector)});
    *value = new_nil(cx.sp);
    return *value != nullptr;
  }
  if (rc == PRIM_DONE) return true;
  // Declined: the message goes to a method, as a typed message would.
  selector->Typ = T_NAME;
  Val* list = new_list(message, cx.sp);
  *value = list == nullptr ? nullptr : evaluate(list, cx);
  return *value != nullptr;
}

bool run_generic(Val* message, std::FILE* output, Ctx& cx, Val** value) {
  Val* list = new_list(message, cx.sp);
  *value = list == nullptr ? nullptr : evaluate(list, cx);
  if (*value == nullptr) {
    std::fputs("EvalError in sy_funcall\n", stdout);
    return false;
  }
  if (output != nullptr) print_value(*value, 0, nullptr, kModeReadable, false, output);
  else print_show(*value, kModeReadable, false);
  return true;
}

void restore_variable_lists(varl* saved) {
  while (Usedvlist != nullptr && Usedvlist != saved) release_varl(Usedvlist);
}

void store_result(const Val* value) {
  release_pool(&result_pool);
  sy_result = nullptr;
  if (value == nullptr || is_one(value)) {
    sy_status = kStatusNoValue;
    return;
  }
  sy_result = copy_value(value, nullptr, &result_pool, false);
  if (nil_or_empty(value)) sy_status = kStatusNil;
}

// close: through the bridge ends the program: the database is written back and the farewell
// printed. Written whenever one is open (not only after a save: in this run), so that nothing
// the user did is lost on the way out.
// The exit runs the toolkit's clean-up, which can close the Browser's windows and so send
// close: once more: that second request must neither print the farewell again nor exit from
// inside the exit.
void end_program() {
  static bool ending = false;
  if (ending) return;
  ending = true;
  if (g.odb_open && database_write_back(kSaveModeClose) == 0)
    std::fputs("Object DataBase is updated!\n", stdout);
  std::fputs(kBridgeFarewell, stdout);
  std::fflush(stdout);
  g.quit_request = 0;
  exit_fn(0);
  ending = false;  // an exit function that returns (a test's) leaves the program running
}

}  // namespace

void set_bridge_exit(BridgeExit fn) { exit_fn = fn != nullptr ? fn : exit_program; }

void bridge_exit(int status) { exit_fn(status); }

void reset_bridge() {
  release_pool(&result_pool);
  release_pool(&held_scratch);
  sy_result = nullptr;
  sy_status = kStatusValue;
}

int sy_funcall(std::FILE* output, int release, int variant, int code, const char* receiver,
               const char* selector, char* arg1, char* arg2) {
  sy_status = kStatusValue;
  release_pool(&held_scratch);
  char receiver_text[kBridgeReceiverMax + 1];
  copy_cut(receiver_text, sizeof receiver_text, receiver != nullptr ? receiver : "");
  const bool nested = g.evaluating;
  varl* saved = Usedvlist;
  varl* vl = mkvlist();
  if (vl == nullptr) {
    std::fputs("ERROR! mkvlist() in sy_funcall()\n", stdout);
    return 1;
  }
  enter_used(vl);
  if (!nested) {
    g.msg_depth = 0;
    g.trace_on = (g.trace_options & (kTraceMessages | kTraceDetail)) ==
                 (kTraceMessages | kTraceDetail);
  }
  g.evaluating = true;

  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  int handler_code = handler_code_for(code);
  bool direct = handler_code >= 0;
  Val* message = build_message(code, receiver_text, selector != nullptr ? selector : "", arg1,
                               arg2, &sp, direct);
  Val* value = nullptr;
  bool ok = message != nullptr;
  if (ok) {
    EvalRec er;
    er.mark = pool_mark(&sp);
    Block* pos = nullptr;
    Ctx cx{vl, &er, &pos, &sp};
    int v = code == kPrimGettrace ? kGettraceVariant : variant;
    ok = direct ? run_handler(handler_code, v, message, cx, &value)
                : run_generic(message, output, cx, &value);
    if (ok && direct) after_handler(code, v, value, arg1, arg2);
  }
  g.evaluating = nested;
  if (!ok) {
    release_pool(&sp);
    restore_variable_lists(saved);
    return 1;
  }
  store_result(value);
  if (output == stdout) {
    std::fflush(stdout);
    std::fputc('\n', stdout);
  }
  if (release != 0) release_pool(&sp);
  else hand_over_blocks(&sp, &held_scratch);
  restore_variable_lists(saved);
  if (!nested) run_end_of_pass_upkeep();
  if (g.quit_request == 2 && !nested) end_program();
  return 0;
}

}  // namespace quarn
