// quarn --dump: a database dumped, rebuilt by init: from the dump and dumped again gives the
// same text (the bundled demo, and a database with every kind of property); the rebuilt
// database behaves as the original; the dump never writes the database it reads.
#include <gtest/gtest.h>

#include "../fixtures/odb/database_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "odb/db/database.h"
#include "odb/prims/password_gate.h"
#include "odb/tools/odb_dump.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a comparison of two missing files
// would pass.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a directory tree with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // The keys are relative paths, so two snapshots compare equal when the same files hold the same
  // bytes. Empty directories do not show.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = read_file(e.path());
  return out;
}

// A database with every kind of property, built the way users build one: by a script.
constexpr char kEveryKind[] = R"(/* every kind of property */
(Zoo mkw:)
(Farm mkw:)
(TAVI/TAVI new: Barn/Farm)
(Barn/Farm as: place : "the barn")
(Barn/Farm am: noise: => moo)
(TAVI/TAVI new: Zebra/Zoo)
(TAVI/TAVI new: Ant/Zoo)
(`(Zebra/Zoo Ant/Zoo Barn/Farm) new: Cow/Zoo)
(Ant/Zoo as: legs : 6)
(Ant/Zoo as: name TRUE : "ant")
(Ant/Zoo as: kind Insect : bug)
(Ant/Zoo as: color TRUE :)
(Ant/Zoo as: double `(?double is: (*? *: 2)') : 4)
(Ant/Zoo as: misc : `(1 -2 3.5 7L "a \"q\" b" NIL ?v *w (x y)' `z gv:))
(Ant/Zoo as: pair : 1 2)
(Ant/Zoo as: secret : 42)
(Ant/Zoo as: "12" : twelve)
(Ant/Zoo priv: slt secret)
(Ant/Zoo am: move :to `?p :speed `?s => `(SELF pv: place ?p) `?s)
(Ant/Zoo am: value: => `*legs)
(Ant/Zoo am: hello: "x" 3 => `"hi")
(Ant/Zoo priv: met value:)
(Ant/Zoo compile: met hello:)
(Ant/Zoo compile: slt legs)
(Ant/Zoo permit: r-x slt legs)
(Ant/Zoo permit: --x met value:)
(Zebra/Zoo permit: r--)
(Cow/Zoo refer: slt home to: Barn/Farm place)
(Cow/Zoo refer: met speak to: Barn/Farm noise:)
(Kitty/Zoo refer: to: Cow/Zoo)
(Zebra/Zoo trace_on:)
(TAVI/TAVI new: notes.txt/Zoo)
(notes.txt/Zoo mktextfile:)
(notes.txt/Zoo mkcard: a.crd/Zoo "../card-a.txt")
(notes.txt/Zoo mkcard: b.crd/Zoo "../card-b.txt")
(notes.txt/Zoo mkcard: e.crd/Zoo "../card-e.txt")
((a b c)' listobj: Abc/Zoo)
(TAVI/TAVI as: passWd : "s3cr\"t")
(Farm trace_on:)
(Farm chw:)
(Farm permit: r-x)
(TAVI chw:)
)";

class DumpTest : public testing_support::DatabaseTest {
 protected:
  // Makes the database `name` by init: with the script `script` (a file beside it) and closes it.
  void make(const std::string& name, const std::string& script) {
    // The script lies in dir_, beside the database directory. The command names it with "../"
    // because paths in init: scripts and card commands are taken from inside the database
    // directory; the card files of kEveryKind are named the same way.
    write_file(dir_ / (name + ".qrs"), script);
    std::string out;
    ASSERT_EQ(run_capturing("(" + name + " init: \"../" + name + ".qrs\")", &out), name) << out;
    EXPECT_FALSE(password_gate_open());  // open only while the scripts ran
    // Closed here because dump() opens the directory by itself and expects no database to be open
    // when it is done.
    ASSERT_EQ(database_write_back(kSaveModeClose), 0);
  }
  DumpResult dump(const std::string& name) {
    DumpResult r;
    ::testing::internal::CaptureStdout();
    int rc = dump_database((dir_ / name).string(), &r);
    // The messages are captured and shown only if the dump fails; the dump itself comes back in
    // r.text.
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_FALSE(g.odb_open);
    return r;
  }
  // Dumps `name`, rebuilds it as `again` from the dump and dumps that: the texts must agree.
  std::string round_trip(const std::string& name, const std::string& again) {
    // Equal texts show that init: understands everything the dump writes, but not that the dump is
    // complete: a property left out of both would go unseen. The tests therefore also look for
    // single lines and query the rebuilt database.
    std::string first = dump(name).text;
    make(again, first);
    std::string second = dump(again).text;
    EXPECT_EQ(first, second);
    return first;
  }
  // Opens the database anew for each question and closes it after, so the answer comes from what
  // is on disk. Zoo is the current world, which is why "Cow" needs no world name. Closing writes
  // back, so a question that changes something leaves its change in the database.
  std::string quiet_in(const std::string& db, const std::string& text) {
    EXPECT_EQ(quiet("(" + db + " load: Zoo)"), db);
    std::string r = quiet(text);
    database_write_back(kSaveModeClose);
    return r;
  }
};

TEST_F(DumpTest, TheDemoDatabaseRebuildsToTheSameText) {
  make("demo", read_file(fs::path(QUARN_TEST_SOURCE_DIR) / ".." / "data" / "demo.qrs"));
  std::string text = round_trip("demo", "again");
  EXPECT_NE(text.find("(Demo mkw:)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("((Counter in: Demo) if: else: (TAVI/TAVI new: Counter/Demo))\n"), std::string::npos);
  EXPECT_NE(text.find("(Counter/Demo am: inc: `?n => `(SELF pv: count (*count +: ?n)))\n"), std::string::npos);
  EXPECT_NE(text.find("((Integer in: TAVI) if: else: (Atom/TAVI new: Integer/TAVI))\n"), std::string::npos);
  // The value 5 also shows that the rebuilt counter started from 0.
  EXPECT_EQ(quiet("(again load: Demo) (Counter/Demo inc: 5) (Counter/Demo value:)"), "5");
}

TEST_F(DumpTest, EveryKindOfPropertyRebuildsToTheSameText) {
  // Quotes, a backslash, a tab, a line break, a two-byte UTF-8 letter and a control character:
  // bytes that a dump written as script text could easily lose or alter.
  write_file(dir_ / "card-a.txt", "First: \"quoted\", back\\slash, tab\there\nline two \xc3\xa4 \x01 end");
  std::string long_text;
  // 30 times 20 characters and the line break make 601 bytes, more than the 508 a block holds.
  for (int i = 0; i < 30; ++i) long_text += "0123456789abcdefghij";
  write_file(dir_ / "card-b.txt", long_text + "\n");  // two blocks
  // 507 bytes leave one byte in the block, enough for the blank but not for the marker after it.
  write_file(dir_ / "card-e.txt", std::string(507, 'e'));  // no room for the end marker
  make("db", kEveryKind);
  // Dumped once more on its own because round_trip returns just the text, and the warnings are
  // checked below.
  DumpResult d = dump("db");
  std::string text = round_trip("db", "db2");
  // The forms that keep each property as it is.
  for (const char* line : {
           "(Ant/Zoo as: legs : 6)\n(Ant/Zoo compile: slt legs)\n",
           " : NIL)\n(Ant/Zoo pc: double `(?double is: (*? *: 2)'))\n",  // as the computation left it
           "(Ant/Zoo as: kind Insect : bug)\n",
           "(Ant/Zoo as: color TRUE : NIL)\n",
           "(Ant/Zoo as: \"12\" : twelve)\n",
           "(Ant/Zoo as: misc : `(1 -2 3.500000 7L \"a \\\"q\\\" b\" NIL ?v *w (x y)' `z gv:))\n",
           "(Ant/Zoo as: secret : 42)\n(Ant/Zoo priv: slt secret)\n",
           "(Ant/Zoo am: move :to `?p :speed `?s => `(SELF pv: place ?p) `?s)\n",
           "(Ant/Zoo am: hello: \"x\" 3 => \"hi\")\n(Ant/Zoo compile: met hello:)\n",
           "((Cow in: Zoo) if: else: (`(Zebra/Zoo Ant/Zoo Barn/Farm) new: Cow/Zoo))\n",
           "(Cow/Zoo refer: slt home to: Barn/Farm place)\n",
           "(notes.txt/Zoo mktextfile:)\n",
           "((Abc in: Zoo) if: else: (`(a b c) listobj: Abc/Zoo))\n",
           "(notes.txt/Zoo mkcard: b.crd/Zoo \"tmpcard\")\n",
           "(TAVI/TAVI as: passWd : \"s3cr\\\"t\")\n",
           "(Ant/Zoo permit: r-x slt legs)\n(Ant/Zoo permit: --x met value:)\n(Zebra/Zoo permit: r--)\n",
           "(Zebra/Zoo trace_on:)\n(Kitty/Zoo refer: to: Cow/Zoo)\n(Farm chw:) (Farm permit: r-x)\n(Farm trace_on:)\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  // Slots the text and card primitives make are left to them.
  EXPECT_EQ(text.find("eofbnr"), std::string::npos);
  // Like eofbnr, this slot comes back when mkcard: runs, with block numbers that fit the rebuilt
  // text file.
  EXPECT_EQ(text.find("fpos"), std::string::npos);
  EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();

  // The rebuilt database behaves as the original.
  for (const std::string db : {"db", "db2"}) {
    // Both databases get the same questions, so an answer that differs points at the dump and not
    // at the script.
    SCOPED_TRACE(db);
    EXPECT_EQ(quiet_in(db, "(Cow obidx: sup)"), "(Ant/Zoo Barn/Farm Zebra/Zoo)");
    // Two references are followed: Kitty/Zoo refers as a whole to Cow/Zoo, whose home refers to
    // the slot place of Barn/Farm.
    EXPECT_EQ(quiet_in(db, "(Kitty/Zoo gv: home)"), "\"the barn\"");
    EXPECT_EQ(quiet_in(db, "(Ant/Zoo gv: secret)"), "NIL");  // private, read from outside
    // The first column is P for a private property, otherwise blank, and a C at the end marks a
    // compiled one: legs was compiled, value: was made private.
    EXPECT_EQ(quiet_in(db, "(Ant/Zoo permit: s slt legs)"), " r-xC");
    EXPECT_EQ(quiet_in(db, "(Ant/Zoo permit: s met value:)"), "P--x");
    EXPECT_EQ(quiet_in(db, "(Zebra/Zoo permit: s)"), "r--");
    EXPECT_EQ(quiet_in(db, "(Zebra/Zoo gettrace:)"), "T");
    // Cow/Zoo has no noise: of its own and finds it through its superobject in another world.
    EXPECT_EQ(quiet_in(db, "(Cow/Zoo noise:)"), "moo");
    EXPECT_EQ(quiet_in(db, "(Abc/Zoo listmsg:)"), "(a b c)");
    for (const char* card : {"a", "b", "e"})
      EXPECT_EQ(quiet_in(db, std::string("(") + card + ".crd getcard: raw \"../" + db + "-" + card + "\")"),
                std::string(card) + ".crd/Zoo");
    EXPECT_EQ(quiet_in(db, "(Farm chw:) (Farm permit: s)"), "r-x");
  }
  // The cards are compared between the two databases and not with their source files, because a
  // raw read can add the blank that stands before the marker.
  for (const char* card : {"a", "b", "e"})
    EXPECT_EQ(read_file(dir_ / (std::string("db-") + card)), read_file(dir_ / (std::string("db2-") + card)));
  EXPECT_EQ(quiet("(db2 load: Zoo)"), "db2");
  // The backslash stays in the stored form, so the dump must escape the password in such a way
  // that reading it back gives the same characters.
  EXPECT_EQ(stored_password(), "s3cr\\\"t");
}

TEST_F(DumpTest, TheDumpShowsTheLastSaveAndWritesNothing) {
  make("db", "(Zoo mkw:) (TAVI/TAVI new: A/Zoo) (A/Zoo as: v : saved)");
  // This save is the state the dump has to show. The value named `unsaved` is therefore the saved
  // one, and B/Zoo belongs to the database.
  ASSERT_EQ(quiet("(db load: Zoo) (A/Zoo pv: v unsaved) (TAVI/TAVI new: B/Zoo) (x save:)"), "x");
  // From here on nothing is saved: the value `lost`, C/Zoo and the world Gone must not appear in
  // the dump.
  ASSERT_EQ(quiet("(A/Zoo pv: v lost) (TAVI/TAVI new: C/Zoo) (C/Zoo as: w : 1)"), "w");
  ASSERT_EQ(quiet("(Gone mkw:)"), "Gone");
  // The program ends without saving: the rollback journal is left behind.
  database_abandon();
  // Without a journal left behind the test would prove nothing: the point is that the dump shows
  // the rolled back state while the files stay as they are.
  ASSERT_TRUE(fs::exists(dir_ / "db" / "rollback-journal"));
  // Taken after the abandoned session, so it includes the journal; a dump that rolled back on disk
  // or removed the journal would change it.
  auto before = snapshot(dir_ / "db");
  std::string text = dump("db").text;
  EXPECT_EQ(snapshot(dir_ / "db"), before);
  EXPECT_NE(text.find("(A/Zoo as: v : unsaved)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B/Zoo"), std::string::npos);
  EXPECT_EQ(text.find("C/Zoo"), std::string::npos);
  EXPECT_EQ(text.find("Gone"), std::string::npos);
}

TEST_F(DumpTest, TheCommandWritesTheDumpAloneToStandardOutput) {
  make("db", "(Zoo mkw:) (TAVI/TAVI new: A/Zoo)");
  // Messages go to a file of their own, so the pipe carries standard output alone and the file can
  // explain a bad exit code.
  std::string cmd = std::string(QUARN_BINARY) + " --dump " + (dir_ / "db").string() + " 2>" +
                    (dir_ / "err").string();
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  // Reads to the end of the output before pclose, which waits for the program; one still writing
  // into a full pipe would otherwise be cut off.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir_ / "err");
  // Equality with the dump made in this process means that not a single extra line, such as a
  // greeting, may reach standard output.
  EXPECT_EQ(out, dump("db").text);
  // A directory that does not exist and a missing argument both end with exit code 2.
  for (const auto& [args, code] : std::map<std::string, int>{{" --dump " + (dir_ / "none").string(), 2},
                                                             {" --dump", 2}}) {
    int rc = std::system((std::string(QUARN_BINARY) + args + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), code) << args;
  }
}

}  // namespace
}  // namespace quarn
