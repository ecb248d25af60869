// The interrupt signal against the real program: a running loop stops, the pass reports the
// failed evaluation, and the next line is read and evaluated as usual.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Child {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

Child start_quarn(const std::string& home) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    setenv("HOME", home.c_str(), 1);
    execl(QUARN_BINARY, "quarn", "-B", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

void send_line(const Child& c, const std::string& line) {
  std::string text = line + "\n";
  ASSERT_EQ(write(c.to_child, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(DriverInterrupt, StopsARunningLoopAndReadsOn) {
  char dir[] = "/tmp/quarn-intr-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  Child c = start_quarn(dir);
  ASSERT_GT(c.pid, 0);
  send_line(c, "((1 <: 2) while: 1)");
  usleep(1'000'000);
  ASSERT_EQ(kill(c.pid, SIGINT), 0);
  usleep(200'000);
  send_line(c, "(2 *: 21)");
  close(c.to_child);
  std::string out = read_all(c.from_child);
  int status = 0;
  waitpid(c.pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << out;
  EXPECT_NE(out.find("42"), std::string::npos) << out;
  EXPECT_NE(out.find("Bye Q U A R N"), std::string::npos) << out;
  rmdir(dir);
}

}  // namespace
