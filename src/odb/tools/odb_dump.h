// `quarn --dump DIR`: the whole database written as QUARN source that init: with a start-up
// file rebuilds: (NEWDIR init: "FILE") gives a database whose dump is the same text.
//
// The text, in this order (every object named with its world):
//  1. the worlds other than TAVI, sorted (mkw:);
//  2. one block per object, fathers before sons and otherwise sorted by world and name:
//     its creation under its fathers in their order, guarded by in: so that the objects that
//     init: and its system script have made already are kept; its slots (as:, with pc: for a
//     computed definition) and methods (am:), sorted by name; mktextfile: for a text object;
//     priv: and compile: of its properties; a list object is made by listobj: with its
//     elements;
//  3. reference properties (refer: slt|met NAME to: TARGET PROPERTY), once every object exists;
//  4. the texts of the cards (written to the working file "tmpcard", then mkcard:);
//  5. the rights: permit: of properties, then of objects, trace_on: of traced objects, the
//     aliases (refer: to:, after the alias's own rights, which permit: would otherwise give to
//     the object it stands for), then the protection and trace bits of the worlds, and TAVI
//     made the current world again.
// permit: changes rights only while the password gate is open; init: keeps it open for the new
// database while its scripts run (world_prims.cpp), which is how a rebuild restores them. The
// scrambled password in TAVI/TAVI's slot "passWd" is written as that slot's value, so a dump
// must be kept as private as the database itself.
//
// Values are written so that the primitive that reads them stores them unchanged: an operand
// that the primitive evaluates (as: values, pc: definitions, new: fathers) is backquoted unless
// it is a number, a string, NIL or a name; an element of am: that am: would evaluate or
// unquote (lists, pattern variables, backquotes) is backquoted; inside lists everything is
// written as the stored form writes it, with blanks for its zero bytes.
//
// What the language cannot say is left out and reported as a warning (on standard error for
// the command): versions kept for undo, the list-object mark of an object that listobj: cannot
// make again (other fathers, elements with definitions), a method whose name is not the one
// am: would build from its pattern, a NUL byte in a card's text, the trace bit of TAVI
// (trace_on: to TAVI is the global trace), an alias that is itself write-protected.
//
// Invariants:
//  1. The dumped database is never written: it is opened through a layer that keeps every
//     change in memory (a left-over rollback journal is rolled back there, so the dump shows
//     the last completed save), and it is abandoned afterwards. Only its lock file is taken
//     (created when missing, and then removed again).
//  2. The text depends only on the database's content, not on the order in which it was
//     built or read, so that it can be kept under version control. The order of an object's
//     fathers is the tree's (request 90), which puts the fathers in the object's own world
//     string first; the rebuild creates fathers that share a world in that order, so a world
//     that fits one world string lists them in the same order again, and a larger one does from
//     its first rebuild on.
#pragma once

#include <string>
#include <vector>

namespace quarn {

struct DumpResult {
  std::string text;
  std::vector<std::string> warnings;
};

// Dumps the database in `dir` (a directory, or a ".qrn" file in one). No database may be open.
// 0 done; 1 it cannot be opened (messages printed); 2 there is no database there.
int dump_database(const std::string& dir, DumpResult* out);

// The command line: writes the dump to standard output and the warnings and messages to
// standard error. Exit status: 0 done, 1 the database cannot be read, 2 no database there.
int run_dump_command(const std::string& path);

}  // namespace quarn
