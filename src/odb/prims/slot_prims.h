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

void register_slot_method_prims();

}  // namespace quarn
