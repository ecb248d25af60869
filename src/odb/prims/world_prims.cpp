// The world and database primitives. Each handler follows the primitive convention (prims.h)
// and answers NIL for every refusal (object_prims.h invariant 1).
#include "odb/prims/world_prims.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debugger.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/catalogue.h"
#include "odb/db/database.h"
#include "odb/cache/object_cache.h"
#include "odb/format/object_file.h"
#include "odb/prims/object_prims.h"
#include "odb/prims/console_answer.h"
#include "odb/prims/password_gate.h"
#include "odb/cache/property_access.h"
#include "odb/tree/tree_request.h"
#include "odb/undo/undo_journal.h"

namespace quarn {
namespace {

using dbprim::Parts;

enum : int {
  kPrimInit = 0, kPrimLoad = 1, kPrimSave = 2, kPrimClose = 3, kPrimMkw = 4, kPrimChw = 5,
  kPrimDelw = 6, kPrimGaw = 7, kPrimGw = 8, kPrimTraceOn = 59, kPrimTraceOff = 60,
  kPrimErrorOn = 61, kPrimErrorOff = 62, kPrimGow = 74, kPrimGetdir = 129, kPrimGettrace = 144,
  kPrimTracedWorlds = 145, kPrimTracedObjects = 146, kPrimTopobj = 167,
};

// Variants of the listing group.
enum : int { kListGaw = 1, kListGw = 2, kListGow = 3, kListTracedWorlds = 4,
             kListTracedObjects = 5, kListTopobj = 6 };
// Variants of the trace group.
enum : int { kTraceOffV = 1, kTraceOnV = 2, kErrorOffV = 3, kErrorOnV = 4, kGettraceV = 5 };

// The third value replaces the second as soon as trace_on: is given a depth without a level.
inline constexpr int kDefaultTraceDepth = 5;
inline constexpr int kDefaultTraceLevel = 4;
inline constexpr int kSecondLevelAlone = 5;

// Callers answer NIL when this returns true. init:, load:, save: and close: act on the database as
// a whole, so they are refused while an undoable step is open; msgno selects the message of the
// calling primitive.
bool inside_undo_step(int msgno) {
  if (g.undo_level <= 0) return false;
  err_print(msgno);
  return true;
}

int give_text(Val** result, const std::string& text, Val* targets, Ctx& cx) {
  return dbprim::give(result, dbprim::name_cell(text, cx.sp), targets, cx);
}

// The world name of a receiver; false (message 62) when it is not a usable name.
bool world_of(const Val* v, std::string* world) {
  if (v == nullptr || !dbprim::text_of_value(v, world) || v->Typ == T_STRING) {
    err_print(62);
    return false;
  }
  return true;
}

// --- init: -----------------------------------------------------------------------------------

int prim_init(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // Refusals come first and change nothing: an open undo step, more than one argument, a database
  // already open, a receiver without text. Then database_init makes the database, the system
  // script and the optional start-up script run in it, and the result is written back. The answer
  // is the directory as a name.
  trace_primitive(258);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (inside_undo_step(250)) return give_nil(result, cx);
  if (chain_length(p.args) > 1) {
    err_print(251);
    return give_nil(result, cx);
  }
  if (g.odb_open) {
    err_print(252);
    return give_nil(result, cx);
  }
  std::string dir;
  if (!dbprim::text_of_value(p.receiver, &dir) || dir.empty()) {
    err_print(148, {""});
    return give_nil(result, cx);
  }
  std::string file;
  if (p.args != nullptr && !dbprim::text_of_value(p.args, &file)) {
    err_print(257, {""});
    return give_nil(result, cx);
  }
  if (database_init(dir) != 0) return give_nil(result, cx);
  // Made before the scripts run, so that exhausted memory fails while the password gate is still
  // untouched. The cell is older than the marks run_source_file sets in this pool, so its
  // rewinding leaves the answer alone.
  Val* answer = dbprim::name_cell(dir, cx.sp);
  if (answer == nullptr) return PRIM_FAIL;
  // The scripts build the new database: until they end, its creator holds its rights, as
  // the first password given for a database without one would give them (permit: works, so
  // that a dump rebuilds the rights it records). The gate closes again afterwards, and the
  // password a script has put into TAVI/TAVI's slot passWd guards the database from then on.
  set_password_gate(true);
  // The system classes first, so that the user's start-up script finds them.
  std::string system = system_script_path();
  // Only 1, a file that cannot be opened, is reported. A script that stops at a failing expression
  // returns 2, and init: goes on with what was built by then.
  if (run_source_file(system, cx) == 1)
    std::printf("The system script %s cannot be read: the system classes are missing\n",
                system.c_str());
  // A start-up script that cannot be opened turns the answer into NIL, but the new database is not
  // taken back and is still written below.
  if (!file.empty() && run_source_file(file, cx) == 1) {
    err_print(257, {file.c_str()});
    answer = new_nil(cx.sp);
  }
  set_password_gate(false);
  reload_stored_password();
  // A fresh database is on disk at once, so that it can be loaded even if this session ends
  // without the quit procedure.
  if (g.odb_open) database_write_back(kSaveModeSave);
  return give_value(result, answer);
}

// --- load: and getdir: -------------------------------------------------------------------------

int do_load(Val** result, const Parts& p, Ctx& cx) {
  if (inside_undo_step(264)) return give_nil(result, cx);
  std::string dir;
  if (p.receiver == nullptr || is_nil(p.receiver) || is_objref_type(p.receiver->Typ) ||
      !dbprim::text_of_value(p.receiver, &dir) || dir.empty()) {
    err_print(266);
    return give_nil(result, cx);
  }
  if (p.args == nullptr || is_nil(p.args)) return give_nil(result, cx);
  std::string world;
  if (!dbprim::text_of_value(p.args, &world) || p.args->Typ == T_STRING) {
    err_print(267);
    return give_nil(result, cx);
  }
  if (database_load(dir, world.c_str()) != 0) return give_nil(result, cx);
  return give_value(result, p.receiver);
}

// load: and getdir: leave the argument-trace flag as they find it.
int prim_load_getdir(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // Variant 1 is load:, 2 is getdir:. getdir: answers the name of the open database; with none
  // open it needs an argument and then loads just as load: does, so it can change the state and
  // not merely ask for it.
  trace_primitive(269);
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (variant == 1) return do_load(result, p, cx);
  if (g.odb_open) return give_text(result, database_name(), p.args, cx);
  if (p.args == nullptr) return give_nil(result, cx);
  return do_load(result, p, cx);
}

// --- save: and close: ------------------------------------------------------------------------

int prim_save(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // With no database open there is nothing to write, and the receiver is answered as after a
  // successful save. NIL means an open undo step or an incomplete write.
  trace_primitive(285);
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (inside_undo_step(284)) return give_nil(result, cx);
  if (g.odb_open && database_write_back(kSaveModeSave) != 0) {
    std::printf("save: the database %s was not written completely; its changes are kept\n",
                database_name().c_str());
    return give_nil(result, cx);
  }
  return give_value(result, p.receiver);
}

// Nothing is closed here: the handler leaves its request in g.quit_request and answers the
// receiver, so the database is still open when it returns.
int prim_close(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(246);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (inside_undo_step(245)) return give_nil(result, cx);
  g.quit_request = 2;
  return give_value(result, p.receiver);
}

// --- mkw:, chw:, delw: -----------------------------------------------------------------------

int32_t world_flags_of(const std::string& world, bool report) {
  // The request carries 300, the value switch_world also sends for gettrace:, and the reply
  // overwrites it. A negative reply is a refusal and comes back as -1; report decides whether its
  // message is printed.
  TreeRequest r;
  r.code = kCodeWorldFlags;
  r.world1 = world.c_str();
  r.result = 300;
  tree_request(r);
  if (r.result < 0) {
    if (report) report_request(r);
    return -1;
  }
  return static_cast<int32_t>(r.world_flags);
}

// Name and protection belong together: with the first call alone, the new world would be used
// under the flags of the one before. Flags of -1, a failed world_flags_of, count as 0, and only
// the low 8 bits are passed on.
void make_current(const std::string& world, int32_t flags) {
  tree_set_current_world(world.c_str());
  tree_set_world_protection(static_cast<uint8_t>(flags < 0 ? 0 : flags));
}

// Takes a world out of the tree again after its object file could not be made.
void withdraw_world(const std::string& world) {
  TreeRequest r;
  r.code = kCodeDeleteWorld;
  r.world1 = world.c_str();
  tree_request(r);
}

// The steps build on each other: tree entry, object file, end-of-file block number in the tree,
// journal record, change of world. A refusal by the tree leaves nothing to undo, each later
// failure takes the world out of the tree again, and the current world changes only when all of
// them succeeded.
int prim_mkw(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(270);
  dbprim::set_argtrace();
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  std::string world;
  if (!world_of(p.receiver, &world) || !world_name_usable(world.c_str(), true))
    return give_nil(result, cx);
  TreeRequest r;
  r.code = kCodeCreateWorld;
  r.world1 = world.c_str();
  tree_request(r);
  if (r.result < 0) {
    if (report_request(r) != 0) return PRIM_FAIL;
    return give_nil(result, cx);
  }
  OdbFileSystem* fs = cache_file_system();
  int32_t eof = 0;
  Status st = fs != nullptr ? init_object_file(*fs, object_file_path(world.c_str()), false, &eof)
                            : Status::IoError("no file layer");
  TreeRequest e;
  e.code = kCodePutEof;
  e.world1 = world.c_str();
  // The field is both question and reply: it carries the block number out and comes back negative
  // on a refusal. When the file could not be made, the request is not sent and st alone decides.
  e.result = eof;
  if (st.ok()) tree_request(e);
  if (!st.ok() || e.result < 0) {
    msg_print(271, {world.c_str()});
    withdraw_world(world);
    return give_nil(result, cx);
  }
  if (journal_world(kJournalMakeWorld, world.c_str()) != 0) {
    withdraw_world(world);
    if (fs != nullptr) {
      fs->remove_file(object_file_path(world.c_str()));
      fs->remove_dir(world);
    }
    return PRIM_FAIL;
  }
  make_current(world, 0);
  return give_text(result, world, p.args, cx);
}

// What can refuse comes before the switch: the flags request shows that the tree knows the world,
// and its object file must open. A refusal therefore leaves the current world as it was.
int prim_chw(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(244);
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  std::string world;
  if (!world_of(p.receiver, &world)) return give_nil(result, cx);
  int32_t flags = world_flags_of(world, true);
  if (flags < 0) return give_nil(result, cx);
  if (cache_open_object_file(world.c_str()) < 0) {
    msg_print(243);
    return give_nil(result, cx);
  }
  // Records the world being left, so it must come before make_current; afterwards
  // tree_current_world would already name the new one.
  if (journal_world(kJournalChangeWorld, tree_current_world()) != 0) return PRIM_FAIL;
  make_current(world, flags);
  return give_text(result, world, p.args, cx);
}

int prim_delw(int, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  trace_primitive(248);
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  std::string world;
  if (!world_of(p.receiver, &world)) return give_nil(result, cx);
  if (world == tree_current_world()) {
    // The session moves to the system world first, so that it does not stay in a world that is
    // about to disappear. As in chw:, the record names the world being left.
    if (journal_world(kJournalChangeWorld, world.c_str()) != 0) return PRIM_FAIL;
    make_current(kSystemWorld, world_flags_of(kSystemWorld, false));
  }
  if (journal_world(kJournalDeleteWorld, world.c_str()) != 0) return PRIM_FAIL;
  TreeRequest r;
  r.code = kCodeDeleteWorld;
  r.world1 = world.c_str();
  tree_request(r);
  // The tree changes r.code to kCodeWorldError for this refusal, the only one that a yes on the
  // console can override. After a no, r keeps the first refusal and is reported below.
  if (r.code == kCodeWorldError && r.result == -kErrWorldUnreadable) {
    std::string prompt = "Force to delete the world " + world + "? y/n: ";
    if (console_confirm(prompt.c_str())) {
      TreeRequest forced;
      forced.code = kCodeDeleteWorld;
      forced.world1 = world.c_str();
      forced.result = 1;
      tree_request(forced);
      r = forced;
    }
  }
  if (r.result < 0) {
    // The deletion was journaled before it was tried, so its record has to go again. Outside an
    // undoable step the count is 0.
    unjournal_records(g.undo_level > 0 ? 1 : 0);  // the deletion; the change of world stands
    if (report_request(r) != 0) return PRIM_FAIL;
    return give_nil(result, cx);
  }
  if (OdbFileSystem* fs = cache_file_system(); fs != nullptr) {
    fs->remove_file(object_file_path(world.c_str()));
    if (!fs->remove_dir(world).ok()) std::printf("Dir %s cannot be removed\n", world.c_str());
  }
  return give_text(result, world, p.args, cx);
}

// --- listings --------------------------------------------------------------------------------

bool traced_object(const std::string& id) {
  ObjectId o;
  if (parse_object_id(id.c_str(), &o) != 0) return false;
  int status = 0;
  // An alias is followed to its target, so the object returned may not be the one asked for. If
  // name or world differ, the alias itself is looked up, since its own traced flag is wanted.
  sob* s = refer_to(o.name, o.world, 0, 0, 0, &status);
  if (s != nullptr && (std::strcmp(s->name, o.name) != 0 || std::strcmp(s->world, o.world) != 0))
    s = cache_lookup(o.name, o.world);
  return s != nullptr && (s->flags & kObjTraced) != 0;
}

// The listing group leaves the argument-trace flag as it finds it.
int prim_list(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // One request to the tree serves every listing but gaw:, which reads the current world directly.
  // gw: and tracedworlds: ignore the receiver, while the others take it as the world to list. The
  // reply is turned into texts, filtered for tracedobjects:, sorted and given.
  trace_primitive(249);
  Parts p;
  int rc = 0;
  if (!dbprim::evaluate(&p, receiver, selector, result, cx, &rc)) return rc;
  if (!dbprim::need_database()) return give_nil(result, cx);
  if (variant == kListGaw) return give_text(result, tree_current_world(), p.args, cx);
  TreeRequest r;
  r.list_pool = cx.sp;
  std::string world;
  if (variant == kListGw || variant == kListTracedWorlds) {
    r.code = kCodeListWorlds;
    r.result = variant == kListTracedWorlds ? 1 : 0;
  } else {
    if (!world_of(p.receiver, &world)) return dbprim::give_nil_to(result, p.args, cx);
    r.code = variant == kListTopobj ? kCodeListTopObjects : kCodeListObjects;
    r.world1 = world.c_str();
  }
  tree_request(r);
  if (r.result < 0) {
    if (report_request(r) != 0) return PRIM_FAIL;
    return dbprim::give_nil_to(result, p.args, cx);
  }
  std::vector<std::string> names = dbprim::texts_of(r.list);
  if (variant == kListTracedObjects) {
    std::vector<std::string> traced;
    for (const std::string& n : names)
      if (traced_object(n)) traced.push_back(n);
    names.swap(traced);
  }
  return dbprim::give(result, dbprim::sorted_list(std::move(names), cx.sp), p.args, cx);
}

// --- trace and error switches ----------------------------------------------------------------

Val* t_or_zero(bool t, spkette* sp) { return t ? new_text(T_NAME, "T", sp) : new_int(0, sp); }

bool global_trace_on() {
  return (g.trace_options & (kTraceMessages | kTraceDetail)) == (kTraceMessages | kTraceDetail);
}

// The two optional levels of (TAVI trace_on: depth level); false when one is not a
// non-negative integer.
bool trace_levels(const Val* args, int* depth, int* level) {
  *depth = kDefaultTraceDepth;
  *level = kDefaultTraceLevel;
  // Reading stops at the first string, so "b" may follow none, one or two levels: "b" gives depth
  // 5 and level 4, 7 "b" gives 7 and 5, and 7 2 "b" gives 7 and 2.
  const Val* a = args;
  if (a == nullptr || a->Typ == T_STRING) return true;
  if (a->Typ != T_INT || int_of(a) < 0) return false;
  *depth = int_of(a);
  *level = kSecondLevelAlone;
  a = a->next;
  if (a == nullptr || is_one(a) || a->Typ == T_STRING) return true;
  if (a->Typ != T_INT || int_of(a) < 0) return false;
  *level = int_of(a);
  return true;
}

// The break argument: the string "b" after the levels (the Settings dialog's bridge adds it
// while the Break box is ticked) arms the break points of the show windows.
bool break_argument(const Val* args) {
  for (const Val* a = args; a != nullptr && !is_one(a); a = a->next)
    if (a->Typ == T_STRING) return a->tep != nullptr && std::strcmp(text_of(a), "b") == 0;
  return false;
}

Val* switch_global(int variant, const Val* args, spkette* sp) {
  switch (variant) {
    case kTraceOnV: {
      int depth = 0, level = 0;
      // The levels are read into locals first, so a bad one answers NIL and leaves the running
      // trace settings untouched.
      if (!trace_levels(args, &depth, &level)) return new_nil(sp);
      g.trace_options |= kTraceMessages | kTraceDetail;
      g.trace_on = true;
      g.max_trace_depth = depth;
      g.trace_level = level;
      if (break_argument(args)) arm_break_points();
      return t_or_zero(true, sp);
    }
    case kTraceOffV:
      g.trace_options &= ~(kTraceMessages | kTraceDetail);
      g.trace_on = false;
      g.max_trace_depth = 0;
      g.trace_level = 0;
      // Standard output is not the trace's to close. The pointer is cleared in either case,
      // because a closed stream must not be written to again.
      if (g.trace_stream != nullptr && g.trace_stream != stdout) std::fclose(g.trace_stream);
      g.trace_stream = nullptr;
      return t_or_zero(false, sp);
    case kErrorOnV:
      g.error_report = true;
      return t_or_zero(true, sp);
    case kErrorOffV:
      std::fflush(stdout);
      g.error_report = false;
      return t_or_zero(false, sp);
    default:
      return t_or_zero(global_trace_on(), sp);
  }
}

Val* switch_world(int variant, const std::string& world, spkette* sp, bool* give_up) {
  if (!world_name_usable(world.c_str(), false)) {
    std::printf("No World trace. It is too long!\n");
    return new_nil(sp);
  }
  TreeRequest r;
  r.code = kCodeWorldFlags;
  r.world1 = world.c_str();
  bool on = variant == kTraceOnV || variant == kErrorOnV;
  r.result = variant == kGettraceV ? 300 : on ? 302 : 301;
  tree_request(r);
  if (r.result < 0) {
    *give_up = report_request(r) != 0;
    return new_nil(sp);
  }
  if (variant == kGettraceV) return t_or_zero((r.world_flags & kWorldTraced) != 0, sp);
  // Only error_off: answers 0 here. trace_off: answers T for a world, while for the session and
  // for an object it answers 0.
  return t_or_zero(variant != kErrorOffV, sp);
}

// Works on the object's own flag in the cache. error_on: and error_off: have no setting per
// object: they answer T when the object is found and change nothing.
Val* switch_object(int variant, const ObjectId& id, spkette* sp) {
  int status = 0;
  sob* s = refer_to(id.name, id.world, 0, 0, 0, &status);
  // An alias carries its own traced flag: refer_to has followed it to its target.
  if (s != nullptr && (std::strcmp(s->name, id.name) != 0 || std::strcmp(s->world, id.world) != 0))
    s = cache_lookup(id.name, id.world);
  if (s == nullptr) return new_nil(sp);
  // The system object stands for its world as well: switching it also calls
  // set_system_world_traced, and gettrace: reads that value in place of the object's flag.
  bool system = std::strcmp(id.name, kSystemObject) == 0 && std::strcmp(id.world, kSystemWorld) == 0;
  bool traced = (s->flags & kObjTraced) != 0;
  switch (variant) {
    case kTraceOnV:
    case kTraceOffV: {
      bool on = variant == kTraceOnV;
      s->flags = on ? s->flags | kObjTraced : s->flags & ~kObjTraced;
      cache_mark_changed(s);
      if (system) set_system_world_traced(on);
      return t_or_zero(on, sp);
    }
    case kGettraceV:
      return t_or_zero(system ? system_world_traced() : traced, sp);
    default:
      return t_or_zero(true, sp);
  }
}

// trace_on: trace_off: error_on: error_off: gettrace:. They clear the argument-trace flag for
// their own evaluation and restore it afterwards.
int prim_trace(int variant, Val** result, Val* receiver, Val* selector, Ctx& cx) {
  // The receiver's text selects what is switched: the system world's name alone means the whole
  // session, another name without a slash a world, and one with a slash an object. Only the first
  // works with no database open.
  trace_primitive(399);
  int16_t saved = g.argtrace;
  g.argtrace = 0;
  Parts p;
  int rc = 0;
  bool evaluated = dbprim::evaluate(&p, receiver, selector, result, cx, &rc);
  // Restored before the outcome is looked at, so a failing evaluation does not leave the flag
  // cleared.
  g.argtrace = saved;
  if (!evaluated) return rc;
  std::string text;
  if (p.receiver == nullptr || !is_name_like(p.receiver) || !dbprim::text_of_value(p.receiver, &text))
    return give_nil(result, cx);
  Val* value = nullptr;
  bool give_up = false;
  if (text == kSystemWorld) {
    value = switch_global(variant, p.args, cx.sp);
  } else if (text.find('/') == std::string::npos) {
    if (!dbprim::need_database()) return give_nil(result, cx);
    value = switch_world(variant, text, cx.sp, &give_up);
  } else {
    ObjectId id;
    if (!dbprim::need_database()) return give_nil(result, cx);
    if (parse_object_id(text.c_str(), &id) != 0) {
      if (parse_object_id(text.c_str(), &id) == 2) std::printf("No World trace. It is too long!\n");
      return give_nil(result, cx);
    }
    if (id.any_world && !dbprim::object_of(p.receiver, &id, -1)) return give_nil(result, cx);
    value = switch_object(variant, id, cx.sp);
  }
  if (give_up) return PRIM_FAIL;
  return give_value(result, value);
}

}  // namespace

int run_source_file(const std::string& path, Ctx& cx) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 1;
  // The caller may itself be running from text the reader has only partly consumed, such as the
  // line with init:, so the reader's state is put aside. The ways out of the loop are all breaks,
  // so the restore and the fclose below are reached after a failure too.
  ReaderState saved = save_reader();
  set_file_source(f);
  read_char();
  int rc = 0;
  for (;;) {
    // The rewind at the end of each turn releases the cells of that expression, so a long script
    // does not pile them up. Nothing made in this pool during one turn may be kept for the next.
    Block* mark = pool_mark(cx.sp);
    if (mark == nullptr) {
      rc = 2;
      break;
    }
    // Code 0 lets a value be read and -1 ends the file. With another code v stays null: at the end
    // of input that is still a normal end, elsewhere it is a read error with message 27.
    int t = next_token();
    if (t == -1) break;
    Val* v = t == 0 ? read_value(cx.sp, false, false) : nullptr;
    if (v == nullptr) {
      if (t != 0 && current_char() == kEndOfInput) break;
      err_print(27);
      rc = 2;
      break;
    }
    // A null result is a failed computation and stops the file. A refusal answers a NIL cell,
    // which is not null, so the script goes on after it.
    if (!is_one(v) && v->Typ != T_COMMENT && quarn::evaluate(v, cx) == nullptr) {
      rc = 2;
      break;
    }
    rewind_to_mark(mark, cx.sp);
  }
  restore_reader(saved);
  std::fclose(f);
  return rc;
}

// The third argument, where given, is the variant the handler receives, so it has to match the
// handler's own tests: 1 and 2 for load: and getdir:, the listing values for prim_list, the trace
// values for prim_trace.
void register_database_prims() {
  register_prim(kPrimInit, prim_init);
  register_prim(kPrimLoad, prim_load_getdir, 1);
  register_prim(kPrimGetdir, prim_load_getdir, 2);
  register_prim(kPrimSave, prim_save);
  register_prim(kPrimClose, prim_close);
  register_prim(kPrimMkw, prim_mkw);
  register_prim(kPrimChw, prim_chw);
  register_prim(kPrimDelw, prim_delw);
  register_prim(kPrimGaw, prim_list, kListGaw);
  register_prim(kPrimGw, prim_list, kListGw);
  register_prim(kPrimGow, prim_list, kListGow);
  register_prim(kPrimTracedWorlds, prim_list, kListTracedWorlds);
  register_prim(kPrimTracedObjects, prim_list, kListTracedObjects);
  register_prim(kPrimTopobj, prim_list, kListTopobj);
  register_prim(kPrimTraceOn, prim_trace, kTraceOnV);
  register_prim(kPrimTraceOff, prim_trace, kTraceOffV);
  register_prim(kPrimErrorOn, prim_trace, kErrorOnV);
  register_prim(kPrimErrorOff, prim_trace, kErrorOffV);
  register_prim(kPrimGettrace, prim_trace, kGettraceV);
  register_object_prims();
  install_database_hooks();
}

}  // namespace quarn
