// The open database: which directory it is, its file layer, its lock, and the orchestration of
// creating (init:), opening (load:), writing back (save:, shutdown) and closing it. Also the
// installation of the database's side of the driver (quit procedure and pass upkeep) and of
// the file primitives.
//
// Invariants:
//  1. g.odb_open is set exactly while a database is attached: its directory exists, its lock
//     is held, and the tree and the object cache reach its files through one file layer rooted
//     at its directory's absolute path.
//  2. While a database is open its directory is the process's working directory, so the
//     relative names of programs and cards (files of fopen:, scan:, print:, frew:, mkcard:,
//     getcard:, shell:, the start-up script of init:) are taken beside the database. init: and
//     load: enter it; the write-back that closes it (save mode 0) moves to its parent
//     (".."), which is where a following load: takes a relative path from.
//  3. A failed open leaves no database open, the previous working directory entered again
//     and the previous state of the disk untouched; a failed write-back leaves the database
//     open with everything still in memory, so that a later save: can write it.
//  4. Between two saves every change goes through the rollback journal (rollback_journal.h): a
//     database is opened only after a journal left by an unfinished session has been rolled
//     back, and a write-back succeeds only once the new state is durable and the journal gone.
//  5. The database name is at most 126 bytes: the path that init: received, or the base name
//     that load: computed.
#pragma once

#include <cstdint>
#include <string>

#include "odb/format/odb_file.h"

namespace quarn {

inline constexpr int kSaveModeClose = 0;
inline constexpr int kSaveModeSave = 1;

// The base name of a database path: the last component (a trailing "/" or "\" is cut off
// first; after the last "/", else after the last "\", else after a drive colon, else the whole
// path), cut at the first ".qrn" it contains.
std::string database_base_name(const std::string& path);

// Creates a new database in `dir` and enters it. 0 done (the database is open, TAVI current);
// 1 refused, a message has been printed and nothing is open.
int database_init(const std::string& dir);
// Opens the database in `dir` (a directory, or a ".qrn" file in one) with `world` current and
// enters its directory. Closes an open database first, also when the new one then cannot be
// opened. 0 done; 1 refused (message printed, nothing open; a refusal of the world name
// comes before the close and leaves an open database open).
// A relative `dir` is taken from `from` when that is given (an absolute directory), else
// from the working directory after the close.
int database_load(const std::string& dir, const char* world, const std::string& from = {});
// The write-back routine: save mode 1 writes every change and keeps the database open; save
// mode 0 writes everything, closes it and moves to the parent directory. 0 done; 1 failed
// (message printed; still open, except when only the move to the parent failed).
int database_write_back(int save_mode);

// Forgets the open database without writing anything back, as if the program had ended there:
// its changes since the last save are rolled back when it is opened again. (Tests' seam.)
void database_abandon();
// Closes the open database without writing anything back (the user declined the update when
// leaving): the changes since the last save, also those that swapping wrote already, are rolled
// back at once, and the process moves to the parent directory as after a close. Nothing when
// none is open.
void database_discard();

// Takes the stored password again from TAVI/TAVI's slot "passWd" of the open database (as
// load: does), after a start-up script may have written that slot.
void reload_stored_password();

// The database name (invariant 5); empty when none is open.
const std::string& database_name();
// The absolute directory of the open database; empty when none is open.
const std::string& database_dir();
// The system-world trace bit (taken from TAVI/TAVI's traced flag when a database opens).
bool system_world_traced();
void set_system_world_traced(bool on);

// The database's data directory: where the system bootstrap script lives (the ERROR directory
// when it holds the script, else the installation's data directory).
std::string system_script_path();

// Tests put a layer between the database and its disk (fault injection). The function gets
// the disk layer of the database being opened and returns the layer to use (not owned by the
// database); null restores the plain disk layer.
using FileLayerWrapper = OdbFileSystem* (*)(OdbFileSystem* disk);
void set_database_file_wrapper(FileLayerWrapper wrapper);

// For measuring what the rollback journal costs (benchmarks only; the program never calls
// it): with false, databases opened afterwards write straight to their files, unprotected.
void set_rollback_journal(bool on);

// Installs the quit procedure's update, the abandon step and the pass upkeep in the driver,
// and the database services of the file primitives. Idempotent.
void install_database_hooks();

}  // namespace quarn
