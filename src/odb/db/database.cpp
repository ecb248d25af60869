#include "odb/db/database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/driver.h"
#include "core/fileprims.h"
#include "core/interp.h"
#include "core/catalogue.h"
#include "odb/prims/console_answer.h"
#include "odb/db/db_lock.h"
#include "odb/cache/object_cache.h"
#include "odb/format/object_file.h"
#include "odb/format/rollback_journal.h"
#include "odb/prims/object_prims.h"
#include "odb/prims/password_gate.h"
#include "odb/db/odb_catalogue.h"
#include "odb/cache/property_access.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

struct Database {
  std::string name;      // invariant 5
  std::string dir;       // absolute directory (also the working directory while open)
  std::string db_file;   // "<base>.qrn", relative to dir
  std::unique_ptr<DiskFileSystem> disk;
  std::unique_ptr<JournaledFileSystem> journal;  // over the disk (or the tests' wrapper of it)
  OdbFileSystem* fs = nullptr;                     // = journal
  DbLock lock;
  bool system_traced = false;
};

Database& db() {
  static Database d;
  return d;
}

FileLayerWrapper file_wrapper = nullptr;
bool journal_on = true;

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string strip_trailing_separators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The working directory, absolute; empty when it cannot be had.
std::string working_directory() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

// Goes back to the directory a failed open started from.
void return_to(const std::string& previous) {
  if (!previous.empty() && ::chdir(previous.c_str()) != 0)
    std::printf("Cannot return to the directory %s\n", previous.c_str());
}

// Gives a database whose last session ended without a completed save (a crash, a kill, a
// failed save) back the state of its last save. False after a message when that fails: the
// database is then not opened, so that nobody works on a mix of two states.
bool roll_back(OdbFileSystem& fs, const std::string& dir) {
  RollbackSummary r;
  Status s = roll_back_journal(fs, &r);
  if (!s.ok()) {
    std::printf("The database %s cannot be rolled back to its last save: %s\n", dir.c_str(),
                s.message().c_str());
    return false;
  }
  if (r.found)
    std::printf("The database %s was not saved completely; rolled back to its last save "
                "(%d files restored, %d removed)\n",
                dir.c_str(), r.files_restored + r.dirs_changed, r.files_removed);
  return true;
}

// Attaches the tree and the cache to the files of `dir` and takes its lock. False after a
// message when the database is in use elsewhere.
bool attach(const std::string& dir) {
  Database& d = db();
  switch (d.lock.acquire(dir)) {
    case DbLock::Result::kLocked: break;
    case DbLock::Result::kBusy:
      std::printf("The database %s is in use by another program\n", dir.c_str());
      return false;
    case DbLock::Result::kError:
      std::printf("The database %s cannot be locked\n", dir.c_str());
      return false;
  }
  d.dir = dir;
  d.disk = std::make_unique<DiskFileSystem>(dir);
  OdbFileSystem* below = d.disk.get();
  if (file_wrapper != nullptr) {
    if (OdbFileSystem* wrapped = file_wrapper(d.disk.get()); wrapped != nullptr) below = wrapped;
  }
  if (!roll_back(*below, dir)) {
    d.disk.reset();
    d.dir.clear();
    d.lock.release();
    return false;
  }
  if (journal_on) {
    d.journal = std::make_unique<JournaledFileSystem>(*below);
    d.fs = d.journal.get();
  } else {
    d.fs = below;
  }
  tree_attach(d.fs);
  cache_attach(d.fs);
  std::snprintf(g.dbdir, sizeof g.dbdir, "%s", dir.c_str());
  return true;
}

// Forgets the database without writing anything (after a failed open, and after a complete
// write-back in save mode 0). With `roll_back_now` the changes since the last save are taken
// back on disk before the lock is given up, instead of at the next open.
void detach(bool roll_back_now = false) {
  Database& d = db();
  g.odb_open = false;
  cache_reset();
  tree_attach(nullptr);
  cache_attach(nullptr);
  d.fs = nullptr;
  d.journal.reset();  // pending changes are dropped: the journal rolls them back at the next open
  if (roll_back_now && d.disk != nullptr) {
    RollbackSummary r;
    if (Status s = roll_back_journal(*d.disk, &r); !s.ok())
      std::printf("The database %s cannot be rolled back to its last save: %s\n", d.dir.c_str(),
                  s.message().c_str());
  }
  d.disk.reset();
  d.lock.release();
  d.name.clear();
  d.dir.clear();
  d.db_file.clear();
  d.system_traced = false;
  g.dbdir[0] = '\0';
  tree_set_world_protection(0);
}

bool path_too_long(const std::string& path) {
  if (path.size() < static_cast<std::size_t>(kMaxDirPath + 1)) return false;
  std::fputs("Directory name is too long\n", stdout);
  return true;
}

// The world flags of `world` (tree request 12, value 300); -1 when it is not registered.
int world_flags(const char* world) {
  TreeRequest r;
  r.code = kCodeWorldFlags;
  r.world1 = world;
  r.result = 300;
  tree_request(r);
  return r.result < 0 ? -1 : static_cast<int>(r.world_flags);
}

// The scrambled password kept in TAVI/TAVI's slot "passWd"; empty when the slot is missing,
// NIL or holds no text.
std::string stored_password_of(sob* system) {
  PropValue pv;
  if (system == nullptr ||
      getprop(nullptr, system, kKindSlot, kPasswordSlot, 0, false, 0, 0, &pv) != kPropFound)
    return {};
  std::string text;
  if (pv.second == nullptr || is_nil(pv.second) || !dbprim::text_of_value(pv.second, &text))
    return {};
  return text;
}

// The state that load: takes from TAVI/TAVI and the current world.
void take_open_state(const char* world) {
  int flags = world_flags(world);
  tree_set_world_protection(static_cast<uint8_t>(flags > 0 ? flags & kWorldExecProtected : 0));
  int status = 0;
  sob* system = refer_to(kSystemObject, kSystemWorld, 0, 0, 0, &status);
  db().system_traced = system != nullptr && (system->flags & kObjTraced) != 0;
  set_stored_password(stored_password_of(system));
}

// --- the database's side of the driver and of the file primitives ------------------------

int update_database() {
  int mode = g.quit_request == 2 ? kSaveModeClose : kSaveModeSave;
  if (database_write_back(mode) == 0) return 0;
  // A closed database was written completely; only the move to its parent failed then.
  if (g.odb_open)
    std::printf("The database %s could not be written back completely\n", db().dir.c_str());
  return 1;
}

void abandon_operation() {
  TreeRequest r;
  r.code = kCodeIterReleaseAll;
  tree_request(r);
}

void end_of_pass() {
  new_pass_names();
  if (g.odb_open) cache_end_of_pass();
}

int find_in_world(const char* object, const char* world) {
  TreeRequest r;
  r.code = kCodeGetFirstBlock;
  r.name1 = object;
  r.world1 = world;
  tree_request(r);
  if (r.result >= 0) return 0;
  if (r.code == kCodeWorldError && r.result != -kErrWorldNotRegistered) return report_request(r);
  return 2;
}

int resolve_object(const char* name) {
  ObjectId id;
  return resolve_object_name(name, &id) == 0 ? 0 : 1;
}

// Also lets go of the kept descriptors: the other program may remove or replace a file, and
// the next use must open what the path names then.
void flush_files() {
  Database& d = db();
  if (g.odb_open && d.journal != nullptr) d.journal->flush();
  if (d.disk != nullptr) (void)d.disk->close_kept_handles();
}

int tree_trace_switch(bool on) {
  TreeRequest r;
  r.code = on ? kCodeTraceOn : kCodeTraceOff;
  tree_request(r);
  return r.result == kResultNoDatabase ? 1 : 0;
}

}  // namespace

std::string database_base_name(const std::string& path) {
  std::string p = strip_trailing_separators(path);
  std::size_t cut = p.find_last_of('/');
  if (cut == std::string::npos) cut = p.find_last_of('\\');
  if (cut == std::string::npos) cut = p.find_last_of(':');
  std::string base = cut == std::string::npos ? p : p.substr(cut + 1);
  std::size_t qrn = base.find(".qrn");
  if (qrn != std::string::npos) base.resize(qrn);
  return base;
}

void reload_stored_password() {
  if (!g.odb_open) return;
  int status = 0;
  sob* system = refer_to(kSystemObject, kSystemWorld, 0, 0, 0, &status);
  set_stored_password(stored_password_of(system));
}

const std::string& database_name() { return db().name; }
const std::string& database_dir() { return db().dir; }
bool system_world_traced() { return db().system_traced; }
void set_system_world_traced(bool on) { db().system_traced = on; }

void set_database_file_wrapper(FileLayerWrapper wrapper) { file_wrapper = wrapper; }
void set_rollback_journal(bool on) { journal_on = on; }

std::string system_script_path() {
  const char* name = "/tavi-system.qrs";
  if (const char* dir = std::getenv("ERROR"); dir != nullptr && dir[0] != '\0') {
    std::string p = std::string(dir) + name;
    if (is_regular_file(p)) return p;
  }
  std::string install = catalogue_install_path();
  std::size_t slash = install.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".") : install.substr(0, slash);
  return dir + name;
}

namespace {

// Enters the database directory `dir` (absolute), creating it when it cannot be entered.
// False after message 149 or 148.
bool enter_new_database_dir(const std::string& dir, const std::string& path) {
  if (::chdir(dir.c_str()) == 0) return true;
  if (!make_directories(dir)) {
    err_print(149, {path.c_str()});
    return false;
  }
  if (::chdir(dir.c_str()) != 0) {
    err_print(148, {path.c_str()});
    return false;
  }
  return true;
}

// The steps of init: after its directory has been entered. 0 done; 1 refused (message
// printed, nothing attached).
int create_database(const std::string& path, const std::string& dir, const std::string& db_file) {
  if (is_regular_file(db_file)) {
    // Creating a database over an existing one would orphan all its worlds.
    std::printf("The directory %s holds a database already. Overwrite it? y/n: ", path.c_str());
    if (!console_answer_yes()) {
      std::printf("\nThe database %s is left as it is\n", path.c_str());
      return 1;
    }
  }
  if (!odb_catalogue_add(dir)) {
    std::printf("ODB.qrn registry is not correctly installed.\n");
    return 1;
  }
  if (!attach(dir)) return 1;
  Database& d = db();
  d.name = path;
  d.db_file = db_file;
  if (!d.fs->make_dir(kSystemWorld).ok()) {
    std::printf("INIT: Cannot make DIRECTORY TAVI\n");
    detach();
    return 1;
  }
  int32_t eof = 0;
  Status st = init_object_file(*d.fs, object_file_path(kSystemWorld), true, &eof);
  if (!st.ok()) {
    err_print(st.is_not_found() ? 254 : 256);
    detach();
    return 1;
  }
  tree_set_current_world(kSystemWorld);
  g.odb_open = true;
  TreeRequest r;
  r.code = kCodeInit;
  r.name1 = d.dir.c_str();
  r.result = 0;  // TAVI/TAVI's stored form begins in block 0
  tree_request(r);
  if (r.result < 0) {
    report_request(r);
    detach();
    return 1;
  }
  TreeRequest e;
  e.code = kCodePutEof;
  e.world1 = kSystemWorld;
  e.result = eof;
  tree_request(e);
  sob* system = cache_new_object(kSystemObject, kSystemWorld);
  if (e.result < 0 || system == nullptr) {
    err_print(256);
    detach();
    return 1;
  }
  // Its stored form goes into the chain that the object file reserved for it.
  system->first_block = 0;
  system->last_block = 0;
  system->flags = (system->flags & ~kObjSaveStateMask) | kSaveChanged;
  tree_set_world_protection(0);
  set_stored_password("");  // a new database has no password
  return 0;
}

// The steps of load: after its directory has been entered. 0 done; 1 refused (reported,
// nothing attached).
int open_database(const std::string& dir, const std::string& base, const std::string& db_file,
                  const char* world) {
  if (!attach(dir)) return 1;
  Database& d = db();
  d.name = base;
  d.db_file = db_file;
  tree_set_current_world(world);
  g.odb_open = true;
  TreeRequest r;
  r.code = kCodeOpen;
  r.name1 = d.db_file.c_str();
  r.world1 = world;
  tree_request(r);
  if (r.result < 0) {
    report_request(r);
    detach();
    return 1;
  }
  take_open_state(world);
  g.odb_changed = false;
  return 0;
}

}  // namespace

int database_init(const std::string& path) {
  if (path_too_long(path)) return 1;
  std::string base = database_base_name(path);
  if (base.empty()) {
    err_print(148, {path.c_str()});
    return 1;
  }
  std::string previous = working_directory();
  std::string dir = absolute_path(strip_trailing_separators(path));
  if (!enter_new_database_dir(dir, path)) return 1;
  if (create_database(path, dir, base + ".qrn") != 0) {
    return_to(previous);
    return 1;
  }
  return 0;
}

int database_load(const std::string& path, const char* world, const std::string& from) {
  if (path_too_long(path)) return 1;
  if (!world_name_usable(world, true)) return 1;
  // The open database is closed first; its write-back leaves its directory for the parent, so
  // a relative path is taken from there.
  if (g.odb_open && database_write_back(kSaveModeClose) != 0) {
    if (g.odb_open) err_print(265);  // else it is closed and only its parent was out of reach
    return 1;
  }
  std::string p = strip_trailing_separators(path);
  std::string base = database_base_name(p);
  std::size_t sep = p.find_last_of("/\\");
  std::string last = sep == std::string::npos ? p : p.substr(sep + 1);
  std::string dir = from.empty() ? absolute_path(p) : absolute_path(p, from);
  std::string db_file = base + ".qrn";
  if (last.find(".qrn") != std::string::npos && is_regular_file(dir)) {
    db_file = last;
    // The directory of the file: up to its last slash, or the root itself.
    std::size_t cut = dir.find_last_of('/');
    if (cut != std::string::npos) dir.resize(cut == 0 ? 1 : cut);
  }
  std::string previous = working_directory();
  if (base.empty() || ::chdir(dir.c_str()) != 0) {
    err_print(268, {base.c_str()});
    return 1;
  }
  if (open_database(dir, base, db_file, world) != 0) {
    return_to(previous);
    return 1;
  }
  return 0;
}

void database_abandon() {
  if (!g.odb_open) return;
  detach();
  // Where a close would leave the process, so that relative paths mean the same after both.
  if (::chdir("..") != 0) err_print(195);
}

void database_discard() {
  if (!g.odb_open) return;
  detach(/*roll_back_now=*/true);
  if (::chdir("..") != 0) err_print(195);
}

int database_write_back(int save_mode) {
  trace_routine(222);
  if (!g.odb_open) return 0;
  Database& d = db();
  if (save_mode == kSaveModeSave) {
    if (cache_write_all() != 0) return 1;
  } else if (cache_swap_out_all() != 0) {
    return 1;
  }
  TreeRequest r;
  r.code = save_mode == kSaveModeSave ? kCodeStoreReopen : kCodeStore;
  r.name1 = d.db_file.c_str();
  tree_request(r);
  if (r.result < 0) {
    report_request(r);
    return 1;
  }
  if (Status s = d.journal != nullptr ? d.journal->commit() : Status::Ok(); !s.ok()) {
    std::printf("The database %s is not safely on disk: %s\n", d.dir.c_str(), s.message().c_str());
    return 1;
  }
  if (save_mode == kSaveModeSave) {
    g.odb_changed = true;  // the quit procedure then reports the update it makes
    return 0;
  }
  // Everything is on disk: the database is closed even when its directory cannot be left.
  detach();
  if (::chdir("..") != 0) {
    err_print(195);
    return 1;
  }
  return 0;
}

void install_database_hooks() {
  DriverHooks h;
  h.update_database = update_database;
  h.abandon_operation = abandon_operation;
  h.end_of_pass = end_of_pass;
  set_driver_hooks(h);
  FilePrimDatabase f;
  f.find_in_world = find_in_world;
  f.resolve_object = resolve_object;
  f.tree_trace = tree_trace_switch;
  f.flush_files = flush_files;
  set_file_prim_database(f);
}

}  // namespace quarn
