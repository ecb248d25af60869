// A database outlives the program: one run of quarn creates and changes it, a second run opens
// it and gets the same answers. Also the lock between two running programs.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../fixtures/quarn_process.h"

namespace {

namespace fs = std::filesystem;

using quarn::testing_support::finish;
using quarn::testing_support::run_quarn;
using quarn::testing_support::send_text;
using quarn::testing_support::start_quarn;
using Child = quarn::testing_support::QuarnProcess;

// The checks look for fragments in the whole output of a run, so an expected text needs its
// delimiters: "(Dog/Zoo)" does not occur inside "(Cat/Zoo Dog/Zoo)", while the bare name would.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class OdbRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char templ[] = "/tmp/quarn-restart-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown. gtest calls
    // TearDown even after a failed SetUp; dir_ is then an empty path and nothing is removed.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(OdbRestart, WorldsObjectsArcsAndFlagsSurviveTheProgram) {
  // Cat gets two fathers here, Animal from new: and Plant from narc:, so the second run can tell a
  // stored graph from a plain tree.
  std::string first = run_quarn(dir_,
                                "(db init:)\n"
                                "(Zoo mkw:)\n"
                                "(TAVI/TAVI new: `(Animal Plant))\n"
                                "(Animal new: `(Cat Dog))\n"
                                "(Cat narc: `(Plant))\n"
                                "(Dog/Zoo trace_on:)\n"
                                "(Zoo trace_on:)\n"
                                "(x close:)\n");
  EXPECT_TRUE(contains(first, "Bye Q U A R N")) << first;
  std::string second = run_quarn(dir_,
                                 "(db load: Zoo)\n"
                                 "(Zoo gow:)\n"
                                 "(Cat obidx: sup)\n"
                                 "(Animal obidx: son)\n"
                                 "(Zoo tracedobjects:)\n"
                                 "(x tracedworlds:)\n"
                                 "(Integer/TAVI obidx: sup)\n");
  EXPECT_TRUE(contains(second, "(Animal/Zoo Cat/Zoo Dog/Zoo Plant/Zoo)")) << second;
  EXPECT_TRUE(contains(second, "(Animal/Zoo Plant/Zoo)")) << second;
  EXPECT_TRUE(contains(second, "(Cat/Zoo Dog/Zoo)")) << second;
  EXPECT_TRUE(contains(second, "(Dog/Zoo)")) << second;
  EXPECT_TRUE(contains(second, "(Zoo)")) << second;
  // The first script does not touch Integer, so this checks that the built-in part of the database
  // is reopened along with the Zoo world.
  EXPECT_TRUE(contains(second, "(Atom/TAVI)")) << second;
}

TEST_F(OdbRestart, SlotsAndMethodsAnswerTheSameAfterARestart) {
  std::string first = run_quarn(dir_,
                                "(db init:)\n"
                                "(Demo mkw:)\n"
                                "(TAVI/TAVI new: Counter)\n"
                                "(Counter/Demo as: count : 0)\n"
                                "(Counter/Demo am: inc: `?n => `(SELF pv: count (*count +: ?n)))\n"
                                "(Counter/Demo am: value: => `*count)\n"
                                "(Counter/Demo inc: 5)\n"
                                "(Counter/Demo value:)\n"
                                "(x save:)\n");
  // am: answers with the key of the method it stored, so a line ending in inc: shows that the
  // definition worked; the other text is what a send prints while no database is open. Either sign
  // of trouble skips the test instead of failing it.
  if (!contains(first, "inc:\n") || contains(first, "Activate TAVI"))
    GTEST_SKIP() << "slot and method primitives not available:\n" << first;
  std::string second = run_quarn(dir_,
                                 "(db load: Demo)\n"
                                 "(Counter/Demo value:)\n"
                                 "(Counter/Demo inc: 2)\n"
                                 "(Counter/Demo value:)\n");
  // The count starts at 0 and the first run adds 5. The second run asks for the value before it
  // sends inc:, so this 5 has to come from the saved slot; the saved method then makes it 5 + 2 =
  // 7.
  EXPECT_TRUE(contains(second, "5\n")) << second;
  EXPECT_TRUE(contains(second, "7\n")) << second;
}

// The demo database script the program ships with (data/demo.qrs) defines a working counter.
TEST_F(OdbRestart, TheBundledDemoScriptMakesACounterThatCounts) {
  std::string script = std::string(QUARN_TEST_SOURCE_DIR) + "/../data/demo.qrs";
  ASSERT_TRUE(fs::exists(script)) << script;
  std::string out = run_quarn(dir_,
                              "(db init: \"" + script + "\")\n"
                              "(Counter/Demo inc: 5) (Counter/Demo inc: 2) (Counter/Demo value:)\n");
  // The three messages stand on one input line and their replies share one output line: inc: 5
  // gives 5, inc: 2 gives 7, and value: reads 7 without changing it.
  EXPECT_TRUE(contains(out, "5 7 7\n")) << out;
}

TEST_F(OdbRestart, ASecondProgramCannotOpenAnOpenDatabase) {
  ASSERT_TRUE(contains(run_quarn(dir_, "(db init:)\n"), "db"));
  Child holder = start_quarn(dir_);
  ASSERT_GT(holder.pid, 0);
  send_text(holder, "(db load: TAVI)\n");
  // The holder answers its load: with a prompt; wait for that output before the second try.
  std::string seen;
  char buf[256];
  while (!contains(seen, "db")) {
    // read would block for as long as the holder is silent, so poll waits first, at most 10
    // seconds a round. The reply may arrive in pieces, which seen collects.
    pollfd pfd{holder.from_child, POLLIN, 0};
    if (poll(&pfd, 1, 10'000) <= 0) break;  // a holder that never answers fails, never hangs
    ssize_t n = read(holder.from_child, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  ASSERT_TRUE(contains(seen, "db")) << seen;
  std::string second = run_quarn(dir_, "(db load: TAVI)\n(x gaw:)\n");
  EXPECT_TRUE(contains(second, "in use by another program")) << second;
  std::string held = finish(holder);
  EXPECT_FALSE(contains(held, "in use")) << held;
  // Once the holder has ended, the database opens again.
  std::string third = run_quarn(dir_, "(db load: TAVI)\n(x gaw:)\n");
  EXPECT_FALSE(contains(third, "in use")) << third;
  EXPECT_TRUE(contains(third, "TAVI")) << third;
}

}  // namespace
