/*
 * Connects the core's message send to method_send. While no database is open, send_hook answers
 * NIL itself; otherwise it copies the core's message parts into SendParts and passes them on.
 * Registering the slot primitives also installs this hook and the instance test.
 */
#include "odb/prims/odb_hooks.h"

#include "core/interp.h"
#include "core/match.h"
#include "core/send.h"
#include "odb/prims/list_objects.h"
#include "odb/prims/method_send.h"
#include "odb/prims/slot_prims.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

// A message's option letters are handed to the structure store's searches as they are.
static_assert(kSendOwnWorld == kOptOwnWorld && kSendOnlySelf == kOptOwnOnly &&
                  kSendSkipSelf == kOptSkipSelf && kSendFathers == kOptDirectFathers &&
                  kSendOtherWorlds == kOptOtherWorlds && kSendViewedAs == kOptViewedAs,
              "the option bits of a message are the search options of the store");

int send_hook(Val** result, MessageParts& parts, Val* selector, Val* arguments, Block* mark,
              Ctx& cx) {
  if (!g.odb_open) {
    // A receiver that is neither indirect nor quoted is still evaluated for its effects, and its
    // value is dropped. If that evaluation fails, the send ends with 1 before the closed-database
    // message is printed.
    if (!parts.indirect && parts.receiver->Typ != T_QUOTE && evaluate(parts.receiver, cx) == nullptr)
      return 1;
    report_closed_database();
    return make_nil_result(result, mark, cx);
  }
  SendParts p;
  p.receiver = parts.receiver;
  p.viewed_as = parts.viewed_as;
  p.options = parts.options;
  p.option_word = parts.option_word;
  p.all_holders = parts.all_holders;
  p.indirect = parts.indirect;
  return method_send(result, p, selector, arguments, mark, cx);
}

}  // namespace

void odb_install_hooks() {
  set_method_send_hook(send_hook);
  set_instance_test(value_is_instance);
}

void register_slot_prims() {
  odb_install_hooks();
  register_slot_method_prims();
  register_list_object_prims();
}

}  // namespace quarn
