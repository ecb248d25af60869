// The object, arc and query primitives (new: narc: delob: darc: obidx: pobidx: show:
// getobjname: getwldname: priv: publ: one: all: oneA: oneD: allA: allD:) and the common steps
// that every database primitive takes: evaluating the message, naming objects, building
// sorted name lists and handing the result to an optional result pattern.
//
// Invariants:
//  1. A database primitive never fails the evaluation for a refusal: every refusal is reported
//     (messages only while error output is on, unless said otherwise) and answers NIL. It
//     fails only when memory is exhausted or a tree report says to give up.
//  2. Result lists are sorted by name in byte order; an empty list is NIL.
#pragma once

#include <string>
#include <vector>

#include "core/eval.h"
#include "core/value.h"
#include "odb/format/object_model.h"

namespace quarn {

void register_object_prims();

// Where show: sends its listing when show windows are enabled: the listing is written to the
// file "shtmp" in the current directory, then the hook gets the words of the window's title
// (the object or file, the kind, the name; empty when absent). Without a hook (null, the
// default) show: prints on the console.
using ShowWindowsHook = void (*)(const char* text, const char* kind, const char* name);
void set_show_windows_hook(ShowWindowsHook hook);
// Starts the generated names of new: again from 1 (called at every pass boundary).
void new_pass_names();

namespace dbprim {

// The evaluated receiver and arguments of a message (args null: none).
struct Parts {
  Val* receiver = nullptr;
  Val* args = nullptr;
};

// Evaluates receiver and arguments. False when the handler is finished already (*rc set).
bool evaluate(Parts* p, Val* receiver_expr, Val* selector, Val** result, Ctx& cx, int* rc);
// The text of a name, string, selector or variable cell, or of a number; false otherwise.
bool text_of_value(const Val* v, std::string* out);
// True when `v` is a usable object name text; fills `id` (the world resolved when missing).
// Prints `msgno` (when error output is on, -1: none) on an unusable value.
bool object_of(const Val* v, ObjectId* id, int msgno);
// A name cell.
Val* name_cell(const std::string& text, spkette* sp);
// The names sorted, as a list cell; NIL when empty. Null when memory is exhausted.
Val* sorted_list(const std::vector<std::string>& names, spkette* sp);
// The texts of a chain of name cells (tree result lists).
std::vector<std::string> texts_of(const Val* chain);
// Hands back `value` bound to `targets` first. PRIM_FAIL on a null value.
int give(Val** result, Val* value, Val* targets, Ctx& cx);
// NIL, bound to `targets` first.
int give_nil_to(Val** result, Val* targets, Ctx& cx);
// While no database is open: the closed-database message; false.
bool need_database();
// Creates the object `text` as a son of `father`, as (father new: text) does: a name without
// a world names an object of the current world. 0 created; 1 refused (reported); -1 failure.
int create_son(const std::string& text, const ObjectId& father, Ctx& cx);
// The argument-trace rule of most handlers: set it while the message trace is on.
void set_argtrace();

}  // namespace dbprim
}  // namespace quarn
