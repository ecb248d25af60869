// The method side of a message send: finds the object that a receiver value stands for (an
// object of the database, or the system object of its kind of value), builds the method key,
// searches the holders of the method (nearest first, or all of them with backtracking), binds
// the arguments to the method's pattern, runs the body with SELF bound and hands the result and
// the output parameters back.
//
// This module does not see the core's send.h: odb_hooks.cpp adapts the core's hook to
// method_send below (both headers define search-option names of their own).
//
// Invariants:
//  1. The receiver object and the method owner are marked in use while the method runs, and
//     their earlier marks are restored afterwards, so neither can be swapped out under the body.
//  2. The pattern and body run where they are stored, with the owner's method pool pinned
//     (object_cache.h) for the call; a compiled method's values are copied first. A body that
//     redefines or deletes its own method, or swaps out or deletes its owner, cannot pull
//     cells from under itself.
//  3. In all-holders mode every attempt runs one undo level higher; a NIL attempt is rolled back
//     before the next holder is tried, a successful one is committed.
//  4. The current receiver and owner (property_access.h) are those of the innermost running
//     method; they are restored on every path out.
//  5. The nearest holder of a send with no viewed-as object, outside all-holders mode and
//     while no trace or debugger watches, may come from the send cache (send_cache.h); every
//     other send, and every holder after the first, is looked up through the tree. Either way
//     the holder, the method run, the records touched and the lists' order are the same.
#pragma once

#include <cstdint>
#include <string>

#include "core/control.h"
#include "core/eval.h"
#include "core/send.h"
#include "core/value.h"

namespace quarn {


// The parts of a message, as the core's send hands them over.
struct SendParts {
  Val* receiver = nullptr;   // receiver expression
  Val* viewed_as = nullptr;  // expression after "VAS", or null
  Val* options = nullptr;    // the "!" name, or null
  int option_word = kSendOtherWorlds;
  bool all_holders = false;  // B
  bool indirect = false;
};

// Reads the letters after "!" into an option word and the B flag. False for O together with S.
bool parse_option_letters(const char* text, int* option_word, bool* all_holders);

// The method send. 0 with the result in *result (NIL when nothing answered), 1 on failure.
int method_send(Val** result, SendParts& parts, Val* selector, Val* arguments, Block* mark,
                Ctx& cx);

// The system object that searches the methods of a value: "Integer/TAVI" for an integer ...,
// "Name/TAVI" for a literal name, "Chain/TAVI" for a chain of more than one cell; empty for an
// object name (the object itself is searched).
std::string system_object_for(const Val* value, bool literal_name);

// The method key: the selector text, then "|" and every evaluated argument that is a name
// beginning with ":"; at most 127 characters.
std::string method_key(const char* selector, const Val* arguments);

// The undo levels of all-holders attempts (the undo journal installs its side here, as it does
// for undo:).
void set_send_undo_hooks(UndoHooks hooks);
// One attempt's level undone or merged into the enclosing one through those hooks (0 when none
// are installed). Used by every backtracking search (pv: with option B too).
int undo_attempt(int level);
int commit_attempt(int level);

}  // namespace quarn
