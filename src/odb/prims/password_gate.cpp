/*
 * Keeps the gate and the stored password in file-level state, and writes the password slot by
 * evaluating a -pv: message built from cells. The write uses its own variable list and scratch
 * pool, both released before it returns. It neither consults the gate nor updates the stored copy.
 */
#include "odb/prims/password_gate.h"

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/varl.h"
#include "odb/db/database.h"

namespace quarn {
namespace {
bool gate_open = false;
std::string gate_database;  // the directory of the database whose password opened the gate
std::string stored;
}  // namespace

// Compared on each call: opened under directory A, the gate reads closed while B is open and open
// again once A is back.
bool password_gate_open() { return gate_open && gate_database == database_dir(); }

void set_password_gate(bool open) {
  gate_open = open;
  gate_database = open ? database_dir() : std::string();
}

const std::string& stored_password() { return stored; }
void set_stored_password(const std::string& scrambled) { stored = scrambled; }

namespace {

// (TAVI/TAVI -pv: passWd "<scrambled>") as cells; null when a cell cannot be made.
Val* password_message(const std::string& scrambled, spkette* sp) {
  Val* receiver = new_text(T_NAME, "TAVI/TAVI", sp);
  Val* selector = new_text(T_PRIM + prim_code("-pv:"), "-pv:", sp);
  Val* name = new_text(T_NAME, kPasswordSlot, sp);
  Val* value = new_text_n(T_STRING, scrambled.data(), scrambled.size(), sp);
  if (receiver == nullptr || selector == nullptr || name == nullptr || value == nullptr)
    return nullptr;
  receiver->next = selector;
  selector->next = name;
  name->next = value;
  return new_list(receiver, sp);
}

// The message trace would print the password with the message: it is off while this lives.
struct TraceOff {
  bool traced = g.trace_on;
  int16_t argtrace = g.argtrace;
  TraceOff() {
    g.trace_on = false;
    g.argtrace = 0;
  }
  ~TraceOff() {
    g.trace_on = traced;
    g.argtrace = argtrace;
  }
  TraceOff(const TraceOff&) = delete;
  TraceOff& operator=(const TraceOff&) = delete;
};

}  // namespace

bool write_password_slot(const std::string& scrambled) {
  // The extra byte is for the terminating NUL: with a limit of N, the longest accepted text has N
  // - 1 bytes. A negative prim_code would give the selector cell a wrong type.
  if (!g.odb_open || scrambled.empty() || scrambled.size() + 1 > kMaxTextBytes ||
      scrambled.find('\0') != std::string::npos || prim_code("-pv:") < 0)
    return false;
  TraceOff quiet;
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  varl* vl = mkvlist();
  if (vl == nullptr) return false;
  enter_used(vl);
  bool ok = false;
  if (Val* message = password_message(scrambled, &sp); message != nullptr) {
    EvalRec er;
    Block* pos = nullptr;
    Ctx cx{vl, &er, &pos, &sp};
    Val* result = evaluate(message, cx);
    // A refused -pv: answers NIL, not null, so both count as failure. The result is tested before
    // release_pool, because its cells may lie in sp.
    ok = result != nullptr && !all_nil(result);
  }
  leave_used(vl);
  release_varl(vl);
  release_pool(&sp);
  return ok;
}

}  // namespace quarn
