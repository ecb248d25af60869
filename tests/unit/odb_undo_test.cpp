// The undo journal: its records in memory and in the journal file, and undo: blocks against a
// database on disk, including a randomised check that a rolled-back block leaves every listing,
// slot, method and arc as it was, before and after the database is saved and reloaded.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "odb/cache/object_cache.h"
#include "odb/format/byte_order.h"
#include "odb/format/object_file.h"
#include "odb/tree/tree_request.h"
#include "odb/prims/cards.h"
#include "odb/prims/console_answer.h"
#include "odb/db/database.h"
#include "odb/undo/undo_journal.h"
#include "odb/undo/undo_store.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// --- The journal alone -------------------------------------------------------------------------

class UndoJournal : public ::testing::Test {
 protected:
  void TearDown() override { journal_reset(); }
};

TEST_F(UndoJournal, SpillsFromTheSixtiethRecordIntoAPrivateFileAndShrinksBack) {
  for (int i = 0; i < 59; ++i) ASSERT_EQ(journal(1, "o", "W", std::to_string(i).c_str(), 1), 0);
  EXPECT_FALSE(journal_file_exists());
  ASSERT_EQ(journal(2, "obj60", "W", "p60", 4), 0);
  ASSERT_EQ(journal(3, "obj61", "V", "p61", 7), 0);
  EXPECT_TRUE(journal_file_exists());
  std::string path = undo_temp_path("STMP");
  // Never the working directory, and named after the process.
  EXPECT_NE(fs::path(path).parent_path(), fs::current_path());
  EXPECT_EQ(fs::path(path).filename().string(), "STMP" + std::to_string(::getpid()));
  // Record n lies at (n - 59) * 512 and fills 392 bytes there.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 512u + 392u);
  const uint8_t* second = reinterpret_cast<const uint8_t*>(bytes.data()) + 512;
  EXPECT_EQ(get_i32(second), 3);
  EXPECT_EQ(get_i32(second + 4), 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(second + 8), "obj61");
  EXPECT_STREQ(reinterpret_cast<const char*>(second + 136), "V");
  EXPECT_STREQ(reinterpret_cast<const char*>(second + 264), "p61");
  JournalRecord r;
  ASSERT_TRUE(journal_record(59, &r));
  EXPECT_EQ(r.step, 2);
  EXPECT_STREQ(r.text3, "p60");
  ASSERT_TRUE(journal_record(58, &r));
  EXPECT_STREQ(r.text3, "58");
  unjournal();
  EXPECT_TRUE(journal_file_exists());
  unjournal();
  EXPECT_FALSE(journal_file_exists());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(journal_size(), 59);
}

TEST_F(UndoJournal, CommitLowersNestedRecordsAndDropsTheOutermost) {
  // A nested commit is rewritten in place, also for records that live in the file.
  for (int i = 0; i < 58; ++i) ASSERT_EQ(journal(1, "a", "W", "s", kJournalFather), 0);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(journal(2, "b", "W", "s", kJournalFather), 0);
  ASSERT_EQ(journal_size(), 62);
  ASSERT_EQ(commit_step(2), 0);
  JournalRecord r;
  for (int n = 0; n < 62; ++n) {
    ASSERT_TRUE(journal_record(n, &r));
    EXPECT_EQ(r.step, 1) << n;
  }
  ASSERT_EQ(commit_step(1), 0);
  EXPECT_EQ(journal_size(), 0);
  EXPECT_FALSE(journal_file_exists());
}

// The private directory and the files in it are gone when the program ends.
TEST(UndoTempDir, RemovedAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start: it finds the parent's directory in the
  // environment.
  const char* inherited = std::getenv("QUARN_UNDO_EXIT_DIR");
  char templ[] = "/tmp/quarn-undo-exit-XXXXXX";
  if (inherited == nullptr) {
    ASSERT_NE(::mkdtemp(templ), nullptr);
    ::setenv("QUARN_UNDO_EXIT_DIR", templ, 1);
  }
  fs::path base = inherited != nullptr ? inherited : templ;
  EXPECT_EXIT(
      {
        ::setenv("TMPDIR", base.c_str(), 1);
        std::ofstream(undo_temp_path("STMP")) << "x";
        std::exit(fs::is_empty(base) ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_empty(base));
  ::unsetenv("QUARN_UNDO_EXIT_DIR");
  std::error_code ec;
  fs::remove_all(base, ec);
}

// --- undo: against a database --------------------------------------------------------------

class UndoDatabase : public testing_support::DatabaseTest {
 protected:
  static void SetUpTestSuite() {
    DatabaseTest::SetUpTestSuite();
    register_card_prims();
  }

  void SetUp() override {
    DatabaseTest::SetUp();
    g.error_report = false;
  }

  void TearDown() override {
    if (g.odb_open) database_write_back(kSaveModeClose);
    journal_reset();
    DatabaseTest::TearDown();
  }

  // Everything the database answers about the objects, slots and methods a test may touch.
  std::string fingerprint() {
    std::string out = quiet("(x gw:)") + "|" + quiet("(x gaw:)") + "\n";
    for (const char* w : {"W", "V"}) out += quiet(std::string("(") + w + " gow:)") + "\n";
    for (const std::string& o : objects_) {
      out += o + " " + quiet("(" + o + " obidx:)") + "\n";
      for (const char* s : {"s1", "s2", "s3"}) out += quiet("(" + o + " gs: " + s + ")") + "\n";
      for (const char* m : {"m1", "m2"}) out += quiet("(" + o + " gm: " + m + ")") + "\n";
    }
    return out;
  }

  void make_database() {
    ASSERT_EQ(quiet("(db init:)"), "db");
    ASSERT_EQ(quiet("(W mkw:)"), "W");
    ASSERT_EQ(quiet("(TAVI/TAVI new: `(A B C))"), "(A/W B/W C/W)");
    ASSERT_EQ(quiet("(A/W as: s1 : 1) (B/W as: s2 : (x y)) (A/W am: m1 `?x => `(?x + 1))"), "m1");
    objects_ = {"A/W", "B/W", "C/W", "D/W", "E/W", "F/W", "G/V"};
  }

  std::vector<std::string> objects_;
};

TEST_F(UndoDatabase, RolledBackBlockRestoresObjectsArcsPropertiesAndWorlds) {
  make_database();
  ASSERT_EQ(quiet("(A/W new: K) (K/W as: s3 : 5) (K/W narc: B/W)"), "(K/W)");
  std::string before = fingerprint();
  objects_.push_back("K/W");
  before = fingerprint();
  std::string r = quiet(
      "(1 undo: (A/W pv: s1 2) (A/W pv: s1 3) (A/W pv: s1 4) (A/W ds: s1) (A/W as: s1 : 9)"
      " (B/W new: D) (D/W as: s2 : 7) (D/W narc: C/W) (C/W delob:) (K/W delob:)"
      " (A/W am: m1 => 0) (A/W am: m2 => 2) (V mkw:) (TAVI/TAVI new: G) (W chw:) (B/W darc: TAVI/TAVI) NIL)");
  EXPECT_EQ(r, "NIL");
  EXPECT_EQ(fingerprint(), before);
  EXPECT_FALSE(undo_store_exists());
  EXPECT_EQ(journal_size(), 0);
  // The same block committed: every step of it took effect.
  std::string committed = quiet(
      "(1 undo: (A/W pv: s1 2) (A/W pv: s1 3) (A/W pv: s1 4) (A/W ds: s1) (A/W as: s1 : 9)"
      " (B/W new: D) (D/W as: s2 : 7) (D/W narc: C/W) (K/W delob:)"
      " (A/W am: m1 => 0) (A/W am: m2 => 2) (V mkw:) (TAVI/TAVI new: G) (W chw:) 1)");
  EXPECT_EQ(committed, "1");
  EXPECT_EQ(quiet("(A/W gv: s1) (D/W obidx: sup) (K/W obidx:) (x gaw:) (V gow:)"), "(G/V)");
  EXPECT_EQ(quiet("(A/W gv: s1)"), "9");
  EXPECT_EQ(quiet("(D/W obidx: sup)"), "(B/W C/W)");
  EXPECT_EQ(quiet("(x gw:)"), "(TAVI V W)");
}

TEST_F(UndoDatabase, DeletedObjectWithTwoFathersComesBackWithBothArcs) {
  make_database();
  ASSERT_EQ(quiet("(A/W new: E) (E/W narc: B/W) (E/W as: s3 : (1 2)) (E/W am: m2 `?y => `?y)"), "m2");
  std::string before = fingerprint();
  EXPECT_EQ(quiet("(1 undo: (E/W delob:) (E/W obidx:) (TAVI/TAVI new: E) NIL)"), "NIL");
  EXPECT_EQ(fingerprint(), before);
  EXPECT_EQ(quiet("(E/W obidx: sup)"), "(A/W B/W)");
}

TEST_F(UndoDatabase, CommittedNestedStepStaysUndoableByTheEnclosingOne) {
  make_database();
  std::string before = fingerprint();
  EXPECT_EQ(quiet("(1 undo: (A/W pv: s1 5) (1 undo: (A/W pv: s1 6) (B/W new: D) 1)"
                  " (A/W gv: s1) (A/W pv: s1 7) NIL)"),
            "NIL");
  EXPECT_EQ(fingerprint(), before);
  // A rolled-back inner step leaves the outer step's own changes.
  EXPECT_EQ(quiet("(1 undo: (A/W pv: s1 5) (1 do: (1 undo: (A/W pv: s1 6) NIL) 1) 1) (A/W gv: s1)"),
            "5");
  // Once committed at the outermost level, a later step journals its first change again.
  EXPECT_EQ(quiet("(1 undo: (A/W pv: s1 8) NIL) (A/W gv: s1)"), "5");
}

TEST_F(UndoDatabase, SixtyChangesSpillIntoTheJournalFileAndUndoRemovesIt) {
  make_database();
  std::string before = fingerprint();
  // Open a step by hand so that the journal can be inspected in the middle of it.
  g.undo_level = 1;
  for (int i = 0; i < 59; ++i)
    ASSERT_EQ(quiet("(A/W as: n" + std::to_string(i) + " : " + std::to_string(i) + ")"),
              "n" + std::to_string(i));
  EXPECT_FALSE(journal_file_exists());
  ASSERT_EQ(quiet("(A/W pv: s1 60)"), "60");
  EXPECT_TRUE(journal_file_exists());
  EXPECT_EQ(journal_size(), 60);
  EXPECT_EQ(undo_step(1), 0);
  g.undo_level = 0;
  EXPECT_FALSE(journal_file_exists());
  EXPECT_EQ(journal_size(), 0);
  EXPECT_EQ(quiet("(A/W gv: n3) (A/W gv: s1)"), "1");
  EXPECT_EQ(fingerprint(), before);
}

// The released blocks of a world's object file (the chain behind its end-of-file block).
std::set<int32_t> free_blocks(const char* world) {
  TreeRequest r;
  r.code = kCodeGetEof;
  r.world1 = world;
  tree_request(r);
  std::set<int32_t> out;
  OdbFileSystem* fs = cache_file_system();
  if (fs == nullptr || r.result < 0) return out;
  uint8_t data[kObjBlockData];
  int32_t b = -1;
  if (!read_object_block(*fs, object_file_path(world), r.result, &b, data).ok()) return out;
  while (b >= 0 && out.insert(b).second)
    if (!read_object_block(*fs, object_file_path(world), b, &b, data).ok()) break;
  return out;
}

int32_t image_block_of(const char* name, const char* method) {
  sob* s = cache_lookup(name, "W");
  if (s == nullptr) return -2;
  for (PropertyNode* n = s->methods; n != nullptr; n = n->next)
    if (std::string(n->rec.name) == method) return n->image_block;
  return -2;
}

// A deleted object's compiled images stay allocated while the step that deleted it can still
// be undone: undo gives them back to the object, commit releases them.
TEST_F(UndoDatabase, DeletedCompiledObjectKeepsItsImagesUntilTheStepIsCommitted) {
  make_database();
  ASSERT_EQ(quiet("(A/W am: m3 `?x => `(?x +: 1)) (A/W compile: met) (x save:) (A/W m3 1)"), "2");
  int32_t image = image_block_of("A", "m3");
  ASSERT_GE(image, 0);
  EXPECT_EQ(quiet("(1 undo: (A/W delob:) NIL)"), "NIL");
  EXPECT_EQ(free_blocks("W").count(image), 0u);
  EXPECT_EQ(image_block_of("A", "m3"), image);
  EXPECT_EQ(quiet("(A/W m3 1) (A/W obidx: met)"), "(m1 m3)");
  // A nested commit hands the deletion to the enclosing step, which can still undo it.
  EXPECT_EQ(quiet("(1 undo: (1 undo: (A/W delob:) 1) NIL) (A/W m3 4)"), "5");
  EXPECT_EQ(free_blocks("W").count(image_block_of("A", "m3")), 0u);
  ASSERT_EQ(quiet("(x save:)"), "x");
  image = image_block_of("A", "m3");
  EXPECT_EQ(quiet("(1 undo: (A/W delob:) 1)"), "1");
  EXPECT_EQ(free_blocks("W").count(image), 1u);
}

// Random sequences of changes inside undo: blocks that end in NIL leave the database exactly as
// it was; the same holds after saving and reloading it.
TEST_F(UndoDatabase, RandomRolledBackSequencesLeaveNoTrace) {
  make_database();
  ASSERT_EQ(quiet("(B/W new: D) (D/W narc: C/W) (D/W as: s3 : 3) (C/W am: m2 `?a `?b => `(?a + ?b))"), "m2");
  const std::vector<std::string> objs = {"A/W", "B/W", "C/W", "D/W", "E/W", "F/W"};
  const std::vector<std::string> slots = {"s1", "s2", "s3"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    auto op = [&]() -> std::string {
      std::string o = pick(objs), o2 = pick(objs), s = pick(slots);
      std::string n = o.substr(0, 1);
      switch (rng() % 12) {
        case 0: return "(" + o2 + " new: " + pick(objs).substr(0, 1) + ")";
        case 1: return "(" + o + " delob:)";
        case 2: return "(" + o + " narc: " + o2 + ")";
        case 3: return "(" + o + " darc: " + o2 + ")";
        case 4: return "(" + o + " as: " + s + " : " + std::to_string(rng() % 50) + ")";
        case 5: return "(" + o + " pv: " + s + " (" + std::to_string(rng() % 9) + " z))";
        case 6: return "(" + o + " ds: " + s + ")";
        case 7: return "(" + o + " am: m" + std::to_string(1 + rng() % 2) + " `?q => `(?q + " +
                       std::to_string(rng() % 9) + "))";
        case 8: return "(" + o + " dm: m" + std::to_string(1 + rng() % 2) + ")";
        case 9: return rng() % 2 ? "(V mkw:)" : "(V delw:)";
        case 10: return rng() % 2 ? "(V chw:)" : "(W chw:)";
        default: return "(" + o + " pv: " + s + " " + std::to_string(rng() % 9) + ")";
      }
    };
    auto ops = [&](int count) {
      std::string text;
      for (int i = 0; i < count; ++i) text += " (1 do: " + op() + " 1)";
      return text;
    };
    std::string before = fingerprint();
    std::string block = "(1 undo:" + ops(15) + " (1 undo:" + ops(8) + " 1)" + ops(15) +
                        " (1 do: (1 undo:" + ops(5) + " NIL) 1)" + ops(5) + " NIL)";
    ASSERT_EQ(quiet(block), "NIL") << "seed " << seed << ": " << block;
    ASSERT_EQ(fingerprint(), before) << "seed " << seed << ": " << block;
    ASSERT_EQ(quiet("(W chw:)"), "W");
    ASSERT_EQ(quiet("(x save:)"), "x");
    ASSERT_EQ(database_write_back(kSaveModeClose), 0);
    ASSERT_EQ(quiet("(db load: W)"), "db");
    ASSERT_EQ(fingerprint(), before) << "after reload, seed " << seed << ": " << block;
  }
}

}  // namespace
}  // namespace quarn
