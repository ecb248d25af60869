// The slot and method primitives: gv: -gv: gd: eqv: gev: am: dm: ds: as: gm: gc: gs: pf: gf:
// pc: pv: -pv: dv: refer: compile: decompile:, and permit:.
//
// Invariants:
//  1. A refusal never fails the evaluation: it answers NIL (with its message while error
//     output is on). Only exhausted memory, a failing computation or a tree report that says to
//     give up fail.
//  2. Every property change goes through PutProp, so it is journaled inside undoable steps.
#pragma once

namespace quarn {

struct Val;

void register_slot_method_prims();

// The stored list cell of the n-th list inside the body of `method` of the object named
// `receiver` (counted depth first from 1), with the read checks of gm:; null when there is
// none, the database is closed, or the method is compiled (a compiled body runs from a copy,
// so no stored cell of it is ever evaluated). The cell belongs to the owner's method pool.
const Val* stored_method_list(const char* receiver, const char* method, int n);

}  // namespace quarn
