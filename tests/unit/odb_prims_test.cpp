// The world, database, object, arc and query primitives against a database on disk in a
// temporary directory: creating and reopening databases, the lock between programs, the
// console answer without a terminal, the catalogue, and write failures injected into save:.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "odb/prims/console_answer.h"
#include "odb/cache/object_cache.h"
#include "odb/cache/stored_form.h"
#include "odb/db/database.h"
#include "odb/db/db_lock.h"
#include "odb/db/odb_catalogue.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"
#include "odb/prims/object_prims.h"
#include "odb/prims/password_gate.h"
#include "odb/tree/tree_request.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class OdbPrims : public testing_support::DatabaseTest {
 protected:
  void TearDown() override {
    set_database_file_wrapper(nullptr);
    set_console_answer_source(nullptr);
    DatabaseTest::TearDown();
  }

  // A fresh database "db" in the test's directory with the world W current.
  void make_database() {
    ASSERT_EQ(run("(db init:)"), "db");
    ASSERT_EQ(run("(W mkw:)"), "W");
  }
};

TEST_F(OdbPrims, InitCreatesTheSystemClasses) {
  std::string out;
  EXPECT_EQ(run_capturing("(db init:)", &out), "db");
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("(TAVI topobj:)"), "(TAVI/TAVI)");
  EXPECT_EQ(run("(Integer/TAVI obidx: sup)"), "(Atom/TAVI)");
  EXPECT_EQ(run("(TAVI/TAVI obidx: son)"),
            "(Atom/TAVI Chain/TAVI ListObj/TAVI MetMenu/TAVI ObjMenu/TAVI SltMenu/TAVI)");
}


// darc: and delw: ask before they treat an unreadable object or world as defect; only "y"
// goes on, and the tree then drops the entries that lead to it.
TEST_F(OdbPrims, ForcedDeletionsOfDefectArcsAndWorldsAskFirst) {
  make_database();
  ASSERT_EQ(run("(Vx mkw:) (TAVI/TAVI new: `(X/Vx B/Vx)) (W chw:) (TAVI/TAVI new: A)"), "(A/W)");
  ASSERT_EQ(run("(A/W narc: X/Vx) (B/Vx narc: A/W) (x save:)"), "x");
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  fs::remove(dir_ / "db" / "Vx" / "Vx");  // the world Vx cannot be read any more
  ASSERT_EQ(run("(db load: W)"), "db");
  static char answer = 'n';
  set_console_answer_source([] { return static_cast<int>(answer); });
  struct Case {
    char answer;
    const char* expr;
    const char* result;
    const char* prompt;  // printed before the answer
    const char* after;   // printed after it ("" when nothing is expected)
  } cases[] = {
      {'n', "(A/W darc: X/Vx)", "NIL", "Force to delete the object X/Vx? y/n: \n", ""},
      {'y', "(A/W darc: X/Vx)", "A/W", "Force to delete the object X/Vx? y/n: ",
       "Defect father X is removed"},
      {'y', "(B/Vx darc: A/W)", "B/Vx", "Force to delete the object B/Vx? y/n: ",
       "Defect son B is removed"},
      {'n', "(A/W darc: Nobody/TAVI)", "NIL", "Force to delete the inheritance A/W->Nobody/TAVI?   y/n: \n", ""},
      {'y', "(A/W darc: Nobody/TAVI)", "NIL", "Force to delete the inheritance A/W->Nobody/TAVI?   y/n: ", ""},
      {'n', "(Vx delw:)", "FAIL", "Force to delete the world Vx? y/n: \n", ""},
      {'y', "(Vx delw:)", "Vx", "Force to delete the world Vx? y/n: ", ""},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    std::string out;
    EXPECT_EQ(run_capturing(c.expr, &out), c.result) << c.answer << " " << c.expr;
    std::size_t at = out.find(c.prompt);
    EXPECT_NE(at, std::string::npos) << c.answer << " " << c.expr << ": " << out;
    if (at != std::string::npos) {
      EXPECT_NE(out.find(c.after, at), std::string::npos) << out;
    }
  }
  EXPECT_EQ(run("(A/W obidx: son)"), "NIL");
  EXPECT_EQ(run("(A/W obidx: sup)"), "(TAVI/TAVI)");
  EXPECT_EQ(run("(x gw:)"), "(TAVI W)");
  EXPECT_FALSE(fs::exists(dir_ / "db" / "Vx"));
  // A refusal of a readable pair is no question.
  std::string out;
  EXPECT_EQ(run_capturing("(TAVI/TAVI darc: A/W)", &out), "NIL");
  EXPECT_EQ(out.find("Force"), std::string::npos) << out;
}

TEST(DatabaseBaseName, LastComponentCutAtQrn) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {
      {"db", "db"},           {"a/b/db", "db"},         {"a/b/db/", "db"},
      {"C:\\odb\\x\\", "x"},  {"C:\\odb\\x", "x"},      {"c:db", "db"},
      {"dir/my.qrn", "my"},   {"dir/my.qrnold", "my"},  {"/abs/path.qrn/", "path"},
  };
  for (const Case& c : cases) EXPECT_EQ(database_base_name(c.path), c.base) << c.path;
}

TEST_F(OdbPrims, InitLeavesALoadableDatabaseAndListsItOnce) {
  make_database();
  EXPECT_TRUE(fs::exists(dir_ / "db" / "db.qrn"));
  EXPECT_TRUE(fs::exists(dir_ / "db" / "TAVI" / "TAVI_O"));
  EXPECT_TRUE(fs::exists(dir_ / "db" / "W" / "W_O"));
  EXPECT_EQ(run("(x close:)"), "x");
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  EXPECT_FALSE(g.odb_open);
  // A second init: over the same directory is a question; without a yes nothing changes.
  set_console_answer_source([] { return static_cast<int>('n'); });
  std::string out;
  EXPECT_EQ(run_capturing("(db init:)", &out), "NIL");
  EXPECT_NE(out.find("holds a database already"), std::string::npos) << out;
  EXPECT_EQ(run("(db load: W)"), "db");
  EXPECT_EQ(run("(x gw:)"), "(TAVI W)");
  // The database file itself, or its directory with a separator at the end, name it too.
  EXPECT_EQ(run("(\"db/db.qrn\" load: W) (x getdir:)"), "db");
  EXPECT_EQ(run("(\"db/\" load: TAVI) (x gaw:)"), "TAVI");
  std::vector<std::string> entries = odb_catalogue_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (dir_ / "db").string());
}

TEST_F(OdbPrims, InitWithoutAWritableCatalogueCreatesNoDatabase) {
  { std::ofstream blocker(dir_ / "catalogue"); }  // a file where the catalogue directory goes
  std::string out;
  EXPECT_EQ(run_capturing("(db init:)", &out), "NIL");
  EXPECT_EQ(out, "ODB.qrn registry is not correctly installed.\n");
  EXPECT_FALSE(g.odb_open);
  EXPECT_FALSE(fs::exists(dir_ / "db" / "db.qrn"));
}

TEST_F(OdbPrims, InitIsRefusedWhileOpenWithTwoArgumentsAndInsideUndo) {
  make_database();
  std::string out;
  EXPECT_EQ(run_capturing("(other init:)", &out), "NIL");
  EXPECT_FALSE(fs::exists(dir_ / "other"));
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  EXPECT_EQ(run("(other init: a b)"), "NIL");
  g.undo_level = 1;
  EXPECT_EQ(run("(other init:)"), "NIL");
  EXPECT_EQ(run("(db load: W)"), "NIL");
  g.undo_level = 0;
  EXPECT_FALSE(fs::exists(dir_ / "other"));
  EXPECT_FALSE(g.odb_open);
}

TEST_F(OdbPrims, AFailedLoadClosesTheOpenDatabaseFirst) {
  make_database();
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_ / "db"));
  std::string out;
  // An unusable world name is refused before the open database is touched.
  EXPECT_EQ(run_capturing("(db load: abcdefghijklm)", &out), "NIL");
  EXPECT_NE(out.find("World name is too long"), std::string::npos);
  EXPECT_TRUE(g.odb_open);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_ / "db"));
  // A directory that does not exist: the open database has been written back and closed, and
  // its parent is the working directory.
  EXPECT_EQ(run_capturing("(nowhere load: W)", &out), "NIL");
  EXPECT_NE(out.find("Cannot enter the database directory nowhere"), std::string::npos) << out;
  EXPECT_FALSE(g.odb_open);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_));
  // A world of 12 bytes is a usable name; this one is not registered, so the open fails,
  // leaves no database open and goes back to the directory it started from.
  EXPECT_EQ(run("(db load: W)"), "db");
  EXPECT_EQ(run_capturing("(db load: abcdefghijkl)", &out), "NIL");
  EXPECT_FALSE(g.odb_open);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_));
  EXPECT_EQ(run("(db load: W)"), "db");
  EXPECT_EQ(run("(x gaw:)"), "W");
}

TEST_F(OdbPrims, LoadTakesTheStoredPasswordFromTaviTavi) {
  make_database();
  EXPECT_EQ(stored_password(), "");
  EXPECT_EQ(run("(TAVI/TAVI as: passWd : \"k#2x\") (db load: W)"), "db");
  EXPECT_EQ(stored_password(), "k#2x");
  // NIL, or no slot at all, empties the store.
  EXPECT_EQ(run("(TAVI/TAVI pv: passWd NIL) (db load: W)"), "db");
  EXPECT_EQ(stored_password(), "");
  EXPECT_EQ(run("(TAVI/TAVI pv: passWd \"k#2x\") (db load: W)"), "db");
  EXPECT_EQ(stored_password(), "k#2x");
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  EXPECT_EQ(run("(other init:)"), "other");
  EXPECT_EQ(stored_password(), "");  // a new database has no password
  EXPECT_EQ(run("(other load: TAVI)"), "other");
  EXPECT_EQ(stored_password(), "");
  // The gate itself is not opened by a load: only a password given in this run opens it.
  EXPECT_FALSE(password_gate_open());
}

TEST_F(OdbPrims, ADatabaseLockedElsewhereIsNotOpened) {
  make_database();
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  DbLock other;
  ASSERT_EQ(other.acquire((dir_ / "db").string()), DbLock::Result::kLocked);
  std::string out;
  EXPECT_EQ(run_capturing("(db load: W)", &out), "NIL");
  EXPECT_NE(out.find("in use by another program"), std::string::npos) << out;
  EXPECT_FALSE(g.odb_open);
  other.release();
  EXPECT_EQ(run("(db load: W)"), "db");
}

TEST(ConsoleAnswer, NoTerminalAnswersNo) {
  if (::isatty(STDIN_FILENO)) GTEST_SKIP() << "standard input is a terminal";
  EXPECT_FALSE(console_answer_yes());
}

TEST_F(OdbPrims, WorldsAreMadeChangedAndDeleted) {
  make_database();
  EXPECT_EQ(run("(x gaw:)"), "W");
  EXPECT_EQ(run("(V mkw:)"), "V");
  EXPECT_EQ(run("(x gw:)"), "(TAVI V W)");
  EXPECT_EQ(run("(W chw:)"), "W");
  EXPECT_EQ(run("(Nope chw:)"), "NIL");
  EXPECT_EQ(run("(x gaw:)"), "W");
  EXPECT_EQ(run("(TAVI/TAVI new: A/V)"), "(A/V)");
  EXPECT_EQ(run("(V delw:)"), "NIL");  // not empty
  EXPECT_EQ(run("(A/V delob:)"), "A/V");
  EXPECT_EQ(run("(V chw:) (V delw:) (x gaw:)"), "TAVI");  // the current world falls back
  EXPECT_EQ(run("(x gw:)"), "(TAVI W)");
  EXPECT_FALSE(fs::exists(dir_ / "db" / "V"));
  EXPECT_EQ(run("(abcdefghijklm mkw:)"), "NIL");
  EXPECT_EQ(run("(.. mkw:)"), "NIL");
  EXPECT_EQ(run("(x gw:)"), "(TAVI W)");
}

TEST_F(OdbPrims, NewWithPatternVariablesGeneratesNamesOncePerPass) {
  make_database();
  EXPECT_EQ(run("(TAVI/TAVI new: `(?x ?y))"), "(?x ?y)");
  EXPECT_EQ(run("(W gow:)"), "(?x1/W ?y2/W)");
  new_pass_names();
  std::string out;
  EXPECT_EQ(run_capturing("(TAVI/TAVI new: `?x)", &out), "(NIL)");  // ?x1/W exists
  EXPECT_EQ(run("(W gow:)"), "(?x1/W ?y2/W)");
}

TEST_F(OdbPrims, NewTakesTheFirstFatherThatExistsAndArcsToTheRest) {
  make_database();
  EXPECT_EQ(run("(TAVI/TAVI new: `(A B))"), "(A/W B/W)");
  EXPECT_EQ(run("(`(Nope/W A B) new: C)"), "(C/W)");
  EXPECT_EQ(run("(C obidx: sup)"), "(A/W B/W)");
  EXPECT_EQ(run("(A obidx:)"), "((TAVI/TAVI) (C/W) NIL NIL)");
  EXPECT_EQ(run("(C/W narc: `(TAVI/TAVI))"), "(C/W)");
  EXPECT_EQ(run("(C obidx: sup)"), "(A/W B/W TAVI/TAVI)");
  EXPECT_EQ(run("(A delob:)"), "NIL");  // it has a son
  EXPECT_EQ(run("(W gow:)"), "(A/W B/W C/W)");
  EXPECT_EQ(run("(C/W darc: A/W)"), "C/W");
  EXPECT_EQ(run("(C obidx: sup)"), "(B/W TAVI/TAVI)");
  EXPECT_EQ(run("(C delob:) (A delob:) (W gow:)"), "(B/W)");
}

// The stored form of a cached object as its object file holds it, and the form its record
// would be written with under the fathers the tree gives now (request 90); both without the
// trailing zeros of the chain's last block.
struct StoredAndExpected {
  std::vector<uint8_t> stored;
  std::vector<uint8_t> expected;
};

StoredAndExpected stored_form_of(const char* name, const char* world) {
  StoredAndExpected out;
  sob* s = cache_lookup(name, world);
  if (s == nullptr || s->first_block < 0) return out;
  TreeRequest eof;
  eof.code = kCodeGetEof;
  eof.world1 = world;
  tree_request(eof);
  int32_t last = -1;
  if (!read_block_chain(*cache_file_system(), object_file_path(world), s->first_block, eof.result,
                        &out.stored, &last)
           .ok())
    return out;
  while (!out.stored.empty() && out.stored.back() == 0) out.stored.pop_back();
  std::vector<std::pair<std::string, std::string>> pairs;
  TreeRequest f;
  f.code = kCodeFathers;
  f.name1 = name;
  f.world1 = world;
  f.pairs = &pairs;
  tree_request(f);
  std::vector<Father> fathers;
  for (auto& [n, w] : pairs) fathers.push_back({n, w});
  out.expected = encode_stored_form(*s, fathers);
  while (!out.expected.empty() && out.expected.back() == 0) out.expected.pop_back();
  // The flags word after the name is left out: the save state in it has moved on since.
  for (std::vector<uint8_t>* form : {&out.stored, &out.expected}) {
    std::size_t flags_at = std::strlen(name) + 1;
    if (form->size() >= flags_at + 4)
      form->erase(form->begin() + static_cast<std::ptrdiff_t>(flags_at),
                  form->begin() + static_cast<std::ptrdiff_t>(flags_at + 4));
  }
  return out;
}

// The write-back keeps the fathers that new: gave an object with its record; every later
// change of any object's fathers (narc:, darc:, a second father of new:) makes it ask the
// tree again, so the stored form always names the fathers the tree has. Each pass ends with
// the change right before save:, with nothing else in between that would make it ask.
TEST_F(OdbPrims, StoredFormsNameTheFathersTheTreeHas) {
  make_database();
  ASSERT_EQ(run("(V mkw:) (TAVI/TAVI new: Far) (W chw:) (TAVI/TAVI new: `(F G H))"), "(F/W G/W H/W)");
  ASSERT_EQ(run("(F new: `(a b c)) (Far/V new: f) (`(F G) new: e) (x save:)"), "x");
  ASSERT_EQ(run("(G new: d) (F new: a2) (a2 narc: G) (x save:)"), "x");
  ASSERT_EQ(run("(b narc: G) (`(H G) new: b2)"), "(b2/W)");
  ASSERT_EQ(cache_write_all(), 0);  // keeps the fathers the tree gives now with the record
  ASSERT_EQ(run("(b2 darc: H) (x save:)"), "x");
  ASSERT_EQ(run("(c narc: Far/V) (H new: g) (G new: h) (h as: s : 2) (x save:)"), "x");
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "a2", "b2"}) {
    StoredAndExpected f = stored_form_of(name, "W");
    ASSERT_FALSE(f.stored.empty()) << name;
    EXPECT_EQ(f.stored, f.expected) << name;
  }
  EXPECT_EQ(run("(b2 obidx: sup)"), "(G/W)");
}

// A new object's record carries its world's flags from new: on, as if the tree had been asked
// for the object: slot reads in a world without the read right are refused.
TEST_F(OdbPrims, ANewObjectHasItsWorldsRightsAtOnce) {
  make_database();
  set_password_gate(true);
  ASSERT_EQ(run("(V mkw:) (W chw:) (V permit: -)"), "-wx");
  set_password_gate(false);
  EXPECT_EQ(run("(TAVI/TAVI new: o/V) (o/V as: s : 1) (o/V gv: s)"), "NIL");
  EXPECT_EQ(run("(TAVI/TAVI new: p) (p as: s : 2) (p gv: s)"), "2");
}

// Listed names come in the order of their bytes (unsigned), a prefix first, whether they
// differ within their first eight bytes or only after them.
TEST_F(OdbPrims, SortedListsFollowTheOrderOfTheNamesBytes) {
  std::vector<std::string> names = {
      "Obj10/Bench", "Obj1/Bench", "Obj99999/Bench", "Obj100000/B", "abcdefgh", "abcdefg",
      "abcdefghi", "abcdefgh\xC3\xA9", "abcdefgA", "\xC3\xA9t\xC3\xA9", "Z", "a",
      "abcdefgh/W", "abcdefgh/V", "ab\x7F", "ab\x80", "Obj1/Bench"};
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end(), [](const std::string& x, const std::string& y) {
    return std::string_view(x) < std::string_view(y);
  });
  Val* list = dbprim::sorted_list(names, &sp_);
  ASSERT_NE(list, nullptr);
  std::vector<std::string> got;
  for (Val* v = sub_of(list); v != nullptr && !is_one(v); v = v->next) got.emplace_back(text_of(v));
  EXPECT_EQ(got, want);
}

TEST_F(OdbPrims, NamePartsNeedNoLookup) {
  EXPECT_EQ(run("(a/Nowhere getobjname:)"), "a");
  EXPECT_EQ(run("(a/Nowhere getwldname:)"), "Nowhere");
  make_database();
  EXPECT_EQ(run("(a getwldname:)"), "W");
}

TEST_F(OdbPrims, TraceSwitchesOfTheSystemWorldsAndObjects) {
  make_database();
  std::string out;
  EXPECT_EQ(run_capturing("(TAVI trace_on: 3)", &out), "T");
  EXPECT_EQ(g.max_trace_depth, 3);
  EXPECT_EQ(g.trace_level, 5);
  EXPECT_EQ(run_capturing("(TAVI trace_off:)", &out), "0");
  EXPECT_EQ(run("(TAVI gettrace:)"), "0");
  EXPECT_EQ(run_capturing("(TAVI trace_on:) (TAVI gettrace:)", &out), "T");
  EXPECT_EQ(g.max_trace_depth, 5);
  EXPECT_EQ(g.trace_level, 4);
  EXPECT_EQ(run_capturing("(TAVI trace_off:)", &out), "0");
  EXPECT_EQ(run("(W gettrace:)"), "0");
  EXPECT_EQ(run("(W trace_on:) (W gettrace:)"), "T");
  EXPECT_EQ(run("(x tracedworlds:)"), "(W)");
  EXPECT_EQ(run("(W trace_off:) (x tracedworlds:)"), "NIL");
  EXPECT_EQ(run("(TAVI/TAVI new: `(A B)) (A/W trace_on:) (W tracedobjects:)"), "(A/W)");
  EXPECT_EQ(run("(B/W gettrace:)"), "0");
  EXPECT_EQ(run("(TAVI error_off:)"), "0");
  EXPECT_FALSE(g.error_report);
  EXPECT_EQ(run("(TAVI error_on:)"), "T");
  EXPECT_TRUE(g.error_report);
  EXPECT_EQ(run_capturing("(abcdefghijklm gettrace:)", &out), "NIL");
  EXPECT_EQ(out, "No World trace. It is too long!\n");
}

// Property names straight into the tree: the queries look only at the tree.
void give_method(const char* object, const char* world, const char* name) {
  TreeRequest r;
  r.code = kCodeIntabMethod;
  r.name1 = object;
  r.world1 = world;
  r.prop = name;
  tree_request(r);
  ASSERT_GE(r.result, -1) << name;
}

TEST_F(OdbPrims, QueriesFindHoldersUpAndDownTheGraph) {
  make_database();
  ASSERT_EQ(run("(TAVI/TAVI new: A) (A new: B) (B new: C)"), "(C/W)");
  give_method("A", "W", "m1:");
  give_method("A", "W", "m2:");
  give_method("B", "W", "m1:");
  EXPECT_EQ(run("(C oneA: met m1:)"), "B/W");
  EXPECT_EQ(run("(C oneA: met `(m1: m2:))"), "A/W");
  EXPECT_EQ(run("(C allA: met m1:)"), "(A/W B/W)");
  EXPECT_EQ(run("(A allD: met m1:)"), "(A/W B/W)");
  EXPECT_EQ(run("(C all: met m1:)"), "(A/W B/W)");
  std::string out;
  EXPECT_EQ(run_capturing("(C allA: met `(m2: nothing:))", &out), "NIL");
  EXPECT_EQ(run("(C one: kind m1:)"), "NIL");
  EXPECT_EQ(run("(C one: met ?v)"), "NIL");
  EXPECT_EQ(run("(NIL one: met m1:)"), "NIL");
  EXPECT_EQ(run("(C one: !Q met m1:)"), "NIL");
}

// --- write failures in save: -----------------------------------------------------------------

std::unique_ptr<FaultyFileSystem>& faulty() {
  static std::unique_ptr<FaultyFileSystem> f;
  return f;
}

OdbFileSystem* wrap_faulty(OdbFileSystem* disk) {
  faulty() = std::make_unique<FaultyFileSystem>(*disk);
  return faulty().get();
}

TEST_F(OdbPrims, SaveReportsInjectedWriteFailuresAndLosesNothing) {
  struct Case {
    Fault fault;
    int skip;
    const char* path_part;  // the writes that fail: object files, world strings, database file
  } cases[] = {{Fault::kNoSpace, 0, ""},      {Fault::kShortWrite, 1, ""},
               {Fault::kIoError, 2, ""},      {Fault::kShortWrite, 0, "_O"},
               {Fault::kNoSpace, 0, "W/1W"},  {Fault::kIoError, 0, ".qrn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.fault)) + " " + c.path_part);
    set_database_file_wrapper(wrap_faulty);
    std::error_code ec;
    fs::remove_all(dir_ / "db", ec);
    make_database();
    ASSERT_EQ(run("(TAVI/TAVI new: `(A B)) (A new: `(C D)) (x save:)"), "x");
    ASSERT_EQ(run("(C narc: B) (D/W trace_on:) (TAVI/TAVI new: `(E F/TAVI))"), "(E/W F/TAVI)");
    faulty()->fail_writes(c.fault, c.skip, c.path_part);
    std::string out;
    EXPECT_EQ(run_capturing("(x save:)", &out), "NIL");
    EXPECT_NE(out.find("not written completely"), std::string::npos) << out;
    // Everything is still there in memory.
    EXPECT_EQ(run("(W gow:)"), "(A/W B/W C/W D/W E/W)");
    faulty()->fail_writes(Fault::kNone);
    EXPECT_EQ(run("(x save:)"), "x");
    ASSERT_EQ(database_write_back(kSaveModeClose), 0);
    set_database_file_wrapper(nullptr);
    ASSERT_EQ(run("(db load: W)"), "db");
    EXPECT_EQ(run("(W gow:)"), "(A/W B/W C/W D/W E/W)");
    EXPECT_EQ(run("(C obidx: sup)"), "(A/W B/W)");
    EXPECT_EQ(run("(D/W gettrace:)"), "T");
    EXPECT_EQ(run("(F/TAVI obidx: sup)"), "(TAVI/TAVI)");
    ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  }
}

// load: of a database while the open one cannot be written back says so (message 265) and
// keeps the open database with its changes.
TEST_F(OdbPrims, LoadWhileTheOpenDatabaseCannotBeWrittenBackKeepsIt) {
  set_database_file_wrapper(wrap_faulty);
  make_database();
  ASSERT_EQ(run("(TAVI/TAVI new: `(A B)) (x save:) (TAVI/TAVI new: C)"), "(C/W)");
  faulty()->fail_writes(Fault::kIoError, 0, "");
  std::string out;
  EXPECT_EQ(run_capturing("(db load: W)", &out), "NIL");
  EXPECT_NE(out.find("load: the open database cannot be written back; it stays open"),
            std::string::npos) << out;
  faulty()->fail_writes(Fault::kNone);
  EXPECT_TRUE(g.odb_open);
  EXPECT_EQ(run("(W gow:)"), "(A/W B/W C/W)");
  EXPECT_EQ(run("(x save:)"), "x");
  ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  set_database_file_wrapper(nullptr);
  ASSERT_EQ(run("(db load: W)"), "db");
  EXPECT_EQ(run("(W gow:)"), "(A/W B/W C/W)");
}

}  // namespace
}  // namespace quarn
