// The crash test: a real quarn process is killed with SIGKILL at random moments of a save of a
// few thousand changed objects, and at random moments of the swapping out of changed objects
// between two saves. Each time the database must open and hold exactly one of the two states:
// every object's slot at its old value or every one at its new value, never a mix.
//
// The number of kills, of objects and the seed come from the environment so that
// scripts/crash-test.sh can run hundreds of kills on the same test:
//   QUARN_CRASH_KILLS (per scenario, default 12), QUARN_CRASH_OBJECTS (default 2000),
//   QUARN_CRASH_SEED (default: random, printed).
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"
#include "../fixtures/quarn_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "odb/db/database.h"
#include "odb/db/db_lock.h"
#include "odb/format/rollback_journal.h"
#include "odb/tools/odb_check.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using testing_support::QuarnProcess;
using testing_support::send_text;
using testing_support::start_quarn;
using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// Reads the child's output until it contains `token` (true) or it ends or 60 s pass (false).
bool read_until(const QuarnProcess& c, const std::string& token, std::string* out) {
  auto deadline = Clock::now() + std::chrono::seconds(60);
  char buf[4096];
  while (out->find(token) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    pollfd p{c.from_child, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(c.from_child, buf, sizeof buf);
    if (n <= 0) return false;
    out->append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

void kill_and_reap(QuarnProcess& c) {
  kill(c.pid, SIGKILL);
  int st = 0;
  waitpid(c.pid, &st, 0);
  close(c.to_child);
  close(c.from_child);
}

class CrashTest : public testing_support::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    std::signal(SIGPIPE, SIG_IGN);  // the writer may still be writing when the program dies
    objects_ = env_int("QUARN_CRASH_OBJECTS", 2000);
    kills_ = env_int("QUARN_CRASH_KILLS", 12);
    seed_ = static_cast<unsigned>(env_int("QUARN_CRASH_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
    rng_.seed(seed_);
    std::printf("crash test: %d objects, %d kills per scenario, seed %u\n", objects_, kills_, seed_);
  }

  std::string name(int i) const { return "O" + std::to_string(i); }

  // State A: every object's slot v is 1.
  std::string build_script() const {
    std::string s = "(db init:) (W mkw:)\n";
    for (int c = 0; c < objects_; c += 100) {
      s += "(TAVI/TAVI new: `(";
      for (int i = c; i < std::min(objects_, c + 100); ++i) s += name(i) + " ";
      s += "))\n";
    }
    for (int c = 0; c < objects_; c += 100) {
      for (int i = c; i < std::min(objects_, c + 100); ++i) s += "(" + name(i) + " as: v : 1) ";
      s += "\n";
    }
    return s + "(x save:)\n";
  }
  // State B in one pass and one save: every slot 2 and a new world with an object; every
  // changed object is still cached, so the save writes them all.
  std::string change_and_save() const {
    std::string s = "(V mkw:) (TAVI/TAVI new: `(Extra/V)) (W chw:) ";
    for (int i = 0; i < objects_; ++i) s += "(" + name(i) + " pv: v 2) ";
    return s + "(x save:) \"SAVED\"\n";
  }
  // Changes in passes of 100 objects without a save: the cache keeps 1,000 records at the end
  // of a pass, so the changed objects are swapped out into the object file between saves. The
  // new value outgrows the object's block, so the object file grows as well.
  std::string change_in_passes() const {
    std::string s;
    std::string big = "\"" + std::string(100, 'x') + "\"";
    for (int c = 0; c < objects_; c += 100) {
      for (int i = c; i < std::min(objects_, c + 100); ++i)
        s += "(" + name(i) + " pv: v (" + big + " " + big + " " + big + " " + big + " " + big + ")') ";
      s += "\n";
    }
    return s + "\"CHANGED\"\n";
  }

  void make_state_a() {
    std::string out = testing_support::run_quarn(dir_, build_script());
    ASSERT_NE(out.find("Object DataBase is updated!"), std::string::npos) << out.substr(0, 2000);
    fs::copy(dir_ / "db", dir_ / "db-a", fs::copy_options::recursive);
  }
  void restore_state_a() {
    fs::remove_all(dir_ / "db");
    fs::copy(dir_ / "db-a", dir_ / "db", fs::copy_options::recursive);
  }

  // Starts quarn on state A, waits until the database is open, sends `line` and kills the
  // program `delay` after; a negative delay lets it run to `token` and end.
  void run_and_kill(const std::string& line, Clock::duration delay, const std::string& token,
                    Clock::duration* took = nullptr) {
    restore_state_a();
    QuarnProcess c = start_quarn(dir_);
    ASSERT_GT(c.pid, 0);
    std::string out;
    send_text(c, "(db load: W) \"OPENED\"\n");
    if (!read_until(c, "OPENED", &out)) {
      int st = 0;
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &st, 0);
      close(c.to_child);
      close(c.from_child);
      FAIL() << "the program did not open the database (wait status " << st << "): " << out;
    }
    auto start = Clock::now();
    // Written from another thread: the program answers while it reads, and a pipe holds less
    // than the whole line.
    std::thread writer([&] {
      for (std::size_t done = 0; done < line.size();) {
        ssize_t n = write(c.to_child, line.data() + done, line.size() - done);
        if (n <= 0) break;  // the program was killed
        done += static_cast<std::size_t>(n);
      }
    });
    bool finished = true;
    if (delay < Clock::duration::zero()) {
      finished = read_until(c, token, &out);
      if (took != nullptr) *took = Clock::now() - start;
    } else {
      // Keep draining its output until the moment of the kill.
      auto until = start + delay;
      char buf[4096];
      while (Clock::now() < until) {
        pollfd p{c.from_child, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) > 0 &&
            read(c.from_child, buf, sizeof buf) <= 0)
          break;
      }
    }
    kill(c.pid, SIGKILL);
    writer.join();
    kill_and_reap(c);
    ASSERT_TRUE(finished) << out.substr(0, 2000);
  }

  // Opens the database in this process: 1 when it holds state A, 2 for state B, 0 for a mix
  // or a database that does not open.
  int state_after_crash(bool* rolled_back) {
    std::error_code ec;
    fs::remove_all(dir_ / "db-crashed", ec);
    fs::copy(dir_ / "db", dir_ / "db-crashed", fs::copy_options::recursive);
    std::string out;
    if (run_capturing("(db load: W)", &out) != "db") {
      ADD_FAILURE() << "the database does not open: " << out;
      return 0;
    }
    *rolled_back = out.find("rolled back to its last save") != std::string::npos;
    int ones = 0, twos = 0;
    std::string odd;
    for (int i = 0; i < objects_; ++i) {
      std::string v = quiet("(" + name(i) + " gv: v)");
      if (v == "1") ++ones;
      else if (v == "2") ++twos;
      else if (odd.empty()) odd = name(i) + ": " + v;
    }
    bool extra = quiet("(x gw:)") == "(TAVI V W)" && quiet("(V gow:)") == "(Extra/V)";
    database_abandon();
    release_pool(&sp_);  // thousands of evaluations per kill: the scratch pool must not pile up
    DiskFileSystem disk((dir_ / "db").string());
    CheckReport check = check_database(disk, "db.qrn");
    for (const auto& f : check.findings) ADD_FAILURE() << "--check: " << f.place << ": " << f.what;
    if (ones == objects_ && !extra) return 1;
    if (twos == objects_ && extra) return 2;
    // Kept for a post-mortem: the database as the kill left it, and as it opened.
    fs::path keep = fs::temp_directory_path() / ("quarn-crash-failure-" + std::to_string(seed_));
    fs::remove_all(keep, ec);
    fs::create_directories(keep);
    fs::copy(dir_ / "db-crashed", keep / "killed", fs::copy_options::recursive, ec);
    fs::copy(dir_ / "db", keep / "opened", fs::copy_options::recursive, ec);
    fs::copy(dir_ / "db-a", keep / "state-a", fs::copy_options::recursive, ec);
    ADD_FAILURE() << ones << " objects hold the old value, " << twos << " the new one; first other: "
                  << odd << "; files kept in " << keep << "; open said: " << out;
    return 0;
  }

  Clock::duration random_delay(Clock::duration span) {
    std::uniform_int_distribution<long long> d(0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());
    return std::chrono::microseconds(d(rng_));
  }

  int objects_ = 0;
  int kills_ = 0;
  unsigned seed_ = 0;
  std::mt19937 rng_;
};

TEST_F(CrashTest, AKilledSaveLeavesTheOldOrTheNewStateNeverAMix) {
  make_state_a();
  Clock::duration took{};
  run_and_kill(change_and_save(), Clock::duration(-1), "SAVED", &took);
  bool rolled = false;
  ASSERT_EQ(state_after_crash(&rolled), 2);  // a save that completed holds after a kill
  EXPECT_FALSE(rolled);
  int counts[3] = {0, 0, 0};
  for (int k = 0; k < kills_; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed_));
    Clock::duration delay = random_delay(took + took / 5);
    run_and_kill(change_and_save(), delay, "");
    int s = state_after_crash(&rolled);
    ++counts[s];
    if (s == 0) break;
  }
  std::printf("kills during the save: %d left the old state, %d the new one\n", counts[1], counts[2]);
  EXPECT_EQ(counts[0], 0);
}

TEST_F(CrashTest, AKilledSwapOutBetweenSavesLeavesTheOldState) {
  make_state_a();
  Clock::duration took{};
  run_and_kill(change_in_passes(), Clock::duration(-1), "CHANGED", &took);
  bool rolled = false;
  ASSERT_EQ(state_after_crash(&rolled), 1);  // no save: everything swapped out is rolled back
  EXPECT_TRUE(rolled);
  for (int k = 0; k < kills_; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k) + ", seed " + std::to_string(seed_));
    run_and_kill(change_in_passes(), random_delay(took), "");
    ASSERT_EQ(state_after_crash(&rolled), 1);
    EXPECT_FALSE(fs::exists(dir_ / "db" / kJournalFile));
  }
}

}  // namespace
}  // namespace quarn
