/*
 * Connects the core interpreter to the object database. send_hook repacks a message for
 * method_send, and value_is_instance becomes the core's instance test.
 */
#include "odb/odb_hooks.h"

#include "core/interp.h"
#include "core/match.h"
#include "core/send.h"
#include "odb/list_objects.h"
#include "odb/method_send.h"
#include "odb/slot_prims.h"

namespace quarn {
namespace {

// send_hook passes the option bits on unconverted, so both sets need equal values; a mismatch
// stops the build.
static_assert(kOptWorld == kSendOwnWorld && kOptOnlySelf == kSendOnlySelf &&
                  kOptSkipSelf == kSendSkipSelf && kOptFathers == kSendFathers &&
                  kOptDefault == kSendOtherWorlds && kOptViewedAs == kSendViewedAs,
              "the core's option bits are the database's");

int send_hook(Val** result, MessageParts& parts, Val* selector, Val* arguments, Block* mark,
              Ctx& cx) {
  if (!g.odb_open) {
    // Even with the database closed, a direct unquoted receiver is evaluated first, so its own
    // failure returns 1 before the closed database is reported.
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
