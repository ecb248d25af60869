// The host services of the console: the current output file, the shell: primitive with its
// command assembly, the console title sequence, and the window cascade.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/printer.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "host/output.h"
#include "host/placement.h"
#include "host/shell.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh directory that is the working directory while the test runs.
class InTempDir : public ::testing::Test {
 protected:
  // The tests use relative file names, so changing the working directory keeps all that they
  // create inside the temporary one. The old directory is noted before the change because TearDown
  // has to return to it.
  void SetUp() override {
    char templ[] = "/tmp/quarn-host-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaving the output file comes first, so it is closed before its directory is removed.
    // Changing back to the old directory must also precede the removal, or the process would be
    // left in a directory that no longer exists.
    output_to_console();
    set_output_title_listener(nullptr);
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path old_;
};

// ---- The current output file ------------------------------------------------------------------

std::vector<std::string> titles_heard;
// The listener is a plain function with no object behind it, so what it hears is collected in a
// variable outside the fixture. A test has to clear that before it starts.
void hear_title(const std::string& t) { titles_heard.push_back(t); }

using OutputFile = InTempDir;

TEST_F(OutputFile, ChoosingAndLeavingAFileChangesStateAndTitle) {
  titles_heard.clear();
  set_output_title_listener(hear_title);
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[Console]");

  ASSERT_TRUE(choose_output_file("log.txt"));
  ASSERT_NE(current_output_file(), nullptr);
  EXPECT_EQ(output_stream(), current_output_file());
  EXPECT_EQ(current_output_path(), "log.txt");
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[log.txt]");

  output_to_console();
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(output_stream(), stdout);
  EXPECT_TRUE(current_output_path().empty());
  // One title is announced for each change, in order. The title at the start was not announced; it
  // is only available by asking.
  EXPECT_EQ(titles_heard, (std::vector<std::string>{"Msg Input to QUARN.  Output:[log.txt]",
                                                    "Msg Input to QUARN.  Output:[Console]"}));
}

TEST_F(OutputFile, CancelledChoiceLeavesTheConsole) {
  // An empty name stands for a cancelled choice and counts as success, so the caller gets true
  // although no file is open.
  EXPECT_TRUE(choose_output_file(""));
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[Console]");
}

TEST_F(OutputFile, FileThatCannotBeOpenedIsReportedAndLeavesTheConsole) {
  // A working file is chosen first to show that a failed choice does not fall back to it: the
  // output goes to the console.
  ASSERT_TRUE(choose_output_file("first.txt"));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(choose_output_file("no/such/dir/x.txt"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open error no/such/dir/x.txt\n");
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[Console]");

  std::string too_long(kMaxOutputPath + 1, 'p');
  testing::internal::CaptureStdout();
  // A name one character over the limit is refused outright, not shortened and opened under
  // another name.
  EXPECT_FALSE(choose_output_file(too_long));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(too_long));
}

TEST_F(OutputFile, ChosenFileIsAppendedTo) {
  { std::ofstream("log.txt") << "old\n"; }
  ASSERT_TRUE(choose_output_file("log.txt"));
  std::fputs("new\n", current_output_file());
  // The file is read straight afterwards, so leaving it has to write out whatever its stream still
  // buffers.
  output_to_console();
  EXPECT_EQ(file_text("log.txt"), "old\nnew\n");
}

TEST_F(OutputFile, ResumeThatFailsFallsBackToTheConsole) {
  fs::create_directory("sub");
  ASSERT_TRUE(choose_output_file("sub/log.txt"));
  // Suspending closes the file but remembers its path so that it can be reopened. Removing the
  // directory makes that reopening fail, and the path is then forgotten as well.
  ASSERT_TRUE(suspend_output_file());
  EXPECT_EQ(current_output_file(), nullptr);
  EXPECT_EQ(current_output_path(), "sub/log.txt");  // kept while suspended
  fs::remove_all("sub");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(resume_output_file());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenError NwStdout\n");
  EXPECT_TRUE(current_output_path().empty());
  EXPECT_EQ(output_title(), "Msg Input to QUARN.  Output:[Console]");
}

// ---- The console title --------------------------------------------------------------------------

TEST(ConsoleTitle, SequenceCarriesOnlyPrintableCharacters) {
  EXPECT_EQ(title_sequence("QUARN Console"), "\033]0;QUARN Console\007");
  // The bell character would end the sequence early and the escape character would start another,
  // so both are dropped along with the line feed. The "]0;" left behind is printable and harmless
  // as part of the title.
  EXPECT_EQ(title_sequence("a\007b\033]0;c\n"), "\033]0;ab]0;c\007");
}

// ---- Command lines ----------------------------------------------------------------------------

TEST(CommandLine, FileNamesAreQuotedForTheShell) {
  // Inside single quotes the shell leaves $, ; and backquotes alone, so only the single quote
  // needs work: it closes the quoting, adds an escaped quote and opens it again. The empty name
  // becomes '' and so remains an argument.
  struct Case {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"x.txt", "'x.txt'"},
      {"my file", "'my file'"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf x);`y`", "'$(rm -rf x);`y`'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_quote(c.text), c.quoted) << c.text;
}

TEST(CommandLine, AssemblyAddsTheRedirectionsInOrder) {
  std::string file = "x.txt";
  EXPECT_EQ(assemble_command_line("ls", nullptr, ""), "ls");
  EXPECT_EQ(assemble_command_line("ls", &file, ""), "ls  >  'x.txt'");
  EXPECT_EQ(assemble_command_line("ls", nullptr, "out.log"), "ls  >>  'out.log'");
  // A null file means no ">" and an empty log name means no ">>". A POSIX shell applies
  // redirections from left to right, so with both the output goes to out.log and x.txt is merely
  // created or emptied.
  EXPECT_EQ(assemble_command_line("ls", &file, "out.log"), "ls  >  'x.txt'  >>  'out.log'");
}

TEST(CommandLine, LongerThanTheLimitIsRefusedNotCut) {
  std::string exact(kMaxCommandLine, 'e');
  EXPECT_EQ(assemble_command_line(exact, nullptr, ""), exact);
  EXPECT_EQ(assemble_command_line(exact + "e", nullptr, ""), std::nullopt);
  std::string file = "f";
  // The redirection to 'f' takes 8 characters, so this command fills the line exactly to the
  // limit. One more character must give no command at all, since a line cut short could do
  // something else.
  std::string room(kMaxCommandLine - std::string("  >  'f'").size(), 'c');
  EXPECT_TRUE(assemble_command_line(room, &file, ""));
  EXPECT_FALSE(assemble_command_line(room + "c", &file, ""));
}

// ---- shell: through the evaluator ---------------------------------------------------------------

class ShellPrim : public InTempDir {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }
  void SetUp() override {
    InTempDir::SetUp();
    vl_ = mkvlist();
    enter_used(vl_);
  }
  void TearDown() override {
    release_varl(vl_);
    release_pool(&sp_);
    InTempDir::TearDown();
  }
  // The printed result of one expression, standard output captured into *out.
  std::string run(const std::string& text, std::string* out) {
    Val* e = read_text(text.c_str(), &sp_);
    if (e == nullptr) return "READ FAILED";
    Ctx cx{vl_, &er_, &pos_, &sp_};
    // The capture starts after the text has been read, so *out holds what the evaluation printed.
    // A text that cannot be read gives "READ FAILED", distinct from the "FAIL" of an evaluation.
    testing::internal::CaptureStdout();
    Val* r = evaluate(e, cx);
    std::fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return r == nullptr ? "FAIL" : print_to_string(r, kModeReadable, false);
  }
  varl* vl_ = nullptr;
  spkette sp_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  EvalRec er_;
  Block* pos_ = nullptr;
};

TEST_F(ShellPrim, OutputFileReceivesPrintAndCommandOutputInOrder) {
  ASSERT_TRUE(choose_output_file("session.log"));
  std::string out;
  EXPECT_EQ(run("(NIL print: \"one\\n\")", &out), "");
  // print: writes through the program's own stream, while the command writes to the same file
  // through the shell. "one" must therefore be flushed before the command runs, and the file
  // reopened for appending, or the three lines would change order or be lost.
  EXPECT_EQ(run("(\"echo two\" shell:)", &out), "\"echo two\"");
  EXPECT_EQ(run("(NIL print: \"three\\n\")", &out), "");
  EXPECT_EQ(out, "");  // nothing reached the console
  EXPECT_EQ(current_output_path(), "session.log");
  ASSERT_NE(current_output_file(), nullptr);  // reopened after the command
  output_to_console();
  EXPECT_EQ(file_text("session.log"), "one\ntwo\nthree\n");
}

TEST_F(ShellPrim, ArgumentFileTakesTheOutputAndRunsNothingElse) {
  std::string out;
  // The file name holds a quote and a semicolon. Without quoting, the shell would run "touch
  // pwned" as a second command; here the whole text is the name of one file.
  EXPECT_EQ(run("(\"echo hi\" shell: \"a'b; touch pwned\")", &out), "\"echo hi\"");
  EXPECT_EQ(file_text("a'b; touch pwned"), "hi\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_EQ(out, "");
}

TEST_F(ShellPrim, RefusedCommandsRunNothing) {
  std::string out;
  // The first command is a bare name instead of a string, and the next one has a list as its
  // argument. Both are refused with NIL before a shell is started.
  EXPECT_EQ(run("(touch shell:)", &out), "NIL");
  EXPECT_EQ(run("(\"touch made.txt\" shell: (a b)')", &out), "NIL");
  // The command fits a string, but with its quoted argument file the line passes 127.
  std::string command = "touch made.txt" + std::string(90, ' ');
  // The command has 14 + 90 = 104 characters, the redirection sign with its spaces 5, and the
  // quoted name 27, which makes 136. The padding is blanks, so the command would still create
  // made.txt if it ran.
  EXPECT_EQ(run("(\"" + command + "\" shell: \"" + std::string(25, 'f') + "\")", &out), "NIL");
  EXPECT_EQ(out, "shell: the command line would be longer than 127 characters\n");
  EXPECT_FALSE(fs::exists("made.txt"));
}

// ---- The window cascade -----------------------------------------------------------------------

TEST(Placement, CascadeWrapsAtItsLimits) {
  CascadePosition cascade;
  PlacementRequest request;  // mode 0
  std::vector<ScreenPoint> seen;
  // Both coordinates advance with each call but wrap independently: x by 30 up to 690, then to 0;
  // y by 35 up to 490, then to 30. The same cascade object has to be passed each time, since it
  // carries the position.
  for (int i = 0; i < 24; ++i) seen.push_back(compute_placement(request, cascade).origin);
  EXPECT_EQ(seen[0].x, 30);
  EXPECT_EQ(seen[22].x, 690);
  EXPECT_EQ(seen[23].x, 0);   // the 24th call
  EXPECT_EQ(seen[13].y, 490);
  EXPECT_EQ(seen[14].y, 30);  // the 15th call
  EXPECT_EQ(seen[15].y, 65);
  Placement p = compute_placement(request, cascade);
  EXPECT_TRUE(p.move && p.to_bottom && p.redraw_frame);
}

TEST(Placement, EveryModeAdvancesTheCascade) {
  CascadePosition cascade;
  PlacementRequest right;
  right.mode = kPlaceRight;
  right.offset = 200;
  Placement p = compute_placement(right, cascade);
  EXPECT_EQ(p.origin.x, 500);
  // The offset is added to a base of 30, giving 230, while x is fixed at 500. The cascade position
  // does not show in the result but still moves on.
  EXPECT_EQ(p.origin.y, 230);
  EXPECT_FALSE(p.to_bottom || p.redraw_frame);
  PlacementRequest top_left;
  top_left.mode = kPlaceTopLeft | 0x10000;  // only the low 16 bits select the mode
  p = compute_placement(top_left, cascade);
  EXPECT_EQ(p.origin.x, 0);
  EXPECT_EQ(p.origin.y, 30);
  PlacementRequest unknown;
  unknown.mode = 7;
  // An unknown mode leaves the window where it is, yet it counts as a step of the cascade.
  EXPECT_FALSE(compute_placement(unknown, cascade).move);
  PlacementRequest cascade_mode;
  p = compute_placement(cascade_mode, cascade);
  // Three calls in other modes came before, so this one stands at 4 * 30 = 120 and 4 * 35 = 140.
  EXPECT_EQ(p.origin.x, 120);  // the fourth step
  EXPECT_EQ(p.origin.y, 140);
}

TEST(Placement, CentredOnTheParentOrTheDesktop) {
  CascadePosition cascade;
  PlacementRequest r;
  r.mode = kPlaceCentred;
  r.window_width = 200;
  r.window_height = 100;
  r.desktop = {0, 0, 1000, 800};
  Placement p = compute_placement(r, cascade);
  // Centred on the desktop: (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350. The offset set below
  // moves only y, to 450.
  EXPECT_EQ(p.origin.x, 400);
  EXPECT_EQ(p.origin.y, 350);
  r.offset = 100;
  p = compute_placement(r, cascade);
  EXPECT_EQ(p.origin.y, 450);
  r.offset = 0;
  // A parent takes precedence over the desktop. Its last two numbers are width and height: x is
  // 100 + (400 - 200) / 2 = 200 and y is 50 + (300 - 100) / 2 = 150.
  r.parent_client = ScreenRect{100, 50, 400, 300};
  p = compute_placement(r, cascade);
  EXPECT_EQ(p.origin.x, 200);
  EXPECT_EQ(p.origin.y, 150);
  EXPECT_FALSE(p.to_bottom || p.redraw_frame);
}

}  // namespace
}  // namespace quarn
