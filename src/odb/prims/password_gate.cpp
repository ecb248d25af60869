#include "odb/prims/password_gate.h"

namespace quarn {
namespace {
bool gate_open = false;
std::string stored;
}  // namespace

bool password_gate_open() { return gate_open; }
void set_password_gate(bool open) { gate_open = open; }

const std::string& stored_password() { return stored; }
void set_stored_password(const std::string& scrambled) { stored = scrambled; }

}  // namespace quarn
