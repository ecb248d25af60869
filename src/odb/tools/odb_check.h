// `quarn --check DIR` and `quarn --repair DIR`: an independent reading of every table of every
// world of a database, reporting each inconsistency with its place, and the repair of the
// ones that can be fixed without guessing.
//
// The check reads only: the database file (the world registry), every main world, every world
// string, every object file with every chain (the objects' stored forms, their compiled images,
// the chain of released blocks) and every stored form's structure. It finds what each record's
// own decoder refuses (cut files, wrong counts, records past the end), and what lies between
// records: arcs to a world or an object that does not exist, chains that loop, leave the file
// or share a block, blocks that belong to no chain (lost), objects of a main world without their
// record, and stored forms that cannot be read or name another object.
//
// The repair first copies the directory aside (DIR.before-repair-N, N the first free number),
// rolls back a journal left over by an unfinished session, then removes arcs to missing
// worlds or objects (with the counts of the objects that had them) and gives lost blocks back
// to the chain of released blocks. Everything else is reported as not repairable.
//
// Invariants:
//  1. The check never writes; a database the program wrote has no findings.
//  2. The repair changes nothing before the copy is complete, and only through the file
//     layer with the rollback journal, committed once at the end: an interrupted repair leaves
//     the database as it was.
#pragma once

#include <string>
#include <vector>

#include "odb/format/odb_file.h"

namespace quarn {

struct CheckFinding {
  std::string place;  // file, and record or block
  std::string what;
  bool repairable = false;
};

struct CheckReport {
  std::vector<CheckFinding> findings;
  int worlds = 0;
  int objects = 0;
  int blocks = 0;  // object-file blocks accounted for
  bool ok() const { return findings.empty(); }
};

// Checks the database whose database file is `db_file` in `fs`'s root.
CheckReport check_database(OdbFileSystem& fs, const std::string& db_file);

// Repairs what `check_database` marks repairable; appends a line per change to `done`.
Status repair_database(OdbFileSystem& fs, const std::string& db_file,
                       std::vector<std::string>* done);

// The command line: `path` is the database directory (or its ".qrn" file). Prints the
// findings (and with `repair` what was done) and returns the exit status: 0 consistent
// (after the repair), 1 inconsistent, 2 no database there.
int run_check_command(const std::string& path, bool repair);

}  // namespace quarn
