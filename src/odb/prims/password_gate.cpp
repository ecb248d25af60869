#include "odb/prims/password_gate.h"

namespace quarn {
namespace {
bool gate_open = false;
}  // namespace

bool password_gate_open() { return gate_open; }
void set_password_gate(bool open) { gate_open = open; }

}  // namespace quarn
