// Control primitives: conditionals, loops, sequences, boolean connectives, evaluation of
// computed expressions and transactional blocks.
//
// Invariants:
//  1. Loops and sequences rewind the scratch pool to the mark they took on entry before every
//     iteration and every body expression; the value that becomes the result is carried in a
//     small pool of its own, so memory does not grow with the number of iterations.
//  2. The undo level is raised only by `undo:` and held at 0 while `noundo:` runs; both restore
//     their counters on every path, failure included.
#pragma once

namespace quarn {

// The object database's side of an undo level, installed once a database can be open.
struct UndoHooks {
  int (*rollback)(int level) = nullptr;  // undoes the changes journaled under `level`
  int (*commit)(int level) = nullptr;    // merges `level` into the enclosing one
};
void set_undo_hooks(UndoHooks hooks);

}  // namespace quarn
