// Crash safety of the database: the rollback journal layer on its own (every kind of change
// rolled back, torn journals, hostile journals, reads of pending changes), and the
// fault-injection loop through the file layer's seam: every write of a save fails, or the
// program stops dead there as a kill would, and the reopened database is exactly the previous
// save, byte for byte.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "odb/cache/object_cache.h"
#include "odb/db/database.h"
#include "odb/db/db_lock.h"
#include "odb/format/odb_file.h"
#include "odb/format/rollback_journal.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// --- the layer on a memory file system -------------------------------------------------------

class JournalLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mem_.make_dir("A").ok());
    ASSERT_TRUE(mem_.make_dir("Gone").ok());
    put("db.qrn", std::string(1300, 'q'));
    put("A/A_O", std::string(2048, 'o'));
    put("A/1A", "short");
    put("Gone/Gone_O", std::string(700, 'g'));
    files_before_ = mem_.files();
  }
  void put(const std::string& path, const std::string& text) {
    ASSERT_TRUE(mem_.create_empty(path).ok());
    ASSERT_TRUE(mem_.write_at(path, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size()).ok());
  }
  static Status write(OdbFileSystem& fs, const std::string& path, uint64_t at, const std::string& t) {
    return fs.write_at(path, at, reinterpret_cast<const uint8_t*>(t.data()), t.size());
  }
  // Every kind of change the database makes between two saves.
  static void change_everything(OdbFileSystem& j) {
    ASSERT_TRUE(write(j, "db.qrn", 10, "NEW").ok());                  // overwrite in place
    ASSERT_TRUE(write(j, "A/A_O", 2048, std::string(600, 'n')).ok());  // grow
    ASSERT_TRUE(write(j, "A/A_O", 500, "across-a-page-edge").ok());
    ASSERT_TRUE(j.create_empty("A/1A").ok());                          // empty an old file
    ASSERT_TRUE(write(j, "A/1A", 0, "longer than before").ok());
    ASSERT_TRUE(j.make_dir("N").ok());                                 // a new world
    ASSERT_TRUE(j.create_empty("N/N").ok());
    ASSERT_TRUE(write(j, "N/N_O", 0, std::string(512, 'x')).ok());
    ASSERT_TRUE(j.remove_file("Gone/Gone_O").ok());                    // a deleted world
    ASSERT_TRUE(j.remove_dir("Gone").ok());
    ASSERT_TRUE(write(j, "tmp", 0, "a").ok());
    ASSERT_TRUE(j.rename_file("tmp", "moved").ok());
  }

  MemFileSystem mem_;
  std::map<std::string, Bytes> files_before_;
};

TEST_F(JournalLayer, EveryKindOfChangeIsRolledBackAndACommitKeepsThem) {
  for (bool flush_first : {false, true}) {
    SCOPED_TRACE(flush_first ? "changes written" : "changes partly pending");
    mem_.files() = files_before_;
    ASSERT_TRUE(mem_.make_dir("Gone").ok());
    {
      JournaledFileSystem j(mem_);
      change_everything(j);
      if (flush_first) {
        ASSERT_TRUE(j.flush().ok());
      }
      EXPECT_TRUE(mem_.exists(kJournalFile));
    }  // the program dies: the layer is gone without a commit
    RollbackSummary r;
    ASSERT_TRUE(roll_back_journal(mem_, &r).ok());
    EXPECT_TRUE(r.found);
    EXPECT_TRUE(mem_.files() == files_before_);
    EXPECT_TRUE(mem_.exists("Gone"));
    EXPECT_FALSE(mem_.exists("N"));
    ASSERT_TRUE(roll_back_journal(mem_, &r).ok());  // nothing left to do
    EXPECT_FALSE(r.found);
  }
  JournaledFileSystem j(mem_);
  change_everything(j);
  ASSERT_TRUE(j.commit().ok());
  EXPECT_FALSE(mem_.exists(kJournalFile));
  EXPECT_EQ(std::string(mem_.files()["db.qrn"].begin() + 10, mem_.files()["db.qrn"].begin() + 13), "NEW");
  EXPECT_EQ(mem_.files()["A/A_O"].size(), 2648u);
  EXPECT_EQ(mem_.files()["A/1A"], bytes_of("longer than before"));
  EXPECT_EQ(mem_.files()["moved"], bytes_of("a"));
  EXPECT_FALSE(mem_.exists("Gone"));
  EXPECT_TRUE(j.commit().ok());  // an empty epoch makes no journal
  EXPECT_FALSE(mem_.exists(kJournalFile));
}

TEST_F(JournalLayer, ReadsSeePendingChangesAndUnchangedRewritesMakeNoJournal) {
  JournaledFileSystem j(mem_);
  Bytes link(mem_.files()["A/A_O"].begin(), mem_.files()["A/A_O"].begin() + 4);
  ASSERT_TRUE(j.write_at("A/A_O", 0, link.data(), link.size()).ok());
  EXPECT_FALSE(mem_.exists(kJournalFile));
  ASSERT_TRUE(write(j, "A/A_O", 1000, "pending").ok());
  ASSERT_TRUE(write(j, "A/A_O", 3000, "far").ok());  // past the end: a hole of zeros
  uint8_t buf[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(j.read_at("A/A_O", 996, buf, 16, &got).ok());
  EXPECT_EQ(got, 16u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 16), "oooopendingooooo");
  Bytes whole;
  ASSERT_TRUE(j.read_file("A/A_O", &whole).ok());
  ASSERT_EQ(whole.size(), 3003u);
  EXPECT_EQ(whole[2500], 0);
  EXPECT_EQ(std::string(whole.end() - 3, whole.end()), "far");
  uint64_t size = 0;
  ASSERT_TRUE(j.file_size("A/A_O", &size).ok());
  EXPECT_EQ(size, 3003u);
  ASSERT_TRUE(j.remove_file("A/1A").ok());
  EXPECT_FALSE(j.exists("A/1A"));
  EXPECT_TRUE(j.read_file("A/1A", &whole).is_not_found());
  EXPECT_TRUE(write(j, "Nowhere/x", 0, "y").is_not_found());
}

TEST_F(JournalLayer, ATornOrDamagedJournalTailIsIgnored) {
  {
    JournaledFileSystem j(mem_);
    ASSERT_TRUE(write(j, "db.qrn", 0, "first").ok());
    ASSERT_TRUE(j.flush().ok());
  }
  Bytes journal = mem_.files()[kJournalFile];
  Bytes after_first = mem_.files()["db.qrn"];
  // Every cut of the journal: the records that are whole are applied, the rest ignored, and a
  // cut inside the header undoes nothing (no change can have happened yet).
  for (std::size_t cut = 0; cut <= journal.size(); ++cut) {
    mem_.files() = files_before_;
    mem_.files()["db.qrn"] = after_first;
    mem_.files()[kJournalFile] = Bytes(journal.begin(), journal.begin() + cut);
    RollbackSummary r;
    ASSERT_TRUE(roll_back_journal(mem_, &r).ok()) << cut;
    EXPECT_FALSE(mem_.exists(kJournalFile));
    const Bytes& now = mem_.files()["db.qrn"];
    EXPECT_TRUE(now == after_first || now == files_before_["db.qrn"]) << cut;
    if (cut == journal.size()) {
      EXPECT_EQ(now, files_before_["db.qrn"]);
    }
  }
  // A flipped byte in a record's data: that record and everything after it are ignored.
  mem_.files()["db.qrn"] = after_first;
  Bytes bad = journal;
  bad.back() ^= 0x40;
  mem_.files()[kJournalFile] = bad;
  RollbackSummary r;
  ASSERT_TRUE(roll_back_journal(mem_, &r).ok());
  EXPECT_EQ(mem_.files()["db.qrn"], after_first);
}

// A journal built by hand from the documented layout.
uint32_t crc32(uint32_t crc, const uint8_t* p, std::size_t n) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void put32(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint32_t kSalt = 0x12345677;

Bytes journal_header() {
  Bytes h(32, 0);
  std::memcpy(h.data(), "QRNJRNL1", 8);
  put32(h, 8, 1);
  put32(h, 12, 32);
  put32(h, 16, 512);
  put32(h, 24, kSalt);
  put32(h, 28, crc32(0, h.data(), 28));
  return h;
}

void add_record(Bytes& j, int kind, const std::string& path, int64_t value, const std::string& data) {
  Bytes r(24, 0);
  put32(r, 0, static_cast<uint32_t>(kind));
  put32(r, 4, static_cast<uint32_t>(path.size()));
  put32(r, 8, static_cast<uint32_t>(static_cast<uint64_t>(value)));
  put32(r, 12, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
  put32(r, 16, static_cast<uint32_t>(data.size()));
  Bytes salt(4, 0);
  put32(salt, 0, kSalt);
  uint32_t c = crc32(0, salt.data(), 4);
  c = crc32(c, r.data(), 20);
  c = crc32(c, reinterpret_cast<const uint8_t*>(path.data()), path.size());
  c = crc32(c, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  put32(r, 20, c);
  r.insert(r.end(), path.begin(), path.end());
  r.insert(r.end(), data.begin(), data.end());
  j.insert(j.end(), r.begin(), r.end());
}

TEST_F(JournalLayer, AJournalOfTheDocumentedLayoutIsRolledBackButNeverOutsideTheDatabase) {
  Bytes j = journal_header();
  add_record(j, 1, "db.qrn", 1300, "");
  add_record(j, 2, "db.qrn", 0, "qqqq");
  add_record(j, 1, "A/new", -1, "");
  add_record(j, 3, "N", 0, "");
  std::string grown(1300, 'q');
  grown.replace(0, 4, "QQQQ");
  put("db.qrn", grown + "and more than before, to be cut back to the old length");
  put("A/new", "made since the save");
  ASSERT_TRUE(mem_.make_dir("N").ok());
  mem_.files()[kJournalFile] = j;
  RollbackSummary r;
  ASSERT_TRUE(roll_back_journal(mem_, &r).ok());
  EXPECT_EQ(r.files_removed, 1);
  EXPECT_TRUE(mem_.files() == files_before_);
  EXPECT_FALSE(mem_.exists("N"));

  // A record naming a place outside the directory ends the journal there.
  for (const char* path : {"../outside", "/etc/x", "A/../../x", "A//x", "./db.qrn", "A\\x"}) {
    SCOPED_TRACE(path);
    Bytes hostile = journal_header();
    add_record(hostile, 2, path, 0, "evil");
    add_record(hostile, 2, "db.qrn", 0, "evil");
    mem_.files()[kJournalFile] = hostile;
    ASSERT_TRUE(roll_back_journal(mem_, &r).ok());
    EXPECT_TRUE(mem_.files() == files_before_);
  }
}

TEST_F(JournalLayer, AFailedWriteStaysPendingAndALaterCommitWritesIt) {
  FaultyFileSystem faulty(mem_);
  JournaledFileSystem j(faulty);
  ASSERT_TRUE(write(j, "db.qrn", 0, "changed").ok());
  faulty.fail_writes(Fault::kNoSpace, 0, "db.qrn");
  EXPECT_FALSE(j.commit().ok());
  EXPECT_TRUE(mem_.exists(kJournalFile));
  faulty.fail_writes(Fault::kNone);
  ASSERT_TRUE(j.commit().ok());
  EXPECT_EQ(std::string(mem_.files()["db.qrn"].begin(), mem_.files()["db.qrn"].begin() + 7), "changed");
  EXPECT_FALSE(mem_.exists(kJournalFile));
}

// --- the fault-injection loop over a save ----------------------------------------------------

using Files = std::map<std::string, Bytes>;

// Every file under `root` (but the lock) with its bytes, and every directory (as an empty entry
// with a trailing slash).
Files snapshot(const fs::path& root) {
  Files out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) {
      out[rel + "/"] = {};
      continue;
    }
    if (rel == kLockFileName) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[rel] = Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

void restore(const fs::path& root, const Files& files) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const auto& [rel, bytes] : files) {
    if (!rel.empty() && rel.back() == '/') {
      fs::create_directories(root / rel);
      continue;
    }
    std::ofstream out(root / rel, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

std::unique_ptr<FaultyFileSystem>& faulty() {
  static std::unique_ptr<FaultyFileSystem> f;
  return f;
}

// The tests kill rather than cut the power, so syncs (milliseconds each on a disk) are skipped.
OdbFileSystem* wrap_faulty(OdbFileSystem* disk) {
  faulty() = std::make_unique<FaultyFileSystem>(*disk);
  faulty()->skip_syncs(true);
  return faulty().get();
}

class SaveFaults : public testing_support::DatabaseTest {
 protected:
  void TearDown() override {
    set_database_file_wrapper(nullptr);
    DatabaseTest::TearDown();
  }
  // The session between the two saves: slots changed, objects, arcs, worlds made and deleted,
  // a card cut from a text file.
  void change() {
    ASSERT_EQ(quiet("(A pv: v 2) (B pv: v 3) (D pv: v 2) (W chw:)"), "W");
    ASSERT_EQ(quiet("(TAVI/TAVI new: `(F G)) (F as: w : \"new\") (C narc: G)"), "(C/W)");
    ASSERT_EQ(quiet("(V mkw:) (TAVI/TAVI new: `(H/V)) (U delw:) (W chw:)"), "W");
    ASSERT_EQ(quiet("(notes.txt mkcard: a.crd \"../card\")"), "a.crd/W");
  }
  static constexpr const char* kStateA = "(A/W B/W C/W D/W E/W notes.txt/W) 1 1 (TAVI U W)";
  static constexpr const char* kStateB =
      "(A/W B/W C/W D/W E/W F/W G/W a.crd/W notes.txt/W) 2 3 (TAVI V W)";
  // What the database holds, seen by opening it.
  std::string state() {
    std::string s = quiet("(db load: W)");
    for (const char* q : {"(W gow:)", "(A gv: v)", "(B gv: v)", "(x gw:)"}) s += " " + quiet(q);
    return s;
  }
};

TEST_F(SaveFaults, EveryWriteOfASaveFailingOrDyingLeavesThePreviousSave) {
  {
    std::ofstream card(dir_ / "card");
    card << "a line of the card\n";
  }
  ASSERT_EQ(quiet("(db init:) (U mkw:) (W mkw:) (TAVI/TAVI new: `(A B C notes.txt))"),
            "(A/W B/W C/W notes.txt/W)");
  ASSERT_EQ(quiet("(A new: `(D E)) (A as: v : 1) (B as: v : 1) (notes.txt mktextfile:)"),
            "notes.txt");
  ASSERT_EQ(quiet("(x save:)"), "x");
  database_write_back(kSaveModeClose);
  const Files a = snapshot(dir_ / "db");
  ASSERT_FALSE(a.count(kJournalFile));

  // The writes of one complete save, counted through the seam.
  set_database_file_wrapper(wrap_faulty);
  ASSERT_EQ(quiet("(db load: W)"), "db");
  change();
  int before = faulty()->writes_seen();
  ASSERT_EQ(quiet("(x save:)"), "x");
  int writes = faulty()->writes_seen() - before;
  ASSERT_GT(writes, 10);
  database_abandon();
  set_database_file_wrapper(nullptr);
  EXPECT_EQ(state(), std::string("db ") + kStateB);
  database_write_back(kSaveModeClose);

  for (Fault fault : {Fault::kIoError, Fault::kShortWrite, Fault::kStopDead}) {
    for (int k = 0; k < writes; ++k) {
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at write " +
                   std::to_string(k) + " of " + std::to_string(writes));
      restore(dir_ / "db", a);
      set_database_file_wrapper(wrap_faulty);
      ASSERT_EQ(quiet("(db load: W)"), "db");
      change();
      faulty()->fail_writes(fault, k);
      std::string out;
      std::string r = run_capturing("(x save:)", &out);
      EXPECT_EQ(r, fault == Fault::kStopDead ? "x" : "NIL");
      database_abandon();
      // Opening rolls back to exactly the bytes of the previous save.
      ASSERT_EQ(run_capturing("(db load: W)", &out), "db");
      EXPECT_NE(out.find("rolled back to its last save"), std::string::npos) << out;
      EXPECT_TRUE(snapshot(dir_ / "db") == a);
      EXPECT_EQ(state(), std::string("db ") + kStateA);
      database_write_back(kSaveModeClose);
      set_database_file_wrapper(nullptr);
    }
  }
}

TEST_F(SaveFaults, ObjectsSwappedOutBetweenSavesAreRolledBackWhenNoSaveFollows) {
  ASSERT_EQ(quiet("(db init:) (W mkw:) (TAVI/TAVI new: `(A B C)) (A as: v : 1) (B as: v : 1)"),
            "v");
  ASSERT_EQ(quiet("(x save:)"), "x");
  database_write_back(kSaveModeClose);
  const Files a = snapshot(dir_ / "db");
  ASSERT_EQ(quiet("(db load: W) (A pv: v 2) (TAVI/TAVI new: F) (B pv: v 2)"), "2");
  ASSERT_EQ(cache_swap_out_all(), 0);  // written into the object files, as swapping does
  ASSERT_EQ(quiet("(C as: v : 3) (U mkw:) (W chw:)"), "W");
  ASSERT_EQ(cache_swap_out_all(), 0);
  database_abandon();  // the program ends without a save
  std::string out;
  ASSERT_EQ(run_capturing("(db load: W)", &out), "db");
  EXPECT_NE(out.find("rolled back to its last save"), std::string::npos) << out;
  EXPECT_TRUE(snapshot(dir_ / "db") == a);
  EXPECT_EQ(quiet("(W gow:)"), "(A/W B/W C/W)");
  EXPECT_EQ(quiet("(B gv: v)"), "1");
  EXPECT_EQ(quiet("(x gw:)"), "(TAVI W)");
}

}  // namespace
}  // namespace quarn
