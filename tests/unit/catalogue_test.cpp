// Tests of the message catalogue: the generated ERROR.msg against the table of
// message numbers, the lookup of the file, and the safe expansion of conversions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/interp.h"
#include "core/catalogue.h"
#include "core/installation.h"

namespace quarn {
namespace {

// ---------------------------------------------------------------------------------------
// The table of numbers in use, copied from the design (not from data/messages.txt).
// ---------------------------------------------------------------------------------------

const char* const kTableRows[] = {
    "152-157, 159-161, 165-168, 409",
    "129, 130 (2), 131-139",
    "24-25, 27, 29-30, 257 (1)",
    "0 (1), 3-7, 63, 164",
    "8, 10-11, 12 (1), 13-16, 17 (3), 19, 21, 170, 410 (2)",
    "2 (2), 85 (1), 89 (1), 169, 171-175, 177-180, 260-261, 263",
    "20",
    "297, 363-367, 374-377",
    "355-362, 368-373, 422 (2), 423 (2)",
    "28, 350-352, 354, 378-379, 384, 391, 398, 419-421",
    "14, 27, 62, 133, 322, 381-383, 385-387, 389-391, 394-395, 396 (1), 397 (3), 417, "
    "418 (1), 424-427",
    "89 (1), 286-287",
    "187-188, 198-200",
    "35 (5), 55 (1), 57 (2), 59, 112 (3), 140 (5), 142 (4), 143 (5), 151, 181 (3), 182 (4), "
    "183-184",
    "189 (1), 190 (1), 201-206, 208-215",
    "32, 185-187, 191, 192 (2), 193, 196, 207, 217-219, 221",
    "8, 14, 49, 51-53, 61, 67, 90 (1), 110, 262, 272, 275-276, 300-301, 305-306, 308-309, "
    "321, 330-333, 402, 404-406, 411-412",
    "27, 62, 148 (1), 149 (1), 193-195, 216, 222, 243-246, 248-252, 254-256, 257 (1), 258, "
    "266-267, 268 (1), 269-270, 271 (1), 284-285, 399",
    "27, 62",
    "31, 34 (5), 35 (5), 36 (5), 37, 38 (5), 39 (0/1), 40 (5), 41 (5), 42 (2), 43 (5), "
    "44 (1), 45 (5), 46 (1), 47, 48 (2), 50 (2), 52 (3), 54, 56 (3), 58, 60, 62, 64, 65 (3), "
    "66 (2), 67 (3), 68, 69 (2), 70 (1), 71 (2), 72 (1), 73 (3), 74 (1), 75 (3), 76-77, 79, "
    "80 (5), 81 (2), 82 (3), 83 (1/2), 84 (2), 86 (4), 87, 88 (4), 92 (6), 94 (1), 95 (1), "
    "96 (1), 97 (1), 98 (1), 99 (1), 100 (1), 101-103, 105-108, 110, 112 (3), 114 (2), "
    "116-120, 121 (4), 122 (3), 123 (3), 124 (1), 125, 126 (1/2), 127, 128 (3), 194",
    "147, 183, 223-229, 230 (3), 231, 232 (4), 233-242",
    "14, 83 (1/2), 289-291, 293-296, 298-299, 302-303, 310, 314-315, 317-318, 322, 324-329, "
    "335-336, 338-339, 342-347, 348 (3), 349, 405, 410 (2)",
    "392-393",
    "9 (1), 126 (1/2)",
    "343",
};

// Same syntax as the rows above, so parse_row reads both. No item carries a count: the first test
// below demands that each of these numbers is also in kTableRows and takes no arguments there.
const char kTraceOnly[] =
    "4-7, 19-21, 24, 32, 136-139, 151, 159-161, 164-166, 170-175, 177-178, 180, 184, 196, "
    "198-211, 213-219, 221-222, 237-239, 241, 248-249, 258, 263, 276, 287, 291, 299, 301, "
    "310, 317, 329, 331, 338, 349-352, 354, 363, 365, 377, 386-387, 389-390, 393, 399, 417, "
    "419, 421";

// Numbers that the database primitives print although the table does not list them: the
// refusals of load: (264, 265) and the trace label of new: (334), all without arguments.
const std::set<int> kUsedBeyondTheTable = {264, 265, 334};

// Where the table gives two counts, the count the catalogue uses (data/messages.txt says
// why): the count of the main caller.
const std::map<int, int> kChosenCount = {{39, 1}, {83, 1}, {126, 1}};

// Arguments that the callers pass as numbers (all other arguments are texts):
// 130 token kind and text (the reader), 396 and 397 block counts (file primitives), 422 the receiver's
// value and the selector (arithmetic).
const std::map<int, std::string> kNumberKinds = {
    {130, "ds"}, {396, "d"}, {397, "ddd"}, {422, "ds"}};

// One mention of a number in one row. Rows overlap, so a number can collect several entries: 27
// stands in four rows and gets four, which expected() merges into a single count.
struct Entry {
  std::optional<std::string> count;  // as written: "3", "0/1"; none when printed bare
};

// Parses "a-b, c (n), ..." into number -> counts seen.
void parse_row(const std::string& row, std::map<int, std::vector<Entry>>& into) {
  std::stringstream ss(row);
  std::string item;
  while (std::getline(ss, item, ',')) {
    size_t b = item.find_first_not_of(' ');
    // An empty item, as a doubled comma would give, fails here. ASSERT returns from this function
    // alone, so the caller carries on with the entries gathered so far.
    ASSERT_NE(b, std::string::npos) << row;
    item = item.substr(b);
    int from = 0, to = 0;
    // Sixteen bytes hold the 15 characters that the scan limit below lets through, plus the
    // closing zero.
    char count[16] = {};
    Entry e;
    // The range form must be tried first, since a plain %d would also accept "152-157" and stop at
    // 152. "130 (2)" yields one value here, because a blank stands in place of the dash, and goes
    // on to the counted form; "20" goes on to the last one.
    if (std::sscanf(item.c_str(), "%d-%d", &from, &to) == 2) {
    } else if (std::sscanf(item.c_str(), "%d (%15[0-9/])", &from, count) == 2) {
      // The failed range scan has filled `from` but left `to` at 0, which the range check below
      // would reject for a number above 0.
      to = from;
      e.count = count;
    } else {
      ASSERT_EQ(std::sscanf(item.c_str(), "%d", &from), 1) << item;
      to = from;
    }
    ASSERT_LE(from, to) << item;
    // The numbers of a range share the same entry: "3-7" adds a bare one to 3, 4, 5, 6 and 7.
    for (int n = from; n <= to; ++n) into[n].push_back(e);
  }
}

// The merged tables that the catalogue is checked against. A number absent from `kinds` is not in
// the table; one present with an empty string is in use without arguments.
struct Expected {
  std::map<int, std::string> kinds;  // number -> one letter per argument: 's' text, 'd' number
  std::set<int> trace_only;
};

// Built on the first call and kept, so a contradiction in the tables is reported in whichever test
// asks first. The lambda returns a value, which rules out ASSERT inside it; its checks use EXPECT
// and carry on.
const Expected& expected() {
  static const Expected e = [] {
    Expected r;
    std::map<int, std::vector<Entry>> seen;
    for (const char* row : kTableRows) parse_row(row, seen);
    for (auto& [n, entries] : seen) {
      // Stays empty until a row gives a count, so bare mentions do not compete with counted ones:
      // 52 is bare within "51-53" and has (3) in another row, and ends with 3.
      std::optional<int> count;
      for (const Entry& en : entries) {
        if (!en.count) continue;
        int c = 0;
        if (en.count->find('/') != std::string::npos) {
          // A slash marks two counts: "39 (0/1)" takes 1 from kChosenCount. If no choice is
          // recorded the test fails and 0 stands in, so the numbers after it are still checked.
          auto it = kChosenCount.find(n);
          EXPECT_NE(it, kChosenCount.end()) << "no choice recorded for message " << n;
          c = it == kChosenCount.end() ? 0 : it->second;
        } else {
          c = std::atoi(en.count->c_str());
        }
        // Two Parts giving two different single counts would be a contradiction.
        EXPECT_TRUE(!count || *count == c) << "message " << n;
        count = c;
      }
      int c = count.value_or(0);
      auto k = kNumberKinds.find(n);
      // Arguments are texts unless kNumberKinds says otherwise: "34 (5)" becomes "sssss", while
      // "130 (2)" takes "ds".
      std::string kinds = k != kNumberKinds.end() ? k->second : std::string(c, 's');
      // The recorded kinds must be as long as the count in the table, so a new count for 130, 396,
      // 397 or 422 needs the matching change in kNumberKinds.
      EXPECT_EQ(kinds.size(), static_cast<size_t>(c)) << "message " << n;
      r.kinds[n] = kinds;
    }
    std::map<int, std::vector<Entry>> trace;
    parse_row(kTraceOnly, trace);
    for (auto& [n, entries] : trace) r.trace_only.insert(n);
    return r;
  }();
  return e;
}

// The kinds of the conversions of a catalogue text: 'd' integer, 's' text, 'f' real, 'c'
// character; '?' for anything that is not a valid conversion.
std::string conversion_kinds(const std::string& text) {
  // Each conversion is walked in printf order: flags, width, precision, length, then the letter.
  // "%-5d of %s" gives "ds". A width of * is not accepted and ends as '?', which equals no
  // expected kind and so fails the record.
  std::string kinds;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    ++i;
    while (i < text.size() && std::strchr("-+ #0", text[i])) ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    while (i < text.size() && (text[i] == 'l' || text[i] == 'h')) ++i;
    // The text ended inside a conversion, as in "50%". It counts as invalid here, although
    // msg_format copies such a tail as written.
    if (i >= text.size()) {
      kinds += '?';
      break;
    }
    char c = text[i];
    // A percent sign uses no argument, so "100%%" and "%5%" add no letter.
    if (c == '%') continue;
    if (std::strchr("diuxXo", c))
      kinds += 'd';
    else if (c == 's')
      kinds += 's';
    else if (std::strchr("feEgG", c))
      kinds += 'f';
    else if (c == 'c')
      kinds += 'c';
    else
      kinds += '?';
  }
  return kinds;
}

// A set ERROR decides the path without a look at whether the file is there. A wrong directory
// therefore shows up as an empty read in the test of the records, not as a fallback to another
// catalogue.
std::string catalogue_path() {
  if (const char* dir = std::getenv("ERROR")) return std::string(dir) + "/ERROR.msg";
  return catalogue_install_path();
}

// Binary mode keeps every byte, which the record arithmetic relies on. A file that cannot be
// opened gives an empty string, so callers test for that.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three digits at least, padded with zeros: 9 gives "unused message 009". The comparison with the
// record is exact, so the generator of the catalogue has to use the same form.
std::string placeholder(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "unused message %03d", n);
  return buf;
}

// ---------------------------------------------------------------------------------------
// (a) The generated catalogue
// ---------------------------------------------------------------------------------------

TEST(CatalogueTable, HoldsEveryCatalogueNumberAndTraceLabel) {
  const Expected& e = expected();
  // Counts distinct numbers after the overlapping rows are merged. Adding a number to kTableRows
  // or dropping one changes this total, and perhaps the first or last number checked next.
  EXPECT_EQ(e.kinds.size(), 362u);
  EXPECT_EQ(e.kinds.begin()->first, 0);
  EXPECT_EQ(e.kinds.rbegin()->first, 427);
  for (int n : e.trace_only) {
    // Must be fatal, because at() on the next line throws for a number that is not in the map.
    ASSERT_TRUE(e.kinds.count(n)) << "trace label " << n << " missing from the table";
    EXPECT_EQ(e.kinds.at(n), "") << "trace label " << n << " with arguments";
  }
}

TEST(CatalogueFile, EveryRecordMatchesTheTable) {
  const std::string path = catalogue_path();
  const std::string data = read_file(path);
  ASSERT_FALSE(data.empty()) << "cannot read " << path;
  // A record's place is computed from its number, so one byte too many or too few would shift all
  // the records behind it.
  ASSERT_EQ(data.size() % kCatalogueRecord, 0u) << path << " is not made of 80-byte records";
  const int records = static_cast<int>(data.size() / kCatalogueRecord);
  const Expected& e = expected();
  // Record 0 exists too, so the highest number, 427, needs at least 428 records.
  ASSERT_GE(records, e.kinds.rbegin()->first + 1);

  for (int n = 0; n < records; ++n) {
    SCOPED_TRACE("message " + std::to_string(n));
    // Record 3 covers bytes 240 to 319.
    std::string rec = data.substr(static_cast<size_t>(n) * kCatalogueRecord, kCatalogueRecord);
    size_t lf = rec.find('\n');
    ASSERT_NE(lf, std::string::npos) << "no line feed within the record";
    std::string text = rec.substr(0, lf);
    // Records may end in CR LF or in LF alone; the text is compared without either.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // 78 characters plus CR and LF fill the 80 bytes.
    EXPECT_LE(text.size(), 78u);
    // Printable ASCII is required. Bytes from 128 up fail whether char is signed (they are
    // negative) or unsigned (they exceed 126).
    for (char c : text) EXPECT_TRUE(c >= 32 && c < 127) << "byte " << int(c);

    auto it = e.kinds.find(n);
    // Has to come before the placeholder check: 264, 265 and 334 are also absent from `kinds`, but
    // hold real texts.
    if (it == e.kinds.end() && kUsedBeyondTheTable.count(n) != 0) {
      EXPECT_EQ(conversion_kinds(text), std::string()) << '"' << text << '"';
      continue;
    }
    // Gaps in the numbering are filled with the exact placeholder, which keeps the later records
    // at their computed places.
    if (it == e.kinds.end()) {
      EXPECT_EQ(text, placeholder(n)) << "a number not in use holds a text";
      continue;
    }
    EXPECT_FALSE(text.empty());
    // rfind with position 0 matches at the start of the text and nowhere else.
    EXPECT_EQ(text.rfind("unused message", 0), std::string::npos) << "placeholder for a number in use";
    EXPECT_EQ(conversion_kinds(text), it->second) << '"' << text << '"';
    if (e.trace_only.count(n)) {
      EXPECT_EQ(text.find(' '), std::string::npos) << "a trace label is one word: " << text;
    }
    // The lookup gives the same text with its line feed.
    EXPECT_EQ(std::string(error_msg(n)), text + "\n");
  }
}

// ---------------------------------------------------------------------------------------
// (b) Lookup
// ---------------------------------------------------------------------------------------

std::string make_record(const std::string& text, const char* terminator = "\n") {
  // The terminator follows the text directly and the padding comes after it: "crlf" with CR LF is
  // 6 bytes and 74 blanks. A text that fills or exceeds the record is not cut, so a longer one
  // would displace the records behind it.
  std::string r = text + terminator;
  if (r.size() < static_cast<size_t>(kCatalogueRecord)) r.resize(kCatalogueRecord, ' ');
  return r;
}

// A text's position in the vector becomes its message number. The stream closes on return, so the
// file is complete before a lookup reads it.
void write_catalogue(const std::string& dir, const std::vector<std::string>& texts) {
  std::string data;
  for (const std::string& t : texts) data += make_record(t);
  std::ofstream out(dir + "/ERROR.msg", std::ios::binary | std::ios::trunc);
  out << data;
}

// The environment and the current directory belong to the whole process, so each test works below
// its own temporary directory and both are put back afterwards.
class CatalogueLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied at once, because a later setenv may invalidate the pointer from getenv. An empty
    // optional records that ERROR was not set at all, which differs from an empty value.
    if (const char* v = std::getenv("ERROR")) saved_error_ = v;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    std::string tmpl = ::testing::TempDir() + "quarn_catalogue_XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer with a closing zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr) << std::strerror(errno);
    root_ = buf.data();
  }

  void TearDown() override {
    if (saved_error_)
      ::setenv("ERROR", saved_error_->c_str(), 1);
    else
      ::unsetenv("ERROR");
    // Leaves the temporary tree before it is deleted. If this fails, the function returns and the
    // tree stays.
    ASSERT_EQ(::chdir(saved_cwd_.c_str()), 0);
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the teardown.
    std::filesystem::remove_all(root_, ec);
  }

  // Creates one level below root_, so "a" must be made before "a/b". The result of the system call
  // is not checked; a failure shows when the directory is used.
  std::string mkdir(const std::string& rel) {
    std::string p = root_ + "/" + rel;
    ::mkdir(p.c_str(), 0755);
    return p;
  }

  std::optional<std::string> saved_error_;
  std::string saved_cwd_;
  std::string root_;
};

TEST_F(CatalogueLookup, ErrorDirectoryWins) {
  std::string a = mkdir("a");
  std::string cwd = mkdir("cwd");
  write_catalogue(a, {"from ERROR"});
  write_catalogue(cwd, {"from the current directory"});
  write_catalogue(root_, {"from the parent directory"});
  // With root_/cwd as current directory, root_ is its parent, so all three catalogues can be found
  // and the text tells which one was taken.
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::setenv("ERROR", a.c_str(), 1);
  EXPECT_STREQ(error_msg(0), "from ERROR\n");
}

TEST_F(CatalogueLookup, CurrentDirectoryBeforeParent) {
  // ERROR names a directory without a catalogue: the search goes on in the current
  // directory, then in its parent.
  std::string empty = mkdir("empty");
  std::string cwd = mkdir("cwd");
  write_catalogue(cwd, {"current"});
  write_catalogue(root_, {"parent"});
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::setenv("ERROR", empty.c_str(), 1);
  EXPECT_STREQ(error_msg(0), "current\n");
  // Removing the file between two lookups must change the answer, so error_msg may not hold on to
  // a catalogue it found earlier.
  ASSERT_EQ(std::remove((cwd + "/ERROR.msg").c_str()), 0);
  EXPECT_STREQ(error_msg(0), "parent\n");
}

TEST_F(CatalogueLookup, ErrorTooLongForTheBufferFallsBack) {
  // "%s/ERROR.msg" of this directory needs more than 79 characters.
  std::string longdir = mkdir(std::string(80, 'x'));
  // The long directory holds a valid catalogue, so the answer "current" shows that it was passed
  // over because of its length, not because a file was lacking.
  write_catalogue(longdir, {"from the long directory"});
  std::string cwd = mkdir("cwd");
  write_catalogue(cwd, {"current"});
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::setenv("ERROR", longdir.c_str(), 1);
  EXPECT_STREQ(error_msg(0), "current\n");
}

TEST_F(CatalogueLookup, WithoutErrorTheInstallPathComesFirst) {
  std::string cwd = mkdir("cwd");
  write_catalogue(cwd, {"current"});
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::unsetenv("ERROR");
  struct stat st;
  // Works on machines with and without an installed catalogue: if one exists, its first line must
  // win over the local "current"; if not, the search reaches the current directory.
  if (::stat(catalogue_install_path(), &st) == 0) {
    std::string installed = read_file(catalogue_install_path());
    ASSERT_GE(installed.size(), static_cast<size_t>(kCatalogueRecord));
    std::string first = installed.substr(0, installed.find('\n') + 1);
    EXPECT_EQ(std::string(error_msg(0)), first);
  } else {
    EXPECT_STREQ(error_msg(0), "current\n");
  }
}

TEST_F(CatalogueLookup, RecordsByNumber) {
  write_catalogue(root_, {"zero", "one %d", "two"});
  ::setenv("ERROR", root_.c_str(), 1);
  EXPECT_STREQ(error_msg(0), "zero\n");
  EXPECT_STREQ(error_msg(1), "one %d\n");
  EXPECT_STREQ(error_msg(2), "two\n");
  // Three records exist, so 3 is the first number past the end. Past the end or negative, a number
  // gives this text and the program goes on, unlike a missing catalogue, which ends it.
  EXPECT_STREQ(error_msg(3), "Error on reading message\n");
  EXPECT_STREQ(error_msg(1000000), "Error on reading message\n");
  EXPECT_STREQ(error_msg(-1), "Error on reading message\n");
}

TEST_F(CatalogueLookup, SecondLookupOverwritesTheFirst) {
  write_catalogue(root_, {"first", "second"});
  ::setenv("ERROR", root_.c_str(), 1);
  const char* a = error_msg(0);
  const char* b = error_msg(1);
  // Both results point to the same buffer, so a caller that needs a message beyond the next lookup
  // has to copy it first.
  EXPECT_EQ(a, b);
  EXPECT_STREQ(a, "second\n");
}

TEST_F(CatalogueLookup, LineTerminators) {
  // Four records of exactly 80 bytes: CR LF, a line feed as the last byte, no line feed at all,
  // and an empty text.
  std::string data = make_record("crlf", "\r\n") + std::string(79, 'y') + "\n" +
                     std::string(80, 'z') + make_record("");
  data.resize(4 * kCatalogueRecord, ' ');
  {
    std::ofstream out(root_ + "/ERROR.msg", std::ios::binary | std::ios::trunc);
    out << data;
  }
  ::setenv("ERROR", root_.c_str(), 1);
  EXPECT_STREQ(error_msg(0), "crlf\n");
  // At most 79 characters are read: a 79-character line comes without its line feed.
  EXPECT_EQ(std::string(error_msg(1)), std::string(79, 'y'));
  // The 80th z is dropped and the read does not run on into the fourth record.
  EXPECT_EQ(std::string(error_msg(2)), std::string(79, 'z'));
  EXPECT_STREQ(error_msg(3), "\n");
}

TEST_F(CatalogueLookup, MissingCatalogueEndsTheProgram) {
  std::string none = mkdir("none");
  mkdir("a");
  std::string b = mkdir("a/b");
  ASSERT_EQ(::chdir(b.c_str()), 0);
  ::setenv("ERROR", none.c_str(), 1);
  // EXPECT_EXIT runs the lookup in a child process, so the exit does not end the test run. The
  // pattern is matched against stderr and includes the system's text for a file that does not
  // exist.
  EXPECT_EXIT(error_msg(0), ::testing::ExitedWithCode(1),
              "ERROR\\.msg file is not correctly installed\\.: No such file or directory\n");
}

TEST_F(CatalogueLookup, PrintRoutines) {
  write_catalogue(root_, {"value %d of %s"});
  ::setenv("ERROR", root_.c_str(), 1);
  // g outlives the test, so the flag is restored at the end for the tests that follow.
  bool saved = g.error_report;

  ::testing::internal::CaptureStdout();
  // msg_print is called with the flag as found and must print either way; err_print below prints
  // with the flag on and stays silent with it off.
  msg_print(0, {7, "x"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value 7 of x\n");

  g.error_report = true;
  ::testing::internal::CaptureStdout();
  err_print(0, {8, "y"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value 8 of y\n");

  g.error_report = false;
  ::testing::internal::CaptureStdout();
  err_print(0, {9, "z"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  // A record that cannot be read is printed in place of the message, arguments ignored.
  g.error_report = true;
  ::testing::internal::CaptureStdout();
  err_print(5, {1, "a"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error on reading message\n");
  g.error_report = saved;
}

// ---------------------------------------------------------------------------------------
// (c) msg_format
// ---------------------------------------------------------------------------------------

struct FormatCase {
  const char* format;
  std::vector<MsgArg> args;
  std::string expected;
};

// Typed as a text pointer so that its row builds a text argument that is null, which must print as
// nothing.
const char* const kNullText = nullptr;

// In matching rows the length modifier decides on truncation: 3000000000 survives a plain %d,
// while %hd cuts 65537 to 1 and %hhd cuts 257 to 1. %u turns -1 into 4294967295 (32 bits) and %lu
// into 18446744073709551615 (64 bits). In mismatched rows the argument's own kind wins: the width
// still applies, but "%.1d" does not shorten "abc". A text given for * is used up and sets no
// width.
const std::vector<FormatCase>& format_cases() {
  static const std::vector<FormatCase> cases = {
      // Plain text and matching arguments.
      {"plain text", {}, "plain text"},
      {"", {}, ""},
      {"%d items", {5}, "5 items"},
      {"%i", {-12}, "-12"},
      {"%s/%s", {"obj", "World"}, "obj/World"},
      {"%s%s%s", {"Counter", "/", "Demo"}, "Counter/Demo"},
      {"kind %d: %s", {40, "/*x"}, "kind 40: /*x"},
      {"%ld bytes", {3000000000LL}, "3000000000 bytes"},
      {"%d", {3000000000LL}, "3000000000"},
      {"%lld", {-5LL}, "-5"},
      {"%u", {7u}, "7"},
      {"%u", {-1}, "4294967295"},
      {"%lu", {-1}, "18446744073709551615"},
      {"%x %X %o", {255, 255, 8}, "ff FF 10"},
      {"%#x", {255}, "0xff"},
      {"%hd", {65537}, "1"},
      {"%hhd", {257}, "1"},
      {"%c%c", {81, 'N'}, "QN"},
      {"%.2f", {3.14159}, "3.14"},
      {"%g", {0.5}, "0.5"},
      {"%e", {1.0}, "1.000000e+00"},
      {"%Lf", {1.5}, "1.500000"},
      {"%f", {2}, "2.000000"},
      {"%g", {7}, "7"},
      // Flags, width, precision.
      {"%5d|", {42}, "   42|"},
      {"%-5d|", {42}, "42   |"},
      {"%05d", {42}, "00042"},
      {"%+d % d", {42, 42}, "+42  42"},
      {"%.3d", {7}, "007"},
      {"%8.3f|", {2.5}, "   2.500|"},
      {"%-6s|", {"ab"}, "ab    |"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%*d", {5, 42}, "   42"},
      {"%*d", {-5, 42}, "42   "},
      {"%.*f", {2, 3.14159}, "3.14"},
      {"%*d", {"x", 42}, "42"},
      {"%#d %05s|", {5, "ab"}, "5    ab|"},
      // Percent signs.
      {"%%", {}, "%"},
      {"100%% sure", {}, "100% sure"},
      {"%5%", {}, "%"},
      {"50%", {}, "50%"},
      {"%-", {1}, "%-"},
      {"%5.2", {1}, "%5.2"},
      // Mismatched kinds print a neutral form.
      {"%s", {42}, "42"},
      {"%s", {-7L}, "-7"},
      {"%s", {2.5}, "2.5"},
      {"%5s|", {42}, "   42|"},
      {"%d", {"abc"}, "abc"},
      {"%5d|", {"ab"}, "   ab|"},
      {"%-5d|", {"ab"}, "ab   |"},
      {"%.1d", {"abc"}, "abc"},
      {"%d", {2.5}, "2.5"},
      {"%x", {2.5}, "2.5"},
      {"%f", {"text"}, "text"},
      {"%c", {"xyz"}, "xyz"},
      {"%d", {NAN}, "nan"},
      {"%d", {INFINITY}, "inf"},
      {"%s", {kNullText}, ""},
      {"%ls", {"wide?"}, "wide?"},
      // Missing arguments print nothing; extra arguments are ignored.
      {"a %s b %d c", {}, "a  b  c"},
      {"%s %s %s", {"one"}, "one  "},
      {"%5d|", {}, "|"},
      {"x", {1, 2, "three"}, "x"},
      {"%d", {1, 2}, "1"},
      // Conversions that are never performed: copied as written, no argument used.
      {"%n%d", {7}, "%n7"},
      {"%p", {1}, "%p"},
      {"%y%s", {"a"}, "%ya"},
      {"%*n", {1}, "%*n"},
      {"%$s", {"a"}, "%$s"},
  };
  return cases;
}

TEST(MsgFormat, TableOfCases) {
  for (const FormatCase& c : format_cases()) {
    EXPECT_EQ(msg_format(c.format, c.args.data(), c.args.size()), c.expected)
        << "format \"" << c.format << "\"";
  }
}

TEST(MsgFormat, InitializerListForm) {
  EXPECT_EQ(msg_format("%s has %d slots", {"Counter/Demo", 3}), "Counter/Demo has 3 slots");
  // A null format gives an empty string, even with an argument present.
  EXPECT_EQ(msg_format(nullptr, {1}), "");
}

TEST(MsgFormat, WidthsAreBounded) {
  // The width does not fit an int and is held to 1024: 1023 blanks and the digit.
  std::string s = msg_format("%99999999999d", {1});
  EXPECT_EQ(s.size(), 1024u);
  EXPECT_EQ(s.back(), '1');
  s = msg_format("%.99999999f", {1.0});
  // "1." takes two characters, followed by 1024 decimals.
  EXPECT_EQ(s.size(), 2u + 1024u);
  s = msg_format("%*d", {INT_MAX, 1});
  EXPECT_EQ(s.size(), 1024u);
  // A negative width from * means left alignment, but LLONG_MIN has no positive counterpart in its
  // type; the bound must hold here too.
  s = msg_format("%*d", {LLONG_MIN, 1});
  EXPECT_EQ(s.size(), 1024u);
}

TEST(MsgFormat, EveryCatalogueTextAcceptsItsArguments) {
  // Each message of the generated catalogue, given the arguments its callers pass, expands
  // without leaving a conversion behind.
  const Expected& e = expected();
  for (auto& [n, kinds] : e.kinds) {
    std::vector<MsgArg> args;
    // Neither sample value contains a percent sign, so one found in the output comes from the
    // message text. A message with "%%" would fail here as well, since it prints a percent sign.
    for (char k : kinds) args.push_back(k == 'd' ? MsgArg(12345) : MsgArg("<text>"));
    std::string out = msg_format(error_msg(n), args.data(), args.size());
    EXPECT_EQ(out.find('%'), std::string::npos) << "message " << n << ": " << out;
    EXPECT_EQ(out.back(), '\n') << "message " << n;
  }
}

// The installation's own file names are mapped into the data directory; nothing else is.
TEST_F(CatalogueLookup, InstallationNamesLeadIntoTheDataDirectory) {
  ::setenv("ERROR", "/opt/q/data", 1);
  // The prefix matches in either case and with either slash, and backslashes in the rest become
  // slashes while its case is kept. A name with "..", one with nothing after the prefix, another
  // drive or a relative path comes back unchanged.
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"c:\\quarn\\man\\b-browhlp.rtf", "/opt/q/data/man/b-browhlp.rtf"},
      {"C:\\QUARN\\man\\b-sendMsg.rtf", "/opt/q/data/man/b-sendMsg.rtf"},
      {"c:/quarn/man/x.rtf", "/opt/q/data/man/x.rtf"},
      {"c:\\quarn\\..\\etc\\passwd", "c:\\quarn\\..\\etc\\passwd"},
      {"c:\\quarn\\", "c:\\quarn\\"},
      {"man/b-am.rtf", "man/b-am.rtf"},
      {"d:\\quarn\\man\\x.rtf", "d:\\quarn\\man\\x.rtf"},
  };
  for (const auto& c : cases) EXPECT_EQ(installed_file_path(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace quarn
