// Damaged database files and failing writes: the tree answers with its error numbers and
// messages, never crashes, and never changes a file it was not writing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../fixtures/odb/hostile.h"
#include "core/catalogue.h"

namespace quarn::odbtest {
namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

class HostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.odb_open = true;
    g.error_report = false;
    pool_.kind = kScratchPool;
    tree_attach(&faulty_);
    ASSERT_TRUE(build_sample_database(&pool_));
    tree_reset();
    pristine_ = mem_.files();
  }
  void TearDown() override {
    release_pool(&pool_);
    tree_attach(nullptr);
    g.odb_open = false;
    g.error_report = true;
  }
  TreeRequest req(int code, const char* n1, const char* w1, const char* n2 = nullptr,
                  const char* w2 = nullptr, const char* prop = nullptr, int32_t result = 0) {
    return hostile_req(&pool_, code, n1, w1, n2, w2, prop, result);
  }
  // Every file but `except` still holds its pristine bytes.
  void expect_untouched(const std::string& except, const std::string& what) {
    for (const auto& [path, bytes] : pristine_)
      if (path != except) {
        EXPECT_EQ(mem_.files()[path], bytes) << path << " after " << what;
      }
  }

  MemFileSystem mem_;
  FaultyFileSystem faulty_{mem_};
  spkette pool_{};
  Files pristine_;
};

TEST_F(HostileTest, DamagedFilesAreReportedWithTheirErrorNumbers) {
  // The database file cut short: request 16 fails with error 1, messages 101 and 102.
  mem_.files()["db.qrn"].resize(4000);
  tree_reset();
  TreeRequest open = req(kCodeOpen, "db.qrn", "TAVI");
  EXPECT_EQ(open.result, -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(report_request(open), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            msg_format(error_msg(101), {}) + msg_format(error_msg(102), {}));
  expect_untouched("db.qrn", "a short database file");
  mem_.files() = pristine_;

  // A main world cut short: its world answers error 10 with code 31; others still work.
  mem_.files()["A/A"].resize(50);
  ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
  TreeRequest objs = req(kCodeListObjects, nullptr, "A");
  EXPECT_EQ(objs.code, kCodeWorldError);
  EXPECT_EQ(objs.result, -kErrWorldUnreadable);
  testing::internal::CaptureStdout();
  EXPECT_EQ(report_request(objs), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), msg_format(error_msg(31), {}));
  EXPECT_EQ(req(kCodeListObjects, nullptr, "B").result, 0);
  mem_.files() = pristine_;

  // A world string whose father matrix makes a cycle.
  tree_reset();
  auto& w = mem_.files()["A/1A"];
  w[624 + 0] = 0x40;  // record 0 gets record 1 as a father: 0 -> 1 -> 0
  w[592 + 0] = 0x40;
  ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
  TreeRequest s = req(kCodeSearchMethod, "o5", "A", nullptr, nullptr, "p0");
  EXPECT_EQ(s.code, kCodeWorldError);
  EXPECT_EQ(s.result, -kErrWorldUnreadable);
  expect_untouched("A/1A", "a world string with a cycle");
}

TEST_F(HostileTest, AnArcNamingAWorldNumberThatDoesNotExistIsADefectArc) {
  // x/B has two fathers in other worlds (TAVI/TAVI and o18/A), Awtab entries 0 and 1 of B/1B.
  auto& w = mem_.files()["B/1B"];
  int32_t nb_size = w[1380] | (w[1381] << 8);
  std::size_t awtab = 1384 + 512 * static_cast<std::size_t>(nb_size);
  for (std::size_t e : {std::size_t{0}, std::size_t{1}}) {
    w[awtab + 24 * e + 0] = 0x3F;
    w[awtab + 24 * e + 3] = 0x7F;  // world 0x7F00003F
  }
  ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
  TreeRequest f = req(kCodeFathers, "x", "B");
  EXPECT_EQ(f.result, -1);
  std::vector<std::string> names;
  for (const Val* v = f.list; v; v = v->next) names.emplace_back(text_of(v));
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(req(kCodeIsA, "x", "B", "TAVI", "TAVI").result, -7);
  EXPECT_EQ(req(kCodeSearchMethod, "x", "B", nullptr, nullptr, "p1", 0).result, -1);
  expect_untouched("B/1B", "an arc into a missing world");
}

// Every file of the sample database, cut at several lengths and with bytes overwritten at
// every record boundary: opening and the request battery run to the end (the sanitizers
// watch), and no file other than the damaged one changes.
TEST_F(HostileTest, TruncatedAndGarbledFilesNeverCrashOrDamageOtherFiles) {
  std::vector<std::string> paths;
  for (const auto& [path, bytes] : pristine_) paths.push_back(path);
  const uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80, 0x10};
  int opened = 0, runs = 0;
  for (const std::string& path : paths) {
    const std::size_t size = pristine_[path].size();
    std::vector<std::vector<uint8_t>> variants;
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{35}, size / 2, size - 1})
      if (cut < size) variants.emplace_back(pristine_[path].begin(), pristine_[path].begin() + cut);
    for (std::size_t at = 0; at < size; at += (size > 2048 ? 97 : 13))
      for (uint8_t v : values) {
        std::vector<uint8_t> b = pristine_[path];
        b[at] = v;
        if (at + 3 < size) b[at + 3] = static_cast<uint8_t>(~v);
        variants.push_back(std::move(b));
      }
    for (auto& v : variants) {
      mem_.files() = pristine_;
      mem_.files()[path] = v;
      testing::internal::CaptureStdout();
      bool ok = run_read_battery(&pool_);
      testing::internal::GetCapturedStdout();
      ++runs;
      opened += ok ? 1 : 0;
      expect_untouched(path == "db.qrn" ? "db.qrn" : path, path);
      if (path != "db.qrn") {
        EXPECT_EQ(mem_.files()[path], v) << path;
      }
      release_pool(&pool_);
    }
  }
  EXPECT_GT(runs, 500);
  EXPECT_GT(opened, 0);
}

TEST_F(HostileTest, ChangesAfterADamagedOpenLeaveTheUnreadableWorldAlone) {
  mem_.files()["A/2A"].resize(700);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(run_read_battery(&pool_));
  run_write_battery(&pool_);
  TreeRequest st = req(kCodeStore, "db.qrn", nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(st.result, 0);
  EXPECT_EQ(mem_.files()["A/2A"].size(), 700u);
}

// --- Failing writes ------------------------------------------------------------------------

TEST_F(HostileTest, AFailedStoreIsReportedKeepsTheChangesAndLeavesTheOldDatabaseFile) {
  for (Fault fault : {Fault::kNoSpace, Fault::kShortWrite, Fault::kIoError}) {
    mem_.files() = pristine_;
    tree_reset();
    ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
    ASSERT_EQ(req(kCodeCreateWorld, nullptr, "C").result, 0);
    ASSERT_EQ(req(kCodeAddArc + 3, "c", "C", "TAVI", "TAVI", nullptr, 1).result, 1);
    ASSERT_EQ(req(kCodeAddArc + 1, "late", "A", "o2", "A", nullptr, 1).result, 1);
    faulty_.fail_writes(fault, 0, "db.qrn");
    TreeRequest st = req(kCodeStore, "db.qrn", nullptr);
    EXPECT_EQ(st.result, -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(report_request(st), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              msg_format(error_msg(107), {}) + msg_format(error_msg(108), {}));
    if (fault != Fault::kShortWrite) {
      EXPECT_EQ(mem_.files()["db.qrn"], pristine_["db.qrn"]);
    }
    // The world files were written; a second store without the fault completes the save.
    faulty_.fail_writes(Fault::kNone);
    ASSERT_EQ(req(kCodeStore, "db.qrn", nullptr).result, 0);
    tree_reset();
    ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
    EXPECT_EQ(req(kCodeIsA, "late", "A", "R", "A").result, 1);
    EXPECT_EQ(req(kCodeIsA, "c", "C", "TAVI", "TAVI").result, 0);
  }
}

TEST_F(HostileTest, AWorldThatCannotBeWrittenStaysInMemoryUntilItCanBe) {
  ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
  ASSERT_EQ(req(kCodeAddArc + 1, "late", "A", "o2", "A", nullptr, 1).result, 1);
  ASSERT_EQ(req(kCodeIntabMethod, "x", "B", nullptr, nullptr, "fresh").result, 1);
  faulty_.fail_writes(Fault::kNoSpace, 0, "A/");
  testing::internal::CaptureStdout();
  TreeRequest st = req(kCodeStore, "db.qrn", nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st.result, -1);  // not reported as success
  EXPECT_NE(out.find("Die Welt A konnte nicht gerettet werden"), std::string::npos);
  // B was written meanwhile; A's old files are as they were.
  EXPECT_NE(mem_.files()["B/1B"], pristine_["B/1B"]);
  for (const char* p : {"A/A", "A/1A", "A/2A"}) EXPECT_EQ(mem_.files()[p], pristine_[p]) << p;
  // The change to A is still answered from memory and reaches the disk once it can.
  EXPECT_EQ(req(kCodeIsA, "late", "A", "o2", "A").result, 1);
  faulty_.fail_writes(Fault::kNone);
  ASSERT_EQ(req(kCodeStore, "db.qrn", nullptr).result, 0);
  tree_reset();
  ASSERT_EQ(req(kCodeOpen, "db.qrn", "TAVI").result, 0);
  EXPECT_EQ(req(kCodeIsA, "late", "A", "o2", "A").result, 1);
  EXPECT_EQ(req(kCodeSearchMethod, "x", "B", nullptr, nullptr, "fresh").result, 1);
}

}  // namespace
}  // namespace quarn::odbtest
