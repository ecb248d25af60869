// --check and --repair: a database the program writes has no findings; each damage of a table
// of damaged variants is found with its place; the repairable ones pass after --repair, which
// keeps a copy of the directory as it was.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "odb/db/database.h"
#include "odb/format/byte_order.h"
#include "odb/format/main_world.h"
#include "odb/format/object_file.h"
#include "odb/format/odb_file.h"
#include "odb/format/rollback_journal.h"
#include "odb/format/world_registry.h"
#include "odb/format/wstg.h"
#include "odb/tools/odb_check.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncating matters: when the damaged bytes are fewer than the old ones, no tail of the old file
// may stay behind them.
void write_bytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Decodes a world string, lets `change` damage it, and writes it back.
void change_wstg(const fs::path& p, const std::function<void(Wstg&)>& change) {
  // A failed ASSERT leaves only this helper, not the test that called it; the file then stays
  // undamaged and the test goes on, already marked as failed.
  Wstg w;
  ASSERT_TRUE(w.decode(read_bytes(p), kPoolBase).ok());
  change(w);
  Bytes out;
  w.encode(out, kPoolBase);
  write_bytes(p, out);
  w.release();
}

std::string findings_text(const CheckReport& r) {
  std::string s;
  for (const auto& f : r.findings) s += f.place + ": " + f.what + "\n";
  return s;
}

class CheckTest : public testing_support::DatabaseTest {
 protected:
  // Two worlds with arcs inside a world and between worlds, slots and methods, a deleted
  // object (its blocks are released) and a second save.
  void make_database() { ASSERT_NO_FATAL_FAILURE(build_database()); }
  // Kept apart from make_database because a failed ASSERT only returns from the function it stands
  // in; the wrapper passes the failure on to the test.
  void build_database() {
    ASSERT_EQ(quiet("(db init:) (U mkw:) (TAVI/TAVI new: `(Base Other))"), "(Base/U Other/U)");
    ASSERT_EQ(quiet("(W mkw:) (Base/U new: `(A B)) (A new: C) (C narc: Other/U)"), "(C/W)");
    ASSERT_EQ(quiet("(A as: v : (1 two \"three\")) (A am: m: ?x => (got ?x)') (B as: w : 2)"), "w");
    std::string big;
    for (int i = 0; i < 9; ++i) big += " \"" + std::string(100, 'g') + "\"";
    ASSERT_EQ(quiet("(TAVI/TAVI new: Gone) (Gone as: big : (" + big + ")')"), "big");
    // The first save puts Gone's long slot on disk, so that deleting the object has blocks to
    // release, and the second save records the release. The "lost blocks" case depends on these
    // blocks.
    ASSERT_EQ(quiet("(x save:) (Gone delob:) (x save:)"), "x");
    database_write_back(kSaveModeClose);
  }
  // Reads the files directly, so the database must have been closed before, as build_database does
  // at its end.
  CheckReport check() {
    DiskFileSystem disk((dir_ / "db").string());
    return check_database(disk, "db.qrn");
  }
  fs::path db() const { return dir_ / "db"; }
};

TEST_F(CheckTest, ADatabaseTheProgramWritesHasNoFindings) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  CheckReport r = check();
  EXPECT_TRUE(r.ok()) << findings_text(r);
  // U and W from the script, and TAVI, which init: makes.
  EXPECT_EQ(r.worlds, 3);
  EXPECT_GT(r.blocks, 3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_check_command(db().string(), false), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("0 inconsistencies"), std::string::npos) << out;
  // The command returns 0 for a sound database, 1 when findings remain and 2 when there is no
  // database to check.
  EXPECT_EQ(run_check_command((dir_ / "nothing").string(), false), 2);
}

TEST_F(CheckTest, EachDamageIsFoundAndTheRepairableOnesAreRepaired) {
  ASSERT_NO_FATAL_FAILURE(make_database());
  // Each case starts from this copy, since both the damage and the repair change db().
  const fs::path pristine = dir_ / "pristine";
  fs::copy(db(), pristine, fs::copy_options::recursive);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* place;  // where the finding must be
    const char* what;   // part of its text
    bool repairable;
  };
  const Case cases[] = {
      {"a cut object file",
       [](const fs::path& d) { fs::resize_file(d / "W/W_O", 700); }, "W/W_O",
       "ends before its end-of-file block", false},
      {"a wrong count in an object block",
       [](const fs::path& d) {
         Bytes b = read_bytes(d / "W/W");
         MainWorld mw;
         ASSERT_TRUE(mw.decode(b).ok());
         // The world's object blocks stand at the end of the file, so the count field of the last
         // one is found by going back one block from the end. Decoding first only proves that the
         // file was well formed.
         std::size_t at = b.size() - kObjectBlockSize + kObOffCount;  // the last object block
         mw.release();
         put_i32(b.data() + at, get_i32(b.data() + at) + 1);
         write_bytes(d / "W/W", b);
       },
       "W/W", "wrong object count", false},
      {"a looping chain",
       [](const fs::path& d) {
         Wstg w;
         ASSERT_TRUE(w.decode(read_bytes(d / "W/1W"), kPoolBase).ok());
         // Copied out before release() gives up the decoded tables.
         int32_t first = w.rec[0].first_block;
         w.release();
         DiskFileSystem disk(d.string());
         // The block is linked to itself, the shortest possible loop: following the chain from the
         // first block leads back to it at once.
         ASSERT_TRUE(write_block_link(disk, "W/W_O", first, first).ok());
       },
       "W/W_O block", "loops", false},
      {"an arc to a missing world",
       [](const fs::path& d) {
         change_wstg(d / "W/1W", [](Wstg& w) {
           for (AwtabEntry& e : w.awtab)
             if (e.in_use()) e.world = 400;  // a free registry entry
         });
       },
       "W/1W arc entry", "world that does not exist", true},
      {"an arc to a missing object",
       [](const fs::path& d) {
         // W holds just A, B and C, so no object stands at record 15. The world in the entry stays
         // valid, which separates this case from the one before.
         change_wstg(d / "W/1W", [](Wstg& w) {
           for (AwtabEntry& e : w.awtab)
             if (e.in_use()) e.record = 15;
         });
       },
       "W/1W arc entry", "which is not there", true},
      {"lost blocks",
       [](const fs::path& d) {
         Bytes reg = read_bytes(d / "db.qrn");
         Registry r;
         int32_t p0 = 0;
         bool rebased = false;
         ASSERT_TRUE(r.decode(reg, &p0, &rebased).ok());
         // The link of the end-of-file block starts the list of released blocks. With -1 in it the
         // list is empty, and the blocks belong neither to an object nor to the list.
         int32_t eof = r.at(r.find("W")).eofbnr;
         DiskFileSystem disk(d.string());
         ASSERT_TRUE(write_block_link(disk, "W/W_O", eof, -1).ok());  // Gone's blocks
       },
       "W/W_O", "lost block", true},
      {"a left-over journal",
       [](const fs::path& d) {
         // The change is flushed but never committed, so the journal stays on disk as after a
         // program that ended in the middle of its work.
         DiskFileSystem disk(d.string());
         JournaledFileSystem j(disk);
         ASSERT_TRUE(j.create_empty("W/junk").ok());
         ASSERT_TRUE(j.flush().ok());
       },
       kJournalFile, "ended without a save", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(db());
    fs::copy(pristine, db(), fs::copy_options::recursive);
    c.damage(db());
    CheckReport r = check();
    bool found = false;
    // The place must begin with the expected text and the message must contain it. One damage may
    // cause further findings; those do not fail the case.
    for (const auto& f : r.findings)
      if (f.place.find(c.place) == 0 && f.what.find(c.what) != std::string::npos) {
        found = true;
        EXPECT_EQ(f.repairable, c.repairable) << f.place << ": " << f.what;
      }
    EXPECT_TRUE(found) << findings_text(r);
    testing::internal::CaptureStdout();
    int rc = run_check_command(db().string(), true);
    std::string out = testing::internal::GetCapturedStdout();
    // The copy of the directory is made even when nothing can be repaired, so it is expected in
    // both kinds of case.
    EXPECT_EQ(rc, c.repairable ? 0 : 1) << out;
    EXPECT_TRUE(fs::exists(dir_ / "db.before-repair-1")) << out;
    // Removed so that the copy of the next case gets the number 1 again.
    fs::remove_all(dir_ / "db.before-repair-1");
    if (!c.repairable) continue;
    EXPECT_NE(out.find("repaired: "), std::string::npos) << out;
    // Passing the check is not enough: the repaired database must also open and still have the
    // three objects of W.
    EXPECT_EQ(quiet("(db load: W)"), "db");
    EXPECT_EQ(quiet("(W gow:)"), "(A/W B/W C/W)");
    database_write_back(kSaveModeClose);
    EXPECT_TRUE(check().ok()) << findings_text(check());
  }
}

}  // namespace
}  // namespace quarn
