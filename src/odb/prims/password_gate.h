// The password gate: permission changes (permit:) are accepted only while it is open, that is
// after the password of TAVI/TAVI has been given (Settings dialog). It starts closed.
#pragma once

namespace quarn {

bool password_gate_open();
void set_password_gate(bool open);

}  // namespace quarn
