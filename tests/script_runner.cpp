// quarn_script_runner: runs one transcript test (a .qs file) against the quarn program.
//
//   quarn_script_runner <path-to-quarn> <data-dir> <script.qs>
//
// A script is a plain text file, read line by line:
//
//   # text             a comment (the line's first character is '#')
//                      blank lines are ignored
//   => TEXT            an expected output line; TEXT is compared exactly after the output has
//                      been normalised (below). Trailing blanks of TEXT are ignored. Empty output
//                      lines are dropped, so an expectation must not be empty.
//   @tavi TEXT         TEXT (may be empty) is appended as a line to the start-up file $HOME/.tavi
//   @file NAME TEXT    TEXT is appended as a line to the file NAME (relative, no "..") in the
//                      working directory; missing folders are created
//   @env NAME=VALUE    an environment variable of the run (VALUE may be empty)
//   @args ARGS         the command line, split at whitespace (default: -B; "@args" alone: none)
//   @stdin-none        standard input is /dev/null instead of the input lines
//   @exit N            the expected exit status (default 0)
//   @ui TEXT           TEXT is appended as a line to the event script "session.ui" in the
//                      working directory, and the program runs a headless window session driven
//                      by it: "--ui session.ui" comes first on the command line (the default
//                      -B is then dropped; @args still adds its words after it)
//   anything else      an input line, fed to standard input in order, each followed by a line feed
//
// Each run gets a fresh temporary directory that is both the working directory and HOME. The
// environment is the runner's own with HOME and PWD set to that directory, ERROR=<data-dir>,
// TERM=dumb, LC_ALL=C and QUARNODB, DISPLAY and WAYLAND_DISPLAY removed (so that no run opens
// desktop windows); @env lines override any of these. The program runs
// as argv[0] "quarn", with standard error merged into standard output, and is killed when it has
// not finished after 60 seconds (QUARN_SCRIPT_TIMEOUT=<seconds> changes the limit).
//
// The output is normalised before the comparison:
//   - every '\r' is removed and the text is split into lines;
//   - prompts (digits followed by '>' and at most one space, e.g. "12> ") are stripped from the
//     start of each line, repeatedly;
//   - the temporary directory's path is replaced by "<tmp>";
//   - trailing whitespace is stripped; lines that became empty are dropped;
//   - the farewell line "************ Bye Q U A R N ***********" is dropped.
// The remaining lines must equal the expected lines exactly, and the exit status must match.
// On a mismatch a diff is printed and the runner exits with 1; a malformed script or a failure to
// start the program gives 2. QUARN_KEEP_TMP (any value) keeps the temporary directory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultTimeoutSeconds = 60;
constexpr std::size_t kMaxOutputBytes = 16u << 20;
constexpr std::size_t kMaxDiffLines = 400;
constexpr std::string_view kFarewell = "************ Bye Q U A R N ***********";

struct Script {
  std::vector<std::string> input;
  std::vector<std::string> expected;
  std::vector<std::string> tavi;
  std::vector<std::pair<std::string, std::string>> files;  // name, line
  std::vector<std::pair<std::string, std::string>> env;    // name, value
  std::vector<std::string> ui;                             // lines of session.ui
  std::vector<std::string> args{"-B"};
  bool args_given = false;
  bool stdin_none = false;
  int exit_status = 0;
  bool exit_given = false;
};

struct RunResult {
  std::string output;
  bool timed_out = false;
  bool output_overflow = false;
  int wait_status = 0;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string rstrip(std::string s) {
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\n')) s.pop_back();
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_blank(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !is_blank(s[i])) ++i;
    if (i > start) words.emplace_back(s.substr(start, i - start));
  }
  return words;
}

// `line` starts with `word`, followed by the end of the line or a blank. `rest` receives what
// follows the single separating blank.
bool directive(std::string_view line, std::string_view word, std::string_view* rest) {
  if (line.substr(0, word.size()) != word) return false;
  if (line.size() == word.size()) {
    *rest = {};
    return true;
  }
  if (!is_blank(line[word.size()])) return false;
  *rest = line.substr(word.size() + 1);
  return true;
}

bool valid_file_name(const std::string& name) {
  fs::path p(name);
  if (name.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

bool parse_script(const std::string& path, Script* script) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open the script\n", path.c_str());
    return false;
  }
  std::string raw;
  int lineno = 0;
  bool ok = true;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineno, what);
    ok = false;
  };
  while (std::getline(in, raw)) {
    ++lineno;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string_view line = raw;
    std::string_view rest;
    if (trim(line).empty() || line.front() == '#') continue;
    if (line.substr(0, 2) == "=>") {
      rest = line.substr(2);
      if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      std::string text = rstrip(std::string(rest));
      if (text.empty())
        fail("an expected line must not be empty (empty output lines are dropped)");
      else
        script->expected.push_back(text);
    } else if (directive(line, "@tavi", &rest)) {
      script->tavi.emplace_back(rest);
    } else if (directive(line, "@file", &rest)) {
      while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && !is_blank(rest[end])) ++end;
      std::string name(rest.substr(0, end));
      std::string_view text = end < rest.size() ? rest.substr(end + 1) : std::string_view{};
      if (!valid_file_name(name))
        fail("@file needs a relative file name without \"..\"");
      else
        script->files.emplace_back(name, std::string(text));
    } else if (directive(line, "@env", &rest)) {
      std::string_view assignment = trim(rest);
      std::size_t eq = assignment.find('=');
      if (eq == 0 || eq == std::string_view::npos)
        fail("@env needs NAME=VALUE");
      else
        script->env.emplace_back(std::string(assignment.substr(0, eq)),
                                 std::string(assignment.substr(eq + 1)));
    } else if (directive(line, "@args", &rest)) {
      if (script->args_given) fail("@args given twice");
      script->args = split_words(rest);
      script->args_given = true;
    } else if (directive(line, "@ui", &rest)) {
      script->ui.emplace_back(rest);
    } else if (directive(line, "@stdin-none", &rest)) {
      if (!trim(rest).empty()) fail("@stdin-none takes no argument");
      script->stdin_none = true;
    } else if (directive(line, "@exit", &rest)) {
      std::string n(trim(rest));
      char* end = nullptr;
      long v = n.empty() ? -1 : std::strtol(n.c_str(), &end, 10);
      if (script->exit_given) fail("@exit given twice");
      if (n.empty() || *end != '\0' || v < 0 || v > 255)
        fail("@exit needs a status from 0 to 255");
      script->exit_status = static_cast<int>(v);
      script->exit_given = true;
    } else {
      script->input.emplace_back(line);
    }
  }
  if (script->stdin_none && !script->input.empty()) {
    std::fprintf(stderr, "%s: @stdin-none together with input lines (they would never be read)\n",
                 path.c_str());
    ok = false;
  }
  if (!script->ui.empty()) {
    if (!script->args_given) script->args.clear();
    script->args.insert(script->args.begin(), {"--ui", "session.ui"});
  }
  return ok;
}

bool append_line(const fs::path& file, const std::string& line) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << line << '\n';
  return static_cast<bool>(out);
}

std::vector<std::string> build_environment(const Script& script, const std::string& tmp,
                                           const std::string& data_dir) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    vars[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
  }
  vars.erase("QUARNODB");
  vars.erase("DISPLAY");
  vars.erase("WAYLAND_DISPLAY");
  vars["HOME"] = tmp;
  vars["PWD"] = tmp;
  vars["ERROR"] = data_dir;
  vars["TERM"] = "dumb";
  vars.erase("LANG");
  vars.erase("LANGUAGE");
  vars["LC_ALL"] = "C";
  for (const auto& [name, value] : script.env) vars[name] = value;
  std::vector<std::string> env;
  env.reserve(vars.size());
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  return env;
}

int timeout_seconds() {
  const char* t = std::getenv("QUARN_SCRIPT_TIMEOUT");
  if (t == nullptr || *t == '\0') return kDefaultTimeoutSeconds;
  int v = std::atoi(t);
  return v > 0 ? v : kDefaultTimeoutSeconds;
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Runs the program; nullopt when it could not be started.
std::optional<RunResult> run_program(const std::string& program, const Script& script,
                                     const std::string& tmp, const std::string& data_dir) {
  std::string input;
  for (const auto& l : script.input) input += l + '\n';

  std::vector<std::string> env = build_environment(script, tmp, data_dir);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{"quarn"};
  args.insert(args.end(), script.args.begin(), script.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  auto sys_fail = [](const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
    return std::nullopt;
  };
  int in_pipe[2] = {-1, -1};
  int out_pipe[2];
  // The exec error, if any, comes back through `err_pipe` (closed by a successful exec).
  int err_pipe[2];
  if ((!script.stdin_none && pipe2(in_pipe, O_CLOEXEC) != 0) || pipe2(out_pipe, O_CLOEXEC) != 0 ||
      pipe2(err_pipe, O_CLOEXEC) != 0)
    return sys_fail("pipe");

  pid_t pid = fork();
  if (pid < 0) return sys_fail("fork");
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    int in_fd = script.stdin_none ? open("/dev/null", O_RDONLY) : in_pipe[0];
    if (in_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(out_pipe[1], 2) < 0 ||
        chdir(tmp.c_str()) != 0) {
      int e = errno;
      (void)!write(err_pipe[1], &e, sizeof e);
      _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    int e = errno;
    (void)!write(err_pipe[1], &e, sizeof e);
    _exit(127);
  }
  setpgid(pid, pid);  // both sides, so that the group exists before any kill
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (!script.stdin_none) close(in_pipe[0]);

  int exec_errno = 0;
  ssize_t got;
  do got = read(err_pipe[0], &exec_errno, sizeof exec_errno);
  while (got < 0 && errno == EINTR);
  close(err_pipe[0]);
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(exec_errno));
    waitpid(pid, nullptr, 0);
    if (!script.stdin_none) close(in_pipe[1]);
    close(out_pipe[0]);
    return std::nullopt;
  }

  RunResult result;
  int in_fd = script.stdin_none ? -1 : in_pipe[1];
  std::size_t written = 0;
  if (in_fd >= 0) {
    set_nonblocking(in_fd);
    if (input.empty()) {
      close(in_fd);
      in_fd = -1;
    }
  }
  int out_fd = out_pipe[0];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds());
  char buf[65536];
  while (out_fd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[2];
    int n = 0;
    fds[n++] = {out_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    int r = poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left, 1000)));
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_fd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(in_fd, input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // EPIPE: the program stopped reading, which is its business; the output tells.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t rd = read(out_fd, buf, sizeof buf);
      if (rd > 0) {
        result.output.append(buf, static_cast<std::size_t>(rd));
        if (result.output.size() > kMaxOutputBytes) {
          result.output_overflow = true;
          break;
        }
      } else if (rd == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(out_fd);
        out_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (result.timed_out || result.output_overflow) kill(-pid, SIGKILL);

  // The output ends when the program exits, unless a child of it kept the pipe: give it the rest
  // of the time limit. The program is only reaped after its process group has been killed, so
  // that the group id cannot have been reused by then.
  while (true) {
    siginfo_t info{};
    int w = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (w < 0 && errno != EINTR) break;
    if (w == 0 && info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() >= deadline && !result.timed_out) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
    }
    usleep(10'000);
  }
  kill(-pid, SIGKILL);  // leftovers of the process group, if any
  while (waitpid(pid, &result.wait_status, 0) < 0 && errno == EINTR) {
  }
  return result;
}

void replace_all(std::string* s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t pos = 0; (pos = s->find(from, pos)) != std::string::npos; pos += to.size())
    s->replace(pos, from.size(), to);
}

std::vector<std::string> normalise(std::string output, const std::vector<std::string>& tmp_paths) {
  output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
  for (const auto& p : tmp_paths) replace_all(&output, p, "<tmp>");
  std::vector<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view v = line;
    while (true) {
      std::size_t d = 0;
      while (d < v.size() && v[d] >= '0' && v[d] <= '9') ++d;
      if (d == 0 || d >= v.size() || v[d] != '>') break;
      v.remove_prefix(d + 1);
      if (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    }
    std::string text = rstrip(std::string(v));
    if (text.empty() || trim(text) == kFarewell) continue;
    lines.push_back(std::move(text));
  }
  return lines;
}

// Control characters and bytes above 126 are shown escaped so that invisible differences show.
std::string visible(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 32 || c > 126) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Edit {
  char op;  // ' ', '-', '+'
  std::size_t a, b;  // indices into expected / actual (of the line shown)
};

// A line-level edit script from `a` (expected) to `b` (actual): longest common subsequence of the
// part between the common prefix and suffix; a plain replacement when that part is very large.
std::vector<Edit> diff_lines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  std::size_t suf = 0;
  while (suf < a.size() - pre && suf < b.size() - pre &&
         a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
    ++suf;
  std::size_t n = a.size() - pre - suf, m = b.size() - pre - suf;
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < pre; ++i) edits.push_back({' ', i, i});
  if (n * m <= 4'000'000) {
    std::vector<uint32_t> len((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> uint32_t& { return len[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        at(i, j) = a[pre + i] == b[pre + j] ? at(i + 1, j + 1) + 1
                                            : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[pre + i] == b[pre + j]) {
        edits.push_back({' ', pre + i++, pre + j++});
      } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
        edits.push_back({'-', pre + i++, pre + j});
      } else {
        edits.push_back({'+', pre + i, pre + j++});
      }
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) edits.push_back({'-', pre + i, pre});
    for (std::size_t j = 0; j < m; ++j) edits.push_back({'+', pre + n, pre + j});
  }
  for (std::size_t k = 0; k < suf; ++k) edits.push_back({' ', pre + n + k, pre + m + k});
  return edits;
}

void print_diff(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  constexpr std::size_t kContext = 3;
  std::vector<Edit> edits = diff_lines(expected, actual);
  std::printf("--- expected (%zu lines)\n+++ actual (%zu lines)\n", expected.size(), actual.size());
  std::size_t k = 0;
  std::size_t shown = 0;
  while (true) {
    while (k < edits.size() && edits[k].op == ' ') ++k;
    if (k == edits.size()) break;
    // A hunk runs on while the next change is at most 2 * kContext unchanged lines away.
    std::size_t last = k;
    for (std::size_t j = k + 1; j < edits.size(); ++j) {
      if (edits[j].op == ' ') continue;
      if (j - last - 1 > 2 * kContext) break;
      last = j;
    }
    std::size_t start = k >= kContext ? k - kContext : 0;
    std::size_t stop = std::min(edits.size(), last + 1 + kContext);
    std::printf("@@ expected line %zu, actual line %zu @@\n", edits[start].a + 1,
                edits[start].b + 1);
    for (std::size_t j = start; j < stop; ++j) {
      if (++shown > kMaxDiffLines) {
        std::printf("... (diff cut after %zu lines)\n", kMaxDiffLines);
        return;
      }
      const Edit& e = edits[j];
      const std::string& text = e.op == '+' ? actual[e.b] : expected[e.a];
      std::printf("%c %s\n", e.op, visible(text).c_str());
    }
    k = stop;
  }
}

std::string describe_status(int status) {
  char buf[96];
  if (WIFEXITED(status))
    std::snprintf(buf, sizeof buf, "exit status %d", WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    std::snprintf(buf, sizeof buf, "killed by signal %d (%s)", WTERMSIG(status),
                  strsignal(WTERMSIG(status)));
  else
    std::snprintf(buf, sizeof buf, "wait status %d", status);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <path-to-quarn> <data-dir> <script.qs>\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  std::string program = fs::absolute(argv[1], ec).lexically_normal().string();
  std::string data_dir = fs::absolute(argv[2], ec).lexically_normal().string();
  std::string script_path = argv[3];

  Script script;
  if (!parse_script(script_path, &script)) return 2;

  signal(SIGPIPE, SIG_IGN);
  std::string base = fs::temp_directory_path(ec).string();
  if (ec) base = "/tmp";
  std::string templ = base + "/quarn-script-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) {
    std::fprintf(stderr, "cannot create a temporary directory in %s: %s\n", base.c_str(),
                 std::strerror(errno));
    return 2;
  }
  const std::string tmp = templ;
  const bool keep = std::getenv("QUARN_KEEP_TMP") != nullptr;
  auto cleanup = [&] {
    if (keep) {
      std::printf("working directory kept: %s\n", tmp.c_str());
    } else {
      std::error_code rm_ec;
      fs::remove_all(tmp, rm_ec);
    }
  };

  bool setup_ok = true;
  for (const auto& l : script.tavi) setup_ok &= append_line(fs::path(tmp) / ".tavi", l);
  for (const auto& [name, l] : script.files) setup_ok &= append_line(fs::path(tmp) / name, l);
  for (const auto& l : script.ui) setup_ok &= append_line(fs::path(tmp) / "session.ui", l);
  if (!setup_ok) {
    std::fprintf(stderr, "cannot write the files of the test in %s\n", tmp.c_str());
    cleanup();
    return 2;
  }

  std::optional<RunResult> run = run_program(program, script, tmp, data_dir);
  if (!run) {
    cleanup();
    return 2;
  }

  std::vector<std::string> tmp_paths{tmp};
  std::string real = fs::canonical(tmp, ec).string();
  if (!ec && real != tmp) tmp_paths.push_back(real);
  // The longer path first, so that one containing the other is replaced whole.
  std::sort(tmp_paths.begin(), tmp_paths.end(),
            [](const std::string& x, const std::string& y) { return x.size() > y.size(); });
  std::vector<std::string> actual = normalise(run->output, tmp_paths);

  bool pass = true;
  std::printf("%s\n", script_path.c_str());
  if (run->timed_out) {
    std::printf("FAIL: no end after %d seconds; the program was killed\n", timeout_seconds());
    pass = false;
  }
  if (run->output_overflow) {
    std::printf("FAIL: more than %zu bytes of output; the program was killed\n", kMaxOutputBytes);
    pass = false;
  }
  if (!run->timed_out && !run->output_overflow &&
      !(WIFEXITED(run->wait_status) && WEXITSTATUS(run->wait_status) == script.exit_status)) {
    std::printf("FAIL: expected exit status %d, got %s\n", script.exit_status,
                describe_status(run->wait_status).c_str());
    pass = false;
  }
  if (actual != script.expected) {
    std::printf("FAIL: the output differs from the expectation\n");
    print_diff(script.expected, actual);
    pass = false;
  }
  if (pass) {
    std::printf("PASS (%zu output lines)\n", actual.size());
  } else if (!keep) {
    std::printf("(set QUARN_KEEP_TMP=1 to keep the working directory)\n");
  }
  cleanup();
  return pass ? 0 : 1;
}
