// The password gate: permission changes (permit:) are accepted only while it is open, that is
// after the password of TAVI/TAVI has been given (Settings dialog). It starts closed and, once
// open, stays open for the rest of the run for the database whose password opened it: while
// another database is open it is closed, so that the password of one database neither changes
// the rights in another nor replaces its password.
// init: opens it for the database it creates while its scripts run, and closes it afterwards:
// until then the database has no password, and its creator holds its rights (a dump rebuilds
// the rights it records that way).
//
// Beside it lies the stored password: the scrambled text of TAVI/TAVI's slot "passWd", which a
// password that is given is compared with. load: copies it from the database it opens (empty
// when the slot is missing or NIL); a database that init: creates has none.
#pragma once

#include <string>

namespace quarn {

inline constexpr char kPasswordSlot[] = "passWd";

// Open for the database open now (database_dir()).
bool password_gate_open();
// Opening ties the gate to the database open now.
void set_password_gate(bool open);

// The stored scrambled password; empty when the open database has none.
const std::string& stored_password();
void set_stored_password(const std::string& scrambled);

// Writes `scrambled` as a string into the slot "passWd" of TAVI/TAVI of the open database
// (-pv:, so the protection of TAVI/TAVI applies). The text goes in as a cell, never through
// program text, so every byte of it is kept. False when no database is open, the text does
// not fit a string (kMaxTextBytes) or holds a NUL, or the database refuses the write; the
// stored password is not changed here. The message trace is off for the write, so that the
// password never reaches the console.
bool write_password_slot(const std::string& scrambled);

}  // namespace quarn
