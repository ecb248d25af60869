// The interrupt signal against the real program: a running loop stops, the pass reports the
// failed evaluation, and the next line is read and evaluated as usual.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../fixtures/quarn_process.h"

namespace {

using quarn::testing_support::finish;
using quarn::testing_support::send_text;
using quarn::testing_support::start_quarn;

TEST(DriverInterrupt, StopsARunningLoopAndReadsOn) {
  char dir[] = "/tmp/quarn-intr-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto c = start_quarn(dir);
  ASSERT_GT(c.pid, 0);
  send_text(c, "((1 <: 2) while: 1)\n");
  usleep(1'000'000);
  ASSERT_EQ(kill(c.pid, SIGINT), 0);
  usleep(200'000);
  send_text(c, "(2 *: 21)\n");
  int status = 0;
  std::string out = finish(c, &status);
  EXPECT_TRUE(WIFEXITED(status)) << out;
  EXPECT_NE(out.find("42"), std::string::npos) << out;
  EXPECT_NE(out.find("Bye Q U A R N"), std::string::npos) << out;
  rmdir(dir);
}

}  // namespace
