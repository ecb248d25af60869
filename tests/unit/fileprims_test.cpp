// The file, print and trace primitives: the handle table, the text processing of templates and
// scanned lines, and the primitives driven through the reader and the evaluator on real files.
#include <dirent.h>
#include <gtest/gtest.h>

#include "../fixtures/core/interpreter_fixture.h"
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/fileprims.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/printer.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/value.h"
#include "core/varl.h"
#include "core/varnames.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// ---- The handle table -------------------------------------------------------------------------

class HandleTable : public ::testing::Test {
 protected:
  // The handle table outlives a single test, so streams left open here would take slots from the
  // next one. The full-table test needs all kMaxFileHandles slots free when it starts.
  void TearDown() override { close_all_handles(); }
};

// A handle is a number that scripts can invent, so a lookup has to recognise the whole value and
// not merely a slot index. The list includes small numbers and ones derived from the live handle:
// h + 256 and h - 256 share its low eight bits, and h | (1 << 30) differs from it in one high bit.
TEST_F(HandleTable, NumbersThatNameNoOpenStreamAreNotHandles) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  int32_t h = open_handle(f);
  ASSERT_GT(h, 0);
  EXPECT_EQ(handle_stream(h), f);
  for (int32_t made_up : {0, -1, 1, 255, 256, h + 1, h + 256, h - 256, h | (1 << 30)})
    EXPECT_EQ(handle_stream(made_up), nullptr) << made_up;
  EXPECT_TRUE(close_handle(h));
  EXPECT_EQ(handle_stream(h), nullptr);
  EXPECT_FALSE(close_handle(h));  // a second close is refused, never a double fclose
}

// A script may keep a handle's number after closing it. The next stream must therefore get a
// different number, or a write through the old number would land in the new file.
TEST_F(HandleTable, StaleHandleOfAReusedSlotIsRefused) {
  int32_t first = open_handle(std::tmpfile());
  ASSERT_GT(first, 0);
  ASSERT_TRUE(close_handle(first));
  std::FILE* g2 = std::tmpfile();
  int32_t second = open_handle(g2);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(handle_stream(first), nullptr);
  EXPECT_EQ(handle_stream(second), g2);
}

TEST_F(HandleTable, FullTableRefusesAndLeavesTheStreamToTheCaller) {
  for (int i = 0; i < kMaxFileHandles; ++i) ASSERT_GT(open_handle(std::tmpfile()), 0) << i;
  std::FILE* extra = std::tmpfile();
  // A refusal returns -1 and takes no ownership of the stream, so the caller still has to close
  // it. The count on the line after the fclose confirms that the refused stream took no slot.
  EXPECT_EQ(open_handle(extra), -1);
  std::fclose(extra);
  EXPECT_EQ(open_handle_count(), kMaxFileHandles);
  close_all_handles();
  EXPECT_EQ(open_handle_count(), 0);
}

// ---- Text processing --------------------------------------------------------------------------

std::string describe(const std::vector<TemplatePiece>& pieces) {
  // Renders the pieces as one tagged string, so that a whole split is compared at once, kinds and
  // order included. U marks an embedding whose end is missing on the line; its text keeps the
  // opening dollar sign, while an E piece loses both of its dollar signs.
  std::string out;
  for (const TemplatePiece& p : pieces) {
    const char* tag = p.kind == TemplatePiece::Text       ? "T"
                      : p.kind == TemplatePiece::Embedded ? "E"
                                                          : "U";
    out += std::string("[") + tag + ":" + p.text + "]";
  }
  return out;
}

// In these cases an embedding opens at a dollar sign followed by "(", "?" or "*", so "$5" and a
// lone "$" stay text. A backslash before the dollar sign also keeps it text, and the backslash
// remains in the piece. An empty line gives no pieces at all, not one empty piece.
TEST(TemplateLines, EmbeddingsAreCutOutOfTheirLine) {
  struct Case {
    const char* line;
    const char* pieces;
  } cases[] = {
      {"a $(1 +: 2)$ b", "[T:a ][E:(1 +: 2)][T: b]"},
      {"$?x$$*y$", "[E:?x][E:*y]"},
      {"price \\$(1 +: 2)$ stays", "[T:price \\$(1 +: 2)$ stays]"},
      {"cost $5 and $", "[T:cost $5 and $]"},
      {"$(a (b) c)$", "[E:(a (b) c)]"},
      {"$()$", "[E:()]"},
      {"x $(1 +: 2", "[T:x ][U:$(1 +: 2]"},
      {"v=$?x and more", "[T:v=][U:$?x and more]"},
      {"", ""},
      {"$", "[T:$]"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(split_template_line(c.line)), c.pieces) << c.line;
}

// Leading and trailing spaces produce no empty words, and a line of spaces alone gives an empty
// list. A tab does not separate words: "a\tb c" is two words.
TEST(ScannedLines, WordsSplitAtRunsOfSpaces) {
  EXPECT_EQ(split_words("  the  quick brown "),
            (std::vector<std::string>{"the", "quick", "brown"}));
  EXPECT_TRUE(split_words("    ").empty());
  EXPECT_EQ(split_words("a\tb c"), (std::vector<std::string>{"a\tb", "c"}));
}

TEST(ScannedLines, QuotePiecesFitAStringAndRejoinToTheLine) {
  std::vector<std::string> pieces;
  ASSERT_TRUE(cut_quote_line("hello   world", &pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{"hello   world"}));

  // The limit is inclusive: a word of exactly kQuotePieceMax characters is one piece. Cuts fall at
  // spaces, so the same word with one more character cannot be divided and the call returns false.
  std::string exact(kQuotePieceMax, 'a');
  ASSERT_TRUE(cut_quote_line(exact, &pieces));
  EXPECT_EQ(pieces, (std::vector<std::string>{exact}));
  EXPECT_FALSE(cut_quote_line(exact + "a", &pieces));  // one word longer than a piece

  std::string line;
  // Ten words of 6 characters and fifty of 7, each counted with its space, plus "end" make 413
  // characters, which must exceed one piece for the next assertion to hold.
  for (int i = 0; i < 60; ++i) line += "word" + std::to_string(i) + " ";
  line += "end";
  ASSERT_TRUE(cut_quote_line(line, &pieces));
  ASSERT_GT(pieces.size(), 1u);
  std::string rejoined;
  for (const std::string& p : pieces) {
    EXPECT_LE(p.size(), kQuotePieceMax);
    // Each cut uses up the one space it falls on, so joining the pieces with a single space has to
    // give back the exact line.
    rejoined += (rejoined.empty() ? "" : " ") + p;
  }
  EXPECT_EQ(rejoined, line);
}

// Pairs are replaced from left to right and the result is not scanned again. Three spaces are one
// pair and a single space, which leaves two; four are two pairs, which also leave two.
TEST(ScannedLines, EachPairOfSpacesBecomesOne) {
  EXPECT_EQ(squeeze_space_pairs("a  b"), "a b");
  EXPECT_EQ(squeeze_space_pairs("a   b"), "a  b");
  EXPECT_EQ(squeeze_space_pairs("a    b"), "a  b");
  EXPECT_EQ(squeeze_space_pairs("a b"), "a b");
}

// ---- The primitives -------------------------------------------------------------------------

int open_descriptors() {
  // The iterator's own descriptor on the directory is among the entries. It adds the same one to
  // every count, so comparing counts taken before and after an action is still exact.
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  // The stream closes when the function returns, so the whole text is in the file before an
  // expression opens it. An existing file is replaced.
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Drives the primitives as QUARN text on real files in a directory of the test's own. Calls of
// run() within one test share the variable list, so a handle bound to ?h in one call can be used
// in the next.
class FilePrims : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }

  void SetUp() override {
    char templ[] = "/tmp/quarn-fileprims-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    // error_report is a global of the interpreter, so the earlier value is kept and put back in
    // TearDown; otherwise the setting would leak into other tests of the same process.
    saved_error_report_ = g.error_report;
    g.error_report = true;
    vl_ = mkvlist();
    ASSERT_NE(vl_, nullptr);
    enter_used(vl_);
  }

  void TearDown() override {
    release_varl(vl_);
    release_pool(&sp_);
    close_all_handles();
    g.error_report = saved_error_report_;
    // Some tests switch on the trace, mark the database open or install lookup functions.
    // Resetting all of it here rather than in those tests also covers one that stops early at a
    // failed assertion.
    g.prim_trace = false;
    g.odb_open = false;
    set_file_prim_database({});
    std::error_code ec;
    // The overload with an error code does not throw for a file system error, so a failed removal
    // cannot turn into an exception in the teardown.
    fs::remove_all(dir_, ec);
  }

  // A path in the test's directory, as the text of a QUARN string.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Evaluates every expression of `text` under the test's one variable list; the printed
  // (re-readable) result of the last, or "FAIL".
  std::string run(const std::string& text) {
    return testing_support::eval_text(text, vl_, &er_, &pos_, &sp_);
  }

  // `run` with standard output captured into *out.
  std::string run_capturing(const std::string& text, std::string* out) {
    // Googletest allows one capture of standard output at a time, so a test must not call this
    // while it holds a capture itself. Each call replaces the previous contents of *out.
    testing::internal::CaptureStdout();
    std::string r = run(text);
    std::fflush(stdout);
    *out = testing::internal::GetCapturedStdout();
    return r;
  }

  fs::path dir_;
  bool saved_error_report_ = true;
  varl* vl_ = nullptr;
  spkette sp_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  EvalRec er_;
  Block* pos_ = nullptr;
};

TEST_F(FilePrims, PrintToANamedFileWritesExactlyThePrintedText) {
  std::string f = path("o.txt");
  // By default strings are written without quotes, with \n as a real line feed, and 5L as 5. The
  // result is an empty text, not the file name.
  EXPECT_EQ(run("(\"" + f + "\" print: \"a\\n\" b (c \"d\" 5L)')"), "");
  EXPECT_EQ(file_text(f), "a\nb (c d 5)");
  // With (format no)' the values keep the form in which they can be read again: the quotes and the
  // L stay.
  EXPECT_EQ(run("(\"" + f + "\" print: (format no)' \"s\" 5L)"), "");
  EXPECT_EQ(file_text(f), "\"s\" 5L");  // "w": the earlier text is gone
  EXPECT_EQ(run("(\"" + f + "\" print: (format yes obj)' x)"), "\"" + f + "\"");
}

TEST_F(FilePrims, PrintToAHandleAppendsUntilClosedThenFails) {
  std::string f = path("h.txt");
  int before = open_descriptors();
  // The file is opened once with "w" and stays open between the sends, so the second print:
  // continues after the first and the file ends up as "onetwo".
  std::string handle = run("(`?h is: (\"" + f + "\" fopen: w)) (?h print: one) (?h print: two) ?h");
  ASSERT_EQ(handle.back(), 'L');
  EXPECT_EQ(open_descriptors(), before + 1);
  EXPECT_EQ(run("(?h fclose:)"), handle);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(file_text(f), "onetwo");
  std::string out;
  EXPECT_EQ(run_capturing("(?h print: x)", &out), "FAIL");
  // The message prints the number with a lower-case l, while the printed value ends in L. The last
  // character of the handle's text is therefore cut off and replaced: 300L would appear as 300l.
  EXPECT_EQ(out, "Wrong File pointer " + handle.substr(0, handle.size() - 1) + "l\n");
}

// Only the number of open descriptors is compared, not the answers. The sends cover successful
// scans and prints, a destination in a directory that does not exist, and a missing template.
TEST_F(FilePrims, NamedFilesAreClosedOnEveryPath) {
  std::string f = path("in.txt");
  write_file(f, "a b\n(c\n");
  std::string tpl = path("t.tpl");
  write_file(tpl, "x $(1 +: 1)$\n");
  int before = open_descriptors();
  std::string out;
  run_capturing("(\"" + f + "\" scan: line) (\"" + f + "\" scan: quote) (\"" + f + "\" scan:)", &out);
  run_capturing("(\"" + path("o.txt") + "\" print: x) (\"" + path("none/o.txt") + "\" print: x)",
                &out);
  run_capturing("(\"" + tpl + "\" frew: \"" + path("r.txt") + "\")", &out);
  // The template exists but the destination cannot be created, so the failure comes with one file
  // possibly open already; that one has to be closed too.
  run_capturing("(\"" + tpl + "\" frew: \"" + path("none/r.txt") + "\")", &out);
  run_capturing("(\"" + path("missing") + "\" frew: \"" + path("r2.txt") + "\")", &out);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_FALSE(fs::exists(path("r2.txt")));  // nothing is created for a missing template
}

TEST_F(FilePrims, TemplateExpansionReplacesEmbeddingsInPlace) {
  std::string tpl = path("t.tpl");
  // One line for each rule: an embedding within text, an escaped dollar sign, two embeddings on
  // one line, and a last line without a line feed. The variable ?x is bound by the caller, so the
  // embeddings must be evaluated under the caller's variable list.
  write_file(tpl, "a $(1 +: 2)$ b\nkeep \\$(x)$\n$?x$-$(\"s\" if:)$\nno feed");
  std::string dest = path("out.txt");
  EXPECT_EQ(run("(`?x is: 7) (\"" + tpl + "\" frew: \"" + dest + "\")"), "\"" + tpl + "\"");
  // The escaped line comes out with its backslash, a string keeps its quotes, and the last line
  // gains the line feed it lacked in the template.
  EXPECT_EQ(file_text(dest), "a 3 b\nkeep \\$(x)$\n7-\"s\"\nno feed\n");
}

TEST_F(FilePrims, TemplateExpansionRunsUnderSelfWhenAnObjectIsGiven) {
  std::string tpl = path("t.tpl");
  write_file(tpl, "[$(SELF if:)$]\n");
  std::string dest = path("out.txt");
  // The third operand, Counter, becomes SELF inside the embeddings, which is why the template's
  // "$(SELF if:)$" expands to Counter.
  EXPECT_EQ(run("(\"" + tpl + "\" frew: \"" + dest + "\" Counter)"), "\"" + tpl + "\"");
  EXPECT_EQ(file_text(dest), "[Counter]\n");
}

TEST_F(FilePrims, FailedEvaluationInATemplateFailsAndClosesBothFiles) {
  std::string tpl = path("t.tpl");
  // The text "(a" has no closing parenthesis, and chstr: is expected to fail on it. "x " comes
  // before the embedding and is already written by then; " y" and the line after it must not
  // follow.
  write_file(tpl, "before\nx $(\"(a\" chstr:)$ y\nafter\n");
  std::string dest = path("out.txt");
  int before = open_descriptors();
  std::string out;
  EXPECT_EQ(run_capturing("(\"" + tpl + "\" frew: \"" + dest + "\")", &out), "FAIL");
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(file_text(dest), "before\nx ");  // the expansion ends at the failure
}

TEST_F(FilePrims, TemplateIsNeverWrittenOverItself) {
  std::string tpl = path("t.tpl");
  write_file(tpl, "a $(1 +: 2)$\n");
  std::string out;
  // Opening the destination for writing would empty the template before it was read. The unchanged
  // contents matter here as much as the NIL.
  EXPECT_EQ(run_capturing("(\"" + tpl + "\" frew: \"" + tpl + "\")", &out), "NIL");
  EXPECT_EQ(file_text(tpl), "a $(1 +: 2)$\n");
}

TEST_F(FilePrims, HandleReadsContinueWhereTheLastReadStopped) {
  std::string f = path("in.txt");
  write_file(f, "x\nhello world\n(a\n b) c\r\nlast\r\n");
  EXPECT_EQ(run("(`?h is: (\"" + f + "\" fopen: r)) (?h scan:)"), "x");
  // The line feed ending the expression's line went with it: "quote" reads the next line.
  EXPECT_EQ(run("(?h scan: quote)"), "\"hello world\"");
  // An expression may span lines: reading goes on past the first line feed until the parenthesis
  // closes, then takes the rest of that line.
  EXPECT_EQ(run("(?h scan:)"), "(a b) c");
  EXPECT_EQ(run("(?h scan: quote)"), "\"last\"");  // no carriage return left over
  EXPECT_EQ(run("(?h scan: line)"), "NIL");
}

TEST_F(FilePrims, LinesThatDoNotFitAStringGiveNil) {
  std::string f = path("in.txt");
  std::string word127(127, 'w');
  std::string long_line;
  while (long_line.size() <= kMaxScanLine) long_line += "abc ";
  // The first line is a single word of 127 characters with no space to cut at. The second is built
  // from groups of four characters and ends one to four characters above kMaxScanLine.
  write_file(f, word127 + "\n" + long_line + "\n");
  std::string out;
  EXPECT_EQ(run_capturing("(\"" + f + "\" scan: line)", &out), "NIL");
  EXPECT_EQ(out, "scan: the line does not fit\n");
  EXPECT_EQ(run_capturing("(\"" + f + "\" scan: quote)", &out), "NIL");
  EXPECT_EQ(out, "scan: the line does not fit\n");
  // A line of exactly the limit is read.
  std::string fits(kMaxScanLine, 'a');
  // A space at 100, 201, 302 and so on makes words of at most 100 characters, so no single word is
  // too long and only the length of the whole line is tested.
  for (std::size_t i = 100; i < fits.size(); i += 101) fits[i] = ' ';
  write_file(f, fits + "\n");
  EXPECT_NE(run("(\"" + f + "\" scan: line)"), "NIL");
}

TEST_F(FilePrims, ChstrRefusesTextsLongerThanAString) {
  // The limit counts the parentheses: two of them and kMaxChstrText - 2 letters are exactly the
  // limit, and one more letter below is refused.
  std::string fits = "(" + std::string(kMaxChstrText - 2, 'a') + ")";
  std::string out;
  EXPECT_EQ(run("(`" + fits + " chstr:)"), "\"" + fits + "\"");
  std::string too_long = "(" + std::string(kMaxChstrText - 1, 'a') + ")";
  EXPECT_EQ(run_capturing("(`" + too_long + " chstr:)", &out), "NIL");
  EXPECT_EQ(out, "String is too long!\n");
}

// The three statistics lines, as numbers: free list, variable-list blocks, scratch blocks and
// object-pool bytes.
std::vector<long long> statistics_numbers(const std::string& out) {
  std::vector<long long> numbers;
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);  // the title
  while (std::getline(lines, line)) {
    for (std::size_t i = 0; i < line.size();) {
      if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      std::size_t used = 0;
      // stoll reports how many characters it used, so the scan continues after the whole number
      // instead of reading its remaining digits again. "12 x 7" gives 12 and 7.
      numbers.push_back(std::stoll(line.substr(i), &used));
      i += used;
    }
  }
  return numbers;
}

TEST_F(FilePrims, MemoryStatisticsShowTheRealCounters) {
  std::string first;
  ASSERT_EQ(run_capturing("(x test_on: 200)", &first), "x");
  std::vector<long long> a = statistics_numbers(first);
  ASSERT_EQ(a.size(), 4u) << first;

  spkette scratch{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  spkette objects{nullptr, nullptr, nullptr, 0, kObjectPool, nullptr};
  spkette bindings{nullptr, nullptr, nullptr, 0, kVarlPool, nullptr};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(GETBLOCK(&scratch), 0);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(GETBLOCK(&objects), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(GETBLOCK(&bindings), 0);
  std::string second;
  ASSERT_EQ(run_capturing("(x test_off: 200)", &second), "x");
  std::vector<long long> b = statistics_numbers(second);
  ASSERT_EQ(b.size(), 4u) << second;
  // The counters cover the whole process, so differences are compared rather than totals. They
  // come out exact only if the second run adds no lasting block of its own. Two object blocks
  // raise the byte figure by 1024, which is 512 for each.
  EXPECT_EQ(b[1] - a[1], 3);
  EXPECT_EQ(b[2] - a[2], 5);
  EXPECT_EQ(b[3] - a[3], 1024);
  // The free list is compared with the live counter, so nothing between the printed statistics and
  // this line may take or return a block.
  EXPECT_EQ(b[0], static_cast<long long>(pool_counters().free_count));
  release_pool(&scratch);
  release_pool(&objects);
  release_pool(&bindings);
}

TEST_F(FilePrims, PrimitiveTraceLabelsFollowTheSwitch) {
  std::string out;
  run_capturing("(x test_on: 0) (NIL print: a) (\"" + path("none") + "\" scan: line)", &out);
  EXPECT_NE(out.find("print:\na"), std::string::npos) << out;
  EXPECT_NE(out.find("scan:\n"), std::string::npos) << out;
  // The comparison is exact: once the switch is off, neither print: nor the test_off: send itself
  // leaves a label in the output.
  run_capturing("(x test_off: 0) (NIL print: a)", &out);
  EXPECT_EQ(out, "a");
}

// An object database that knows one object, "Counter" in world "Demo".
int find_counter(const char* object, const char* world) {
  // Zero means found; the other value stands for not found. The names are compared exactly, so
  // "Counter/Other" would not match and the primitive has to remove the world part before it asks.
  return std::string(object) == "Counter" && std::string(world) == "Demo" ? 0 : 2;
}
int resolve_nothing(const char*) { return 1; }

TEST_F(FilePrims, InAsksTheDatabaseWhenOneIsOpen) {
  std::string out;
  EXPECT_EQ(run_capturing("(Counter in: Demo)", &out), "NIL");
  EXPECT_EQ(out, "Activate TAVI Browser and select a base!\n");
  FilePrimDatabase db;
  db.find_in_world = find_counter;
  db.resolve_object = resolve_nothing;
  set_file_prim_database(db);
  // The lookup functions and this flag are set separately; TearDown clears both.
  g.odb_open = true;
  EXPECT_EQ(run("(Counter/Other in: Demo)"), "Counter/Demo");
  EXPECT_EQ(run("(Counter in: Elsewhere)"), "NIL");
  // The backquoted variable receives the answer as well, and the second expression reads it back.
  EXPECT_EQ(run("(Counter in: Demo `?w) ?w"), "Counter/Demo");
  // Code 18 fails the primitive when the name does not resolve.
  EXPECT_EQ(run("(x test_on: 18 nobody)"), "FAIL");
}

}  // namespace
}  // namespace quarn
