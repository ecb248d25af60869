#include "core/send.h"

#include <cstring>

#include "core/interp.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/varl.h"
#include "core/catalogue.h"
#include "core/debugger.h"

namespace quarn {
namespace {

MethodSendHook method_hook = nullptr;
SlotReadHook slot_read_hook = nullptr;

// The traces and the debugger see the gv: message itself: the direct read is for untraced runs.
bool direct_slot_read_allowed() {
  return slot_read_hook != nullptr && !g.trace_on && !g.internal_trace && !g.prim_trace &&
         g_debug.state == kDebugOff;
}

int nil_result(Val** result, Block* mark, Ctx& cx) { return make_nil_result(result, mark, cx); }

// Parses the option letters of a `!` name into the parts; false for a combination not allowed.
bool parse_options(const char* text, MessageParts& parts) {
  for (const char* p = text + 1; *p != '\0'; ++p) {
    switch (*p) {
      case 'B':
        parts.all_holders = true;
        break;
      case 'F':
        parts.option_word |= kSendFathers;
        break;
      case 'O':
        parts.option_word |= kSendOnlySelf;
        break;
      case 'S':
        parts.option_word |= kSendSkipSelf;
        break;
      case 'W':
        parts.option_word = (parts.option_word | kSendOwnWorld) & ~kSendOtherWorlds;
        break;
      default:
        break;
    }
  }
  return (parts.option_word & (kSendOnlySelf | kSendSkipSelf)) != (kSendOnlySelf | kSendSkipSelf);
}

// True for the name "VAS"; the first letter is looked at before the text is compared, as
// nearly every message's second cell is a selector.
bool is_vas_word(const Val* v) {
  return v != nullptr && is_name_like(v) && v->tep != nullptr && text_of(v)[0] == 'V' &&
         std::strcmp(text_of(v), "VAS") == 0;
}

// Splits the elements into receiver, VAS, options and selector. Returns 0, or the catalogue
// message number that makes the message answer NIL.
int parse_message(Val* elements, MessageParts& parts) {
  parts.receiver = elements;
  Val* after = elements->next;
  if (after == nullptr) return 11;
  if (is_vas_word(after)) {
    if (after->next == nullptr || after->next->next == nullptr) return 10;
    parts.viewed_as = after->next;
    parts.option_word |= kSendViewedAs;
    after = after->next->next;
  }
  if (is_name_like(after) && text_of(after)[0] == '!') {
    if (after->next == nullptr) return 11;
    parts.options = after;
    if (!parse_options(text_of(after), parts)) return 16;
    after = after->next;
  }
  parts.selector = after;
  return 0;
}

// A selector given as a list, a variable or a backquoted name is computed: its first cell is the
// selector, further cells go in front of the arguments as one backquote cell. Null on failure.
Val* computed_selector(Val* selector, Ctx& cx) {
  Val* value = evaluate(selector, cx);
  if (value == nullptr) return nullptr;
  Val* sel = copy_cell(value, cx.sp);
  if (sel == nullptr) return nullptr;
  Val* arguments = selector->next;
  if (value->next != nullptr) {
    Val* extra = copy_value(value->next, nullptr, cx.sp, false);
    Val* quote = extra == nullptr ? nullptr : new_list(extra, cx.sp, T_QUOTE);
    if (quote == nullptr) return nullptr;
    quote->next = arguments;
    arguments = quote;
  }
  sel->next = arguments;
  if (is_name_like(sel) && std::strchr(text_of(sel), ':') != nullptr) {
    int code = prim_code(text_of(sel));
    if (code >= 0) sel->Typ = T_PRIM + code;
  }
  return sel;
}

bool selector_is_computed(const Val* sel) {
  return sel->Typ == T_LIST || sel->Typ == T_VAR ||
         (sel->Typ == T_QUOTE && sel->tep != nullptr && is_name_like(sub_of(sel)));
}

int send_to_method(Val** result, MessageParts& parts, Val* selector, Block* mark, Ctx& cx) {
  if (method_hook != nullptr)
    return method_hook(result, parts, selector, selector->next, mark, cx);
  // Without a database the receiver is still evaluated, as the lookup would do first.
  if (!parts.indirect && parts.receiver->Typ != T_QUOTE) {
    Val* receiver = evaluate(parts.receiver, cx);
    if (receiver == nullptr) return 1;
  }
  report_closed_database();
  return nil_result(result, mark, cx);
}

}  // namespace

void set_method_send_hook(MethodSendHook hook) { method_hook = hook; }

void set_slot_read_hook(SlotReadHook hook) { slot_read_hook = hook; }

void report_closed_database() { std::printf("Activate TAVI Browser and select a base!\n"); }

int send(Val** result, Val* elements, Block* mark, Ctx& cx) {
  trace_routine(19);
  if (elements == nullptr) {
    err_print(8);
    return nil_result(result, mark, cx);
  }
  MessageParts parts;
  if (elements->Typ == T_VAR && elements->next == nullptr) {
    // `(?m)`: the variable's value is the whole message, used as it is.
    Val* message = evaluate(elements, cx);
    if (message == nullptr) return 1;
    if (message->Typ == T_LIST && message->next == nullptr) message = sub_of(message);
    if (is_nil(message)) {
      err_print(8);
      return nil_result(result, mark, cx);
    }
    elements = message;
    parts.indirect = true;
  }
  if (int msg = parse_message(elements, parts); msg != 0) {
    err_print(msg);
    return nil_result(result, mark, cx);
  }
  settle_reorganisation_if_due();
  if (reorganise_due(cx.vl)) varlreorga(Usedvlist, nullptr);
  Val* selector = parts.selector;
  if (!is_prim_type(selector->Typ) && !parts.indirect && selector_is_computed(selector)) {
    selector = computed_selector(selector, cx);
    if (selector == nullptr) return 1;
  }
  if (is_prim_type(selector->Typ)) {
    Val* value = nullptr;
    int rc = dispatch_prim(prim_code_of(selector), &value, parts.receiver, selector, cx);
    if (rc == PRIM_FAIL) return 1;
    if (rc == PRIM_NOT_APPLICABLE) {
      err_print(12, {text_of(selector)});
      return nil_result(result, mark, cx);
    }
    if (rc == PRIM_DONE && !(parts.all_holders && is_nil(value) && value->next == nullptr))
      return finish_primitive_reply(result, value, mark, cx);
  }
  return send_to_method(result, parts, selector, mark, cx);
}

Val* send_slot_request(const char* receiver, const char* slot_name, Ctx& cx) {
  spkette* sp = cx.sp;
  if (direct_slot_read_allowed()) {
    Val* result = nullptr;
    int rc = slot_read_hook(&result, receiver, slot_name, pool_mark(sp), cx);
    if (rc == 0) return result;
    if (rc == 1) return nullptr;
  }
  Val* recv = new_text(T_NAME, receiver, sp);
  Val* sel = new_text(T_PRIM + 11, "gv:", sp);
  Val* name = new_text(T_NAME, slot_name, sp);
  if (recv == nullptr || sel == nullptr || name == nullptr) return nullptr;
  recv->next = sel;
  sel->next = name;
  Val* result = nullptr;
  Block* mark = pool_mark(sp);
  if (send(&result, recv, mark, cx) != 0) return nullptr;
  return result;
}

}  // namespace quarn
