// Text files and cards: the extension tests, the block layout of a card's text (the blank and
// the 255 marker), the reuse of released blocks, raw and expanded reading, and the overwrite
// question that guards an existing text file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "odb/format/byte_order.h"
#include "odb/prims/cards.h"
#include "odb/prims/console_answer.h"
#include "odb/db/database.h"
#include "odb/undo/undo_journal.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// What follows the last dot decides: "a.txt.bak" is no text file, and "c.txt.crd" is a card but
// not a text. Shortened or altered extensions such as "notes.tx", "notes.tat" and "c.cxd" still
// count, while "notes.t" and "c.cd" do not.
TEST(CardExtensions, TextAndCardNames) {
  struct Case {
    const char* name;
    bool text;
    bool card;
  } cases[] = {
      {"notes.txt", true, false}, {"notes.tx", true, false},  {"notes.tat", true, false},
      {"notes.t", false, false},  {"notes", false, false},    {"a.txt.bak", false, false},
      {"c.crd", false, true},     {"c.cr", false, true},      {"c.cxd", false, true},
      {"c.cd", false, false},     {"c.txt.crd", false, true}, {".txt", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(has_text_extension(c.name), c.text) << c.name;
    EXPECT_EQ(has_card_extension(c.name), c.card) << c.name;
  }
}

// What typed() hands out as the typed character. -1 stands for a console without a terminal, which
// the overwrite question must take as a no.
int answer = -1;
// Reads the variable at each call, so a test can change the answer between two commands without
// installing a new source.
int typed() { return answer; }

class Cards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
    register_card_prims();
  }

  // Makes a fresh directory the working directory, because the tests name their source files and
  // the database "db" without a path. saved_cwd_ must be taken before the change, or TearDown
  // could not go back.
  void SetUp() override {
    char templ[] = "/tmp/quarn-cards-test-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    saved_cwd_ = fs::current_path();
    fs::current_path(dir_);
    ::setenv("QUARNODB", (dir_ / "catalogue").c_str(), 1);
    g.error_report = false;
    vl_ = mkvlist();
    ASSERT_NE(vl_, nullptr);
    enter_used(vl_);
    // A 'y' left by an earlier test would answer the overwrite question of this one, so the answer
    // is reset before the source is installed.
    answer = -1;
    set_console_answer_source(typed);
    // Leaves the database open with the world W and an empty notes.txt in it. The comparison sees
    // the last result, but a null result earlier would end the run as "FAIL".
    ASSERT_EQ(run("(db init:) (W mkw:) (TAVI/TAVI new: notes.txt) (notes.txt mktextfile:)", nullptr),
              "notes.txt");
  }

  // The order matters: the database is written back while its directory still exists and is
  // current, and the working directory is restored before the temporary one is removed.
  void TearDown() override {
    if (g.odb_open) database_write_back(kSaveModeClose);
    set_console_answer_source(nullptr);
    journal_reset();
    release_all_varls();
    release_pool(&sp_);
    g.error_report = true;
    g.undo_level = 0;
    fs::current_path(saved_cwd_);
    ::unsetenv("QUARNODB");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The printed result of the last expression; the output in *out when given.
  std::string run(const std::string& text, std::string* out) {
    testing::internal::CaptureStdout();
    Val* exprs = read_text(text.c_str(), &sp_);
    std::string last = exprs == nullptr ? "READ FAILED" : "";
    for (Val* e = exprs; e != nullptr; e = e->next) {
      Ctx cx{vl_, &er_, &pos_, &sp_};
      // The loop walks the chain through e->next, so the link is saved and put back in case the
      // evaluation changes it.
      Val* saved_next = e->next;
      Val* r = evaluate(e, cx);
      e->next = saved_next;
      // A null result becomes "FAIL" and ends the run. The value NIL, which a refusing primitive
      // returns, is an ordinary result, and the expressions after it still run.
      last = r == nullptr ? "FAIL" : print_to_string(r, kModeReadable, false);
      if (r == nullptr) break;
    }
    std::fflush(stdout);
    std::string printed = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = printed;
    return last;
  }
  std::string run(const std::string& text) { return run(text, nullptr); }

  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Read from disk at every call, so a test compares what was really written.
  std::string text_file() { return read_file(dir_ / "db" / "W" / "notes.txt"); }
  // The data area of block b of the text file.
  std::string block_data(int b) { return text_file().substr(static_cast<std::size_t>(b) * 512 + 4, 508); }
  // The link is the first four bytes of a 512-byte block, in front of its 508 data bytes; that of
  // block 2 starts at byte 1024. There is no range check, so b must be a block the file has.
  int32_t block_link(int b) {
    std::string f = text_file();
    return get_i32(reinterpret_cast<const uint8_t*>(f.data()) + static_cast<std::size_t>(b) * 512);
  }

  fs::path dir_;
  fs::path saved_cwd_;
  varl* vl_ = nullptr;
  spkette sp_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  EvalRec er_;
  Block* pos_ = nullptr;
};

TEST_F(Cards, MktextfileMakesOneEndBlockAndAProtectedEofbnr) {
  std::string f = text_file();
  ASSERT_EQ(f.size(), 512u);
  EXPECT_EQ(block_link(0), -1);
  // eofbnr is the number of the end block, which is also the block the next card starts in when
  // none are released. An empty file therefore has 0.
  EXPECT_EQ(run("(notes.txt gv: eofbnr)"), "0L");
  EXPECT_EQ(::access((dir_ / "db" / "W" / "notes.txt").c_str(), F_OK), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "db" / "W" / "notes.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only outside of writing a card
  std::string out;
  EXPECT_EQ(run("(notes mktextfile:)", &out), "NIL");
  EXPECT_EQ(out, "top text object must have extention .txt\n");
  EXPECT_EQ(run("(TAVI/TAVI new: other.doc) (other.doc mktextfile:)", &out), "NIL");
  EXPECT_EQ(out, "top text object must have extention .txt\n");
  EXPECT_FALSE(fs::exists(dir_ / "db" / "W" / "other.doc"));
}

TEST_F(Cards, ExistingTextFileIsKeptUnlessTheAnswerIsYes) {
  // The file gets a card first, so that an overwrite in spite of a no would show as a difference
  // from `before`.
  write_file("t508", std::string(508, 'a'));
  ASSERT_EQ(run("(notes.txt mkcard: c.crd \"t508\")"), "c.crd/W");
  std::string before = text_file();
  std::string out;
  answer = 'n';
  EXPECT_EQ(run("(notes.txt mktextfile:)", &out), "NIL");
  EXPECT_NE(out.find("File exists already! Overwrite? y/n:"), std::string::npos);
  EXPECT_EQ(text_file(), before);
  answer = -1;  // no terminal: no
  EXPECT_EQ(run("(notes.txt mktextfile:)"), "NIL");
  EXPECT_EQ(text_file(), before);
  // The same 'y' is returned for each question, so it also gets past the second prompt. The card's
  // text is gone afterwards: one block is left and eofbnr is 0 again.
  answer = 'y';
  EXPECT_EQ(run("(notes.txt mktextfile:)", &out), "notes.txt");
  EXPECT_NE(out.find("Overwrite text file? y/n "), std::string::npos);
  EXPECT_EQ(text_file().size(), 512u);
  EXPECT_EQ(run("(notes.txt gv: eofbnr)"), "0L");
}

TEST_F(Cards, BlockLayoutOfShortAndFullTexts) {
  write_file("t100", std::string(100, 'x'));
  write_file("t508", std::string(508, 'y'));
  write_file("t600", std::string(600, 'z'));
  // The three cards take four blocks: a.crd block 0, b.crd block 1, and c.crd blocks 2 and 3,
  // since 600 = 508 + 92. That is why eofbnr is 4 at the end.
  ASSERT_EQ(run("(notes.txt mkcard: a.crd \"t100\")"), "a.crd/W");
  ASSERT_EQ(run("(notes.txt mkcard: b.crd \"t508\")"), "b.crd/W");
  ASSERT_EQ(run("(notes.txt mkcard: c.crd \"t600\")"), "c.crd/W");
  // The result compared is that of lpos; fpos is only shown not to fail. First and last block are
  // both 0 for a one-block card.
  EXPECT_EQ(run("(a.crd gv: fpos) (a.crd gv: lpos)"), "0L");
  std::string a = block_data(0);
  EXPECT_EQ(a.substr(0, 100), std::string(100, 'x'));
  EXPECT_EQ(a[100], ' ');
  EXPECT_EQ(static_cast<uint8_t>(a[101]), 255);
  EXPECT_EQ(a.substr(102), std::string(508 - 102, ' '));
  EXPECT_EQ(block_link(0), -1);
  EXPECT_EQ(run("(b.crd gv: fpos)"), "1L");
  EXPECT_EQ(block_data(1), std::string(508, 'y'));  // no marker
  EXPECT_EQ(run("(c.crd gv: fpos)"), "2L");
  EXPECT_EQ(run("(c.crd gv: lpos)"), "3L");
  EXPECT_EQ(block_link(2), 3);
  // The 92 bytes that did not fit block 2 are bytes 0 to 91 here, the blank is byte 92 and the
  // marker byte 93.
  EXPECT_EQ(block_data(3).substr(0, 92), std::string(92, 'z'));
  EXPECT_EQ(static_cast<uint8_t>(block_data(3)[93]), 255);
  EXPECT_EQ(run("(notes.txt gv: eofbnr)"), "4L");
  EXPECT_EQ(run("(c.crd gv: textfile) (c.crd gv: txtstat)"), "MODIFIED");
  EXPECT_EQ(run("(c.crd gv: textfile)"), "notes.txt/W");
  EXPECT_EQ(run("(c.crd obidx: sup)"), "(notes.txt/W)");
  // Reading back: up to the marker (the blank before it is part of the text read).
  ASSERT_EQ(run("(b.crd getcard: raw \"out\")"), "b.crd/W");
  EXPECT_EQ(read_file("out"), std::string(508, 'y'));
  ASSERT_EQ(run("(c.crd getcard: raw \"out\")"), "c.crd/W");
  EXPECT_EQ(read_file("out"), std::string(600, 'z') + " ");
  EXPECT_EQ(run("(c.crd gv: outfile)"), "out");
}

TEST_F(Cards, DelcardReleasesBlocksThatTheNextCardReuses) {
  write_file("t600", std::string(600, 'z'));
  write_file("t10", "0123456789");
  // a.crd takes blocks 0 and 1 and b.crd block 2, so the end block is 3.
  ASSERT_EQ(run("(notes.txt mkcard: a.crd \"t600\") (notes.txt mkcard: b.crd \"t10\")"), "b.crd/W");
  EXPECT_EQ(run("(notes.txt gv: eofbnr)"), "3L");
  EXPECT_EQ(run("(a.crd delcard:)"), "a.crd/W");
  EXPECT_EQ(run("(a.crd/W obidx:)"), "NIL");
  // The two released blocks are used from the front: c.crd gets block 0 and d.crd block 1.
  ASSERT_EQ(run("(notes.txt mkcard: c.crd \"t10\")"), "c.crd/W");
  EXPECT_EQ(run("(c.crd gv: fpos)"), "0L");
  EXPECT_EQ(run("(notes.txt mkcard: d.crd \"t10\")"), "d.crd/W");
  EXPECT_EQ(run("(d.crd gv: fpos)"), "1L");
  EXPECT_EQ(run("(notes.txt gv: eofbnr)"), "3L");  // the file did not grow
  // b.crd was never deleted, so its block 2 must have survived the reuse around it.
  ASSERT_EQ(run("(b.crd getcard: raw \"out\")"), "b.crd/W");
  EXPECT_EQ(read_file("out"), "0123456789 ");
  std::string out;
  EXPECT_EQ(run("(zz.crd delcard:)", &out), "NIL");
  EXPECT_EQ(out, "No object of the card\n");
}

TEST_F(Cards, RawAndExpandedReading) {
  write_file("src", "sum $(3 +: 4)$ and \\$(not)$ end");
  ASSERT_EQ(run("(notes.txt mkcard: e.crd \"src\")"), "e.crd/W");
  ASSERT_EQ(run("(e.crd getcard: raw \"raw\")"), "e.crd/W");
  EXPECT_EQ(read_file("raw"), "sum $(3 +: 4)$ and \\$(not)$ end ");
  ASSERT_EQ(run("(e.crd getcard: \"cooked\")"), "e.crd/W");
  // The first group is replaced by its value, 7. The backslash keeps the second from being
  // evaluated and turns into a blank itself, hence the two blanks before it.
  EXPECT_EQ(read_file("cooked"), "sum 7 and  $(not)$ end ");
  // Without a file name the text goes to "shtmp" in the working directory.
  ASSERT_EQ(run("(e.crd getcard:)"), "e.crd/W");
  EXPECT_EQ(read_file("shtmp"), "sum 7 and  $(not)$ end ");
}

// The text file is not journaled: after an undone step its cards and its eofbnr must still
// agree with the file, so that later cards neither fail nor overwrite each other.
TEST_F(Cards, RolledBackStepsLeaveTheTextFileConsistent) {
  write_file("t600", std::string(600, 'k'));
  write_file("t10", "0123456789");
  EXPECT_EQ(run("(1 undo: (notes.txt mkcard: u.crd \"t600\") NIL)"), "NIL");
  EXPECT_EQ(run("(u.crd/W obidx:)"), "NIL");
  EXPECT_EQ(run("(notes.txt/W obidx: son)"), "NIL");
  ASSERT_EQ(run("(notes.txt mkcard: keep.crd \"t600\")"), "keep.crd/W");
  // The undone step deletes keep.crd and writes another card. Had that card been given keep.crd's
  // blocks, the rollback would bring back a card whose text is overwritten; next.crd and the two
  // reads below would show it.
  EXPECT_EQ(run("(1 undo: (keep.crd delcard:) (notes.txt mkcard: other.crd \"t10\") NIL)"), "NIL");
  ASSERT_EQ(run("(notes.txt mkcard: next.crd \"t10\")"), "next.crd/W");
  ASSERT_EQ(run("(keep.crd getcard: raw \"out\")"), "keep.crd/W");
  EXPECT_EQ(read_file("out"), std::string(600, 'k') + " ");
  ASSERT_EQ(run("(next.crd getcard: raw \"out\")"), "next.crd/W");
  EXPECT_EQ(read_file("out"), "0123456789 ");
}

TEST_F(Cards, MissingSourceFailsWithoutLeavingAHalfMadeCard) {
  std::string out;
  // The result is a null, not NIL, and the card object must not outlive the failed open.
  EXPECT_EQ(run("(notes.txt mkcard: m.crd \"nothere\")", &out), "FAIL");
  EXPECT_NE(out.find("Open error of nothere"), std::string::npos);
  EXPECT_EQ(run("(m.crd/W obidx:)"), "NIL");
  // "t10" does not exist in this test either, yet the output holds nothing but the extension
  // message: the name is refused before the source matters.
  EXPECT_EQ(run("(notes.txt mkcard: bad.doc \"t10\")", &out), "NIL");
  EXPECT_EQ(out, "Card object must have extention .crd\n");
  EXPECT_EQ(run("(W/x mkcard: a.crd \"t10\")", &out), "NIL");
  EXPECT_EQ(out, "Receiver must have extention .txt\n");
}

}  // namespace
}  // namespace quarn
