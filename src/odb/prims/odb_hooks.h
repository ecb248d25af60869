// The object database's side of the language core: the method send hook, the instance test of
// constraints, and the primitives of slots, methods, permissions and list objects.
//
// Invariants:
//  1. Installing is idempotent: every call leaves exactly one hook of each kind in place.
//  2. While no database is open the method send answers as a closed database does.
#pragma once

namespace quarn {

// Installs the method send (send.h) and the instance test (match.h).
void odb_install_hooks();

// Registers gv: -gv: gd: eqv: gev: am: dm: ds: as: gm: gc: gs: pf: gf: pc: pv: -pv: dv:
// refer: compile: decompile: permit: <<<: >>>: <<<=: listobj: listmsg:, and installs the hooks
// above (called from register_all_prims, so that the program has both from start-up on).
void register_slot_prims();

}  // namespace quarn
