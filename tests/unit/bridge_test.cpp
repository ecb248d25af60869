// The Browser's bridge against a small database: every code of the request table, the status
// and result, the display lists with their filters and paging, the argument routines.
#include <gtest/gtest.h>

#include "../fixtures/browser/bridge_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/bridge.h"
#include "browser/bridge_args.h"
#include "browser/browser_state.h"
#include "browser/display_list.h"
#include "core/debugger.h"
#include "core/interp.h"
#include "core/printer.h"
#include "core/varl.h"

namespace quarn {
namespace {

using testing_support::BridgeTest;
using Entries = std::vector<std::string>;

// Returns the whole content with its blanks and line breaks. A file that cannot be opened gives an
// empty string and no error.
std::string file_text(const char* path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- filter patterns ---------------------------------------------------------------------------

TEST(BridgeFilter, MatchesAsTheHeaderPatternsDo) {
  // A lower-case letter in a pattern matches both cases, an upper-case one only itself: a* finds
  // Apple, but A* does not find apple. An empty pattern, or one that begins with a blank, accepts
  // everything. A pattern without a world is held against the whole name before the slash, so cat
  // finds Cat/Zoo while ca does not.
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"", "Anything", true},
      {" x", "Anything", true},
      {"a*", "apple", true},
      {"a*", "Apple", true},
      {"A*", "Apple", true},
      {"A*", "apple", false},
      {"cat", "Cat", true},
      {"Cat", "cat", false},
      {"cat", "cats", false},
      {"cats", "cat", false},
      {"cat ", "cat", true},
      {"c?t", "Cot", true},
      {"*t", "Cat", true},
      {"*t", "Cats", false},
      {"*a*", "Bird", false},
      {"*i*", "Bird", true},
      {"cat", "Cat/Zoo", true},
      {"cat/", "Cat/Zoo", true},
      {"cat?", "Cat/Zoo", true},
      {"ca", "Cat/Zoo", false},
      {"c*/zoo", "Cat/Zoo", true},
      {"o0*", "o001", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter_matches(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
}

// The rest is dropped without an error. The letter o is the fifteenth, so it is the last one kept.
TEST(BridgeFilter, LongPatternsAreCutToFifteenCharacters) {
  DisplayList list;
  set_filter(list, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(list.filter, "abcdefghijklmno");
}

// --- the request table -------------------------------------------------------------------------

TEST_F(BridgeTest, ListingCodesLoadTheWorldAndObjectLists) {
  // call() takes the request code, the variant, the receiver, the message and then its arguments.
  // Code 74 serves several listings: those of worlds fill the world list, those of objects the
  // object list.
  ASSERT_EQ(call(74, 2, "-", "gw:"), 0);
  EXPECT_EQ(entries(kWorldList), (Entries{"Big", "Farm", "TAVI", "Zoo"}));
  ASSERT_EQ(call(74, 6, "Zoo", "topobj:"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo", "Counter/Zoo", "notes.txt/Zoo"}));
  ASSERT_EQ(call(74, 3, "Zoo", "gow:"), 0);
  EXPECT_EQ(entries(kObjectList),
            (Entries{"Animal/Zoo", "Bird/Zoo", "Cat/Zoo", "Counter/Zoo", "notes.txt/Zoo"}));
  // The return value 0 says only that the evaluation did not fail. sy_status tells whether the
  // answer was a value or NIL.
  EXPECT_EQ(sy_status, kStatusValue);
  // gaw: (variant 1) loads nothing.
  ASSERT_EQ(call(74, 1, "-", "gaw:"), 0);
  // Only the result text changes; the five objects loaded by gow: stay on the list.
  EXPECT_EQ(result_text(), "Zoo");
  EXPECT_EQ(entries(kObjectList).size(), 5u);
}

// Tracing is switched on for one object and one world, and each listing shows only its own kind.
TEST_F(BridgeTest, TracedListingsLoadTheirLists) {
  ASSERT_EQ(call(59, 2, "Cat/Zoo", "trace_on:"), 0);
  ASSERT_EQ(call(59, 2, "Farm", "trace_on:"), 0);
  ASSERT_EQ(call(74, 5, "Zoo", "tracedobjects:"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Cat/Zoo"}));
  ASSERT_EQ(call(74, 4, "-", "tracedworlds:"), 0);
  EXPECT_EQ(entries(kWorldList), (Entries{"Farm"}));
  // trace_off: through the group code.
  ASSERT_EQ(call(60, 1, "Farm", "trace_off:"), 0);
  ASSERT_EQ(call(74, 4, "-", "tracedworlds:"), 0);
  // Here a NIL answer empties the list, whereas the query codes leave theirs as it was on NIL.
  EXPECT_TRUE(entries(kWorldList).empty());
  EXPECT_EQ(sy_status, kStatusNil);
}

// The kind word picks the target: son and sup fill the object list, slt the slot list and met the
// method list, while MN as second argument redirects to the menu list. The sons are not limited to
// the receiver's world, so Cow/Farm appears under Animal/Zoo.
TEST_F(BridgeTest, ObidxLoadsTheListItsKindWordNames) {
  ASSERT_EQ(call(14, 1, "Animal/Zoo", "obidx:", "son"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Bird/Zoo", "Cat/Zoo", "Cow/Farm"}));
  ASSERT_EQ(call(14, 1, "Cat/Zoo", "obidx:", "sup", "MN"), 0);
  EXPECT_EQ(entries(kMenuList), (Entries{"Animal/Zoo"}));
  EXPECT_EQ(entries(kObjectList).size(), 3u) << "MN leaves the object list alone";
  ASSERT_EQ(call(14, 1, "Animal/Zoo", "obidx:", "slt"), 0);
  EXPECT_EQ(entries(kSlotList), (Entries{"legs"}));
  ASSERT_EQ(call(14, 1, "Counter/Zoo", "obidx:", "met"), 0);
  EXPECT_EQ(entries(kMethodList), (Entries{"inc:", "value:"}));
  // A second argument other than MN sends the result nowhere.
  ASSERT_EQ(call(14, 1, "TAVI/TAVI", "obidx:", "son", "XX"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Bird/Zoo", "Cat/Zoo", "Cow/Farm"}));
  // An object without slots: NIL, an empty slot list.
  ASSERT_EQ(call(14, 1, "Cat/Zoo", "obidx:", "slt"), 0);
  EXPECT_EQ(sy_status, kStatusNil);
  EXPECT_TRUE(entries(kSlotList).empty());
}

// The show buffer gets the bare text: the string "grey cat" arrives there without its quotes.
TEST_F(BridgeTest, GvCopiesItsTextUnlessNil) {
  ASSERT_EQ(call(11, 1, "Cat/Zoo", "gv:", "legs"), 0);
  EXPECT_EQ(show_text(), "4");
  EXPECT_EQ(sy_status, kStatusValue);
  ASSERT_EQ(call(26, 1, "Cat/Zoo", "pv:", "colour", "\"grey cat\""), 0);
  ASSERT_EQ(call(11, 1, "Cat/Zoo", "gv:", "colour"), 0);
  EXPECT_EQ(show_text(), "grey cat");
  // A slot whose value is NIL: status 2, the show buffer unchanged.
  ASSERT_EQ(run("(Cat/Zoo -pv: tail NIL)"), "NIL");
  ASSERT_EQ(call(11, 1, "Cat/Zoo", "gv:", "tail"), 0);
  // After a NIL answer the buffer still holds the text of an earlier call, so the status has to be
  // looked at before the text is used.
  EXPECT_EQ(sy_status, kStatusNil);
  EXPECT_EQ(show_text(), "grey cat");
}

// This test calls sy_funcall directly with writable arrays, because the bridge writes into a
// quoted argument: the closing quote is replaced by the terminator, leaving "abc with only its
// opening quote. A string literal could not be passed here. An unquoted argument becomes a name
// and its buffer is not changed.
TEST_F(BridgeTest, AQuotedArgumentIsAStringAndCutInTheCallersBuffer) {
  char arg[] = "\"abc\" and more";
  char slot[] = "word";
  ASSERT_EQ(sy_funcall(nullptr, 1, 1, 26, "Cat/Zoo", "pv:", slot, arg), 0);
  EXPECT_STREQ(arg, "\"abc");
  EXPECT_EQ(result_text(), "\"abc\"");
  char unquoted[] = "abc";
  ASSERT_EQ(sy_funcall(nullptr, 1, 1, 26, "Cat/Zoo", "pv:", slot, unquoted), 0);
  EXPECT_EQ(result_text(), "abc");
  EXPECT_STREQ(unquoted, "abc");
}

// new: without a world puts Dog into the world of its superior. narc: adds Counter/Zoo as a second
// superior and darc: takes it away again, and <<<: shows the difference by its status: not NIL
// while the arc exists, NIL afterwards. After delob: the world lists the same objects as at the
// start.
TEST_F(BridgeTest, ObjectsAndArcsAreMadeAndRemoved) {
  ASSERT_EQ(call(12, 1, "Animal/Zoo", "new:", "Dog"), 0);
  EXPECT_EQ(result_text(), "(Dog/Zoo)");
  ASSERT_EQ(call(15, 2, "Dog/Zoo", "narc:", "Counter/Zoo"), 0);
  EXPECT_EQ(run("(Dog/Zoo obidx: sup)"), "(Animal/Zoo Counter/Zoo)");
  ASSERT_EQ(call(10, 1, "Dog/Zoo", "<<<:", "Counter/Zoo"), 0);
  EXPECT_NE(sy_status, kStatusNil);
  ASSERT_EQ(call(16, 0, "Dog/Zoo", "darc:", "Counter/Zoo"), 0);
  EXPECT_EQ(run("(Dog/Zoo obidx: sup)"), "(Animal/Zoo)");
  ASSERT_EQ(call(10, 1, "Dog/Zoo", "<<<:", "Counter/Zoo"), 0);
  EXPECT_EQ(sy_status, kStatusNil);
  ASSERT_EQ(call(13, 0, "Dog/Zoo", "delob:"), 0);
  EXPECT_EQ(result_text(), "Dog/Zoo");
  EXPECT_EQ(run("(Zoo gow:)"), "(Animal/Zoo Bird/Zoo Cat/Zoo Counter/Zoo notes.txt/Zoo)");
}

// mkw: also makes the new world the active one, as gaw: shows, so chw: goes back to Zoo before Lab
// is deleted. The slot is set before save: so that there is a value to find again once load: has
// read the database.
TEST_F(BridgeTest, WorldsAreMadeChangedAndDeletedAndTheDatabaseSavedAndLoaded) {
  ASSERT_EQ(call(4, 0, "Lab", "mkw:"), 0);
  EXPECT_EQ(run("(- gaw:)"), "Lab");
  ASSERT_EQ(call(5, 0, "Zoo", "chw:"), 0);
  EXPECT_EQ(run("(- gaw:)"), "Zoo");
  ASSERT_EQ(call(6, 0, "Lab", "delw:"), 0);
  EXPECT_EQ(run("(- gw:)"), "(Big Farm TAVI Zoo)");
  ASSERT_EQ(call(26, 1, "Cat/Zoo", "pv:", "mood", "calm"), 0);
  ASSERT_EQ(call(2, 0, "-", "save:"), 0);
  ASSERT_EQ(call(1, 1, (dir_ / "zoo").string(), "load:", "Zoo"), 0);
  EXPECT_TRUE(g.odb_open);
  EXPECT_EQ(run("(Cat gv: mood)"), "calm");
}

// Codes 18 and 19 differ in their variant, 1 for a method and 2 for a slot. Afterwards obidx:
// lists inc: as the only method left and no slot.
TEST_F(BridgeTest, PropertiesAreDeletedThroughTheSharedHandler) {
  ASSERT_EQ(call(18, 1, "Counter/Zoo", "dm:", "value:"), 0);
  ASSERT_EQ(call(19, 2, "Counter/Zoo", "ds:", "count"), 0);
  EXPECT_EQ(run("(Counter/Zoo obidx:)"), "((TAVI/TAVI) NIL  (inc:) NIL)");
}

// The edit files hold the quoted form: the edit boxes give their texts back to am: and as:, which
// evaluate lists and pattern variables, so the unquoted form would replace the body by its value.
TEST_F(BridgeTest, GmAndGsSplitTheQuotedDefinitionIntoTheEditFiles) {
  // The file edtmp1 gets the part before the arrow, the selector with its parameters, and edtmp2
  // gets the body. For a slot they hold its name and its value.
  ASSERT_EQ(call(21, 1, "Animal/Zoo", "gm:", "steps:"), 0);
  EXPECT_EQ(file_text("edtmp1"), "steps: `?n");
  EXPECT_EQ(file_text("edtmp2"), "`(?n *: *legs)");
  // The method is entered again with 3 in place of *legs, so steps: 2 must give 2 * 3 = 6. That
  // works only if ?n is still a variable that takes the argument.
  EXPECT_EQ(run("(Animal/Zoo am: " + file_text("edtmp1") + " => " + "`(?n *: 3))"), "steps:");
  EXPECT_EQ(run("(Animal/Zoo steps: 2)"), "6") << "the pattern variable survived the round trip";
  ASSERT_EQ(call(23, 3, "Animal/Zoo", "gs:", "legs"), 0);
  EXPECT_EQ(file_text("edtmp1"), "legs");
  EXPECT_EQ(file_text("edtmp2"), "`4");
  // The call itself still returns 0 for a slot that does not exist; the refusal shows only in the
  // printed message and in the unchanged file.
  ASSERT_EQ(call(23, 3, "Animal/Zoo", "gs:", "nothing"), 0);
  EXPECT_NE(printed_.find("Referenced or bad property, check by show:\n"), std::string::npos);
  EXPECT_EQ(file_text("edtmp2"), "`4") << "a bad property leaves the files alone";
}

TEST_F(BridgeTest, GmWithAParameterNumberAnswersThatListAndWritesNoFiles) {
  // Removes a copy that an earlier test may have left, so that the exists() check below can only
  // see a file written by this call.
  std::filesystem::remove("edtmp1");
  ASSERT_EQ(call(21, 1, "Animal/Zoo", "gm:", "steps:", "PAR1"), 0);
  EXPECT_EQ(result_text(), "(?n *: *legs)");
  EXPECT_FALSE(std::filesystem::exists("edtmp1"));
}

TEST_F(BridgeTest, ReferWithAPropertyAppendsTheBrowsersSelection) {
  // The selection is state shared with the Browser, so it must be set before the call. The bridge
  // adds the object and slot from it to the message, which makes limbs refer to legs of Bird/Zoo.
  // Reading limbs therefore gives 2 and not the 4 that Cat/Zoo has for its own legs.
  BrowserState& st = browser_state();
  st.full_name = "Bird/Zoo";
  st.slot = "legs";
  ASSERT_EQ(call(28, 0, "Cat/Zoo", "refer:", "slt", "limbs"), 0);
  EXPECT_EQ(result_text(), "limbs");
  EXPECT_EQ(run("(Cat/Zoo gv: limbs)"), "2");
  // With "to:" nothing is appended: the object becomes an alias.
  ASSERT_EQ(run("(TAVI/TAVI new: Puss/Zoo)"), "(Puss/Zoo)");
  ASSERT_EQ(call(28, 0, "Puss/Zoo", "refer:", "to:", "Cat/Zoo"), 0);
  EXPECT_EQ(result_text(), "Cat/Zoo");
  // Puss/Zoo was made directly under TAVI/TAVI and given no slot, so the 4 is read from Cat/Zoo
  // through the alias.
  EXPECT_EQ(run("(Puss/Zoo gv: legs)"), "4");
}

// The two arguments become the receiver and the message to evaluate; the dash only fills the place
// of the receiver of eval: itself.
TEST_F(BridgeTest, EvalEvaluatesTheMessageOfItsTwoArgumentsOnce) {
  ASSERT_EQ(call(55, 0, "-", "eval:", "Counter/Zoo", "value:"), 0);
  EXPECT_EQ(result_text(), "0");
  // A result that is itself a message is not sent again.
  ASSERT_EQ(run("(Cat/Zoo pv: todo `(Counter/Zoo inc: 1))"), "(Counter/Zoo inc: 1)");
  ASSERT_EQ(run("(Cat/Zoo am: plan: => `(SELF gv: todo))"), "plan:");
  ASSERT_EQ(call(55, 0, "-", "eval:", "Cat/Zoo", "plan:"), 0);
  EXPECT_EQ(result_text(), "(Counter/Zoo inc: 1)");
  // The counter still stands at 0. Sending the returned message inc: 1 a second time would have
  // made it 1.
  EXPECT_EQ(run("(Counter/Zoo value:)"), "0");
}

// The first argument is the greatest depth and the second the trace level, so "3" and "2" arrive
// as the integers 3 and 2. The break argument is not part of the call: the bridge takes it from
// the Browser's settings.
TEST_F(BridgeTest, TraceOnPassesItsLevelsAsNumbersAndTheBreakFlag) {
  ASSERT_EQ(call(59, 2, "TAVI", "trace_on:", "3", "2"), 0);
  EXPECT_EQ(g.max_trace_depth, 3);
  EXPECT_EQ(g.trace_level, 2);
  EXPECT_EQ(g_debug.state, kDebugOff) << "without the break flag nothing is armed";
  browser_state().settings.break_armed = true;
  ASSERT_EQ(call(59, 2, "TAVI", "trace_on:", "7", "1"), 0);
  EXPECT_EQ(g.max_trace_depth, 7);
  EXPECT_EQ(result_text(), "T");
  EXPECT_EQ(g_debug.state, kDebugArmed) << "the break argument arms the break points";
  // Puts the debugger back to its initial state, so that the requests below do not run with armed
  // break points.
  g_debug = Debugger{};
  ASSERT_EQ(call(144, 0, "TAVI", "gettrace:"), 0);
  EXPECT_EQ(result_text(), "T") << "gettrace: runs with its own variant";
  ASSERT_EQ(call(60, 1, "TAVI", "trace_off:"), 0);
  EXPECT_EQ(g.trace_level, 0);
}

// Code 60 is shared by several messages and the variant tells them apart: 1 is trace_off:, 3 is
// error_off: and 4 is error_on:.
TEST_F(BridgeTest, TheTraceGroupSwitchesErrorReporting) {
  ASSERT_EQ(call(60, 3, "TAVI", "error_off:"), 0);
  EXPECT_FALSE(g.error_report);
  ASSERT_EQ(call(60, 4, "TAVI", "error_on:"), 0);
  EXPECT_TRUE(g.error_report);
}

TEST_F(BridgeTest, ShowWithFileTakesTheReceiverAsAFileName) {
  { std::ofstream("letter.txt") << "Dear Cat\n"; }
  // The block around the stream above has closed it, so the text is on disk before show: reads the
  // file. With File the receiver becomes a string, as the quotes in the result show.
  ASSERT_EQ(call(71, 2, "letter.txt", "show:", "File"), 0);
  EXPECT_EQ(result_text(), "\"letter.txt\"");
  EXPECT_NE(printed_.find("Dear Cat\n"), std::string::npos) << printed_;
  ASSERT_EQ(call(71, 2, "Bird/Zoo", "show:"), 0);
  EXPECT_EQ(result_text(), "Bird/Zoo");
}

// The slot holds a message to SELF, so its value depends on whose environment it is evaluated in:
// 4 legs for Cat/Zoo itself, and 2 when Bird/Zoo is given as the second argument.
TEST_F(BridgeTest, GevEvaluatesASlotInTheEnvironmentOfAnotherObject) {
  ASSERT_EQ(run("(Cat/Zoo pv: count2 `(SELF gv: legs))"), "(SELF gv: legs)");
  ASSERT_EQ(call(72, 2, "Cat/Zoo", "gev:", "count2"), 0);
  EXPECT_EQ(result_text(), "4");
  ASSERT_EQ(call(72, 2, "Cat/Zoo", "gev:", "count2", "Bird/Zoo"), 0);
  EXPECT_EQ(result_text(), "2");
}

// compile: answers with the names of the object's methods, and getwldname: puts the part after the
// slash into the show buffer.
TEST_F(BridgeTest, CompileAndTheNameParts) {
  ASSERT_EQ(call(85, 0, "Counter/Zoo", "compile:", "met"), 0);
  EXPECT_EQ(result_text(), "(value: inc:)");
  ASSERT_EQ(call(125, 0, "Cat/Zoo", "getwldname:"), 0);
  EXPECT_EQ(show_text(), "Zoo");
}

// The first argument may join a mode and a kind: staslt is taken apart into sta and slt, stamet
// into sta and met. For a property the answer has one more place in front, P after priv: and a
// blank otherwise; for the object itself it is just rwx.
TEST_F(BridgeTest, PermitSplitsTheModeAndKindWord) {
  ASSERT_EQ(call(147, 0, "Animal/Zoo", "permit:", "sta"), 0);
  EXPECT_EQ(show_text(), "rwx");
  ASSERT_EQ(call(147, 0, "Animal/Zoo", "permit:", "staslt", "legs"), 0);
  EXPECT_EQ(show_text(), " rwx");
  ASSERT_EQ(call(148, 1, "Animal/Zoo", "priv:", "slt", "legs"), 0);
  ASSERT_EQ(call(147, 0, "Animal/Zoo", "permit:", "staslt", "legs"), 0);
  EXPECT_EQ(show_text(), "Prwx");
  ASSERT_EQ(call(149, 2, "Animal/Zoo", "publ:", "slt", "legs"), 0);
  EXPECT_EQ(sy_status, kStatusValue) << printed_;
  ASSERT_EQ(call(147, 0, "Animal/Zoo", "permit:", "stamet", "steps:"), 0);
  EXPECT_EQ(show_text(), " rwx");
  // Without the password a change comes back NIL, and the show buffer keeps its text.
  ASSERT_EQ(call(147, 0, "Animal/Zoo", "permit:", "r-x"), 0);
  EXPECT_EQ(sy_status, kStatusNil);
  EXPECT_EQ(show_text(), " rwx");
}

// With !W after the name the search stays in that world; without it, all: for Zoo also finds
// Cow/Farm. The forms ending in A look from the object upward and those ending in D downward, and
// both count the object itself. Cat/Zoo has no legs slot of its own, so oneA: gives Animal/Zoo.
TEST_F(BridgeTest, QueriesLoadTheObjectListAndHonourTheOptionWord) {
  ASSERT_EQ(call(152, 2, "-/Zoo !W", "all:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo", "Bird/Zoo"}));
  ASSERT_EQ(call(152, 2, "-/Zoo", "all:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo", "Bird/Zoo", "Cow/Farm"}));
  ASSERT_EQ(call(151, 1, "-/Farm !W", "one:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Cow/Farm"}));
  ASSERT_EQ(call(155, 5, "Bird/Zoo", "allA:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo", "Bird/Zoo"}));
  ASSERT_EQ(call(153, 3, "Cat/Zoo", "oneA:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo"}));
  EXPECT_EQ(show_text(), "Animal/Zoo");
  ASSERT_EQ(call(156, 6, "Animal/Zoo", "allD:", "slt", "legs"), 0);
  EXPECT_EQ(entries(kObjectList), (Entries{"Animal/Zoo", "Bird/Zoo", "Cow/Farm"}));
  // NIL leaves the list as it was.
  ASSERT_EQ(call(154, 4, "Cat/Zoo", "oneD:", "met", "fly:"), 0);
  EXPECT_EQ(sy_status, kStatusNil);
  // These are still the three entries from allD: above, so only the status tells that the last
  // query found nothing.
  EXPECT_EQ(entries(kObjectList).size(), 3u);
}

// The steps build on each other: notes.txt is made a text file, a card is made in it from
// card.src, the card is copied out to out.txt and finally deleted.
TEST_F(BridgeTest, TextFilesAndCards) {
  ASSERT_EQ(call(157, 0, "notes.txt/Zoo", "mktextfile:"), 0);
  { std::ofstream("card.src") << "a card"; }
  ASSERT_EQ(call(159, 0, "notes.txt/Zoo", "mkcard:", "c.crd", "\"card.src\""), 0);
  EXPECT_EQ(result_text(), "c.crd/Zoo");
  ASSERT_EQ(call(158, 0, "c.crd/Zoo", "getcard:", "raw", "\"out.txt\""), 0);
  // Searching backwards from position 0 tests for a prefix only, so whatever follows the card's
  // text in the file is left open.
  EXPECT_EQ(file_text("out.txt").rfind("a card", 0), 0u);
  ASSERT_EQ(call(161, 0, "c.crd/Zoo", "delcard:"), 0);
  // This is the object list of the start, so delcard: has removed the object c.crd/Zoo as well.
  EXPECT_EQ(run("(Zoo gow:)"), "(Animal/Zoo Bird/Zoo Cat/Zoo Counter/Zoo notes.txt/Zoo)");
}

// The object keeps its state between calls: inc: 5 raises the counter, and the later value: reads
// that same 5.
TEST_F(BridgeTest, MethodsGoThroughTheEvaluatorAndPrintTheirResult) {
  ASSERT_EQ(call(256, 0, "Counter/Zoo", "inc:", "5"), 0);
  EXPECT_EQ(show_text(), "5");
  // The two null pointers stand for absent arguments, so that stdout reaches the place of the
  // output file. The result is then printed there, followed by a line break.
  ASSERT_EQ(call(256, 0, "Counter/Zoo", "value:", nullptr, nullptr, stdout), 0);
  EXPECT_EQ(printed_, "5\n");
  // An unknown method answers NIL: a value, status 2.
  ASSERT_EQ(call(256, 0, "Counter/Zoo", "fly:"), 0);
  EXPECT_EQ(sy_status, kStatusNil);
  // A code outside the table is evaluated as typed input would be.
  ASSERT_EQ(call(38, 0, "2", "+:", "3"), 0);
  EXPECT_EQ(result_text(), "5");
}

// The flag is cleared straight after the call, because any evaluation made while it is set would
// fail too. The status keeps its value setting in this case, so a failure has to be recognised by
// the return value 1 and not by sy_status.
TEST_F(BridgeTest, AFailingEvaluationReportsAndFails) {
  // An interrupt fails the evaluation.
  g_abort = 1;
  EXPECT_EQ(call(256, 0, "Counter/Zoo", "value:"), 1);
  g_abort = 0;
  EXPECT_NE(printed_.find("EvalError in sy_funcall\n"), std::string::npos) << printed_;
  EXPECT_EQ(sy_status, kStatusValue);
}

TEST_F(BridgeTest, ACallLeavesTheVariableListsInUseAsItFoundThem) {
  // The pointer itself is compared, so a variable list left behind by the call would show. This
  // must hold both for a method that runs and for one that is not found.
  varl* before = Usedvlist;
  ASSERT_EQ(call(256, 0, "Counter/Zoo", "inc:", "1"), 0);
  EXPECT_EQ(Usedvlist, before);
  EXPECT_EQ(call(256, 0, "Counter/Zoo", "nonsense:"), 0);
  EXPECT_EQ(Usedvlist, before);
}

// The result has to be held apart from the cells of the call, because later evaluations may use
// those again. The sum in between gives them the chance to.
TEST_F(BridgeTest, TheResultOutlivesTheCallsCells) {
  ASSERT_EQ(call(14, 1, "Animal/Zoo", "obidx:", "son"), 0);
  // Other work between the call and the look at its result.
  EXPECT_EQ(run("(1 +: 2)"), "3");
  EXPECT_EQ(result_text(), "(Bird/Zoo Cat/Zoo Cow/Farm)");
}

// The database is written before the program ends, and the exact output fixes the order of the two
// messages. The fixture records the exit status without letting the test process end, so the test
// can load the database again and find the new slot value.
TEST_F(BridgeTest, CloseEndsTheProgramAfterWritingTheDatabaseBack) {
  ASSERT_EQ(call(26, 1, "Cat/Zoo", "pv:", "mood", "sleepy"), 0);
  ASSERT_EQ(call(3, 0, "-", "close:"), 0);
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(printed_, std::string("Object DataBase is updated!\n") + kBridgeFarewell);
  EXPECT_FALSE(g.odb_open);
  ASSERT_EQ(run("(\"zoo\" load: Zoo)"), "\"zoo\"");
  EXPECT_EQ(run("(Cat gv: mood)"), "sleepy");
}

// --- paging ------------------------------------------------------------------------------------

Entries names(int from, int to) {
  // Both ends are included. The three-digit padding makes the order of the texts the same as that
  // of the numbers, with o009 before o010. A name takes 9 of the 16 bytes, including its
  // terminator.
  Entries e;
  for (int i = from; i <= to; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "o%03d/Big", i);
    e.push_back(n);
  }
  return e;
}

// A null head or tail leaves that marker out: the first page has nothing to go back to, and the
// last has nothing more to show.
Entries page(const char* head, Entries body, const char* tail) {
  Entries e;
  if (head != nullptr) e.push_back(head);
  e.insert(e.end(), body.begin(), body.end());
  if (tail != nullptr) e.push_back(tail);
  return e;
}

// A full page has 100 entries including its markers. The first holds 99 names and the entry for
// more, the second 98 names between two markers, and the third the entry for back with the
// remaining 53 names, which is 54 entries: 99 + 98 + 53 = 250.
TEST_F(BridgeTest, AWorldOf250ObjectsIsPagedByMoreAndBack) {
  ASSERT_EQ(call(74, 3, "Big", "gow:"), 0);
  DisplayList& list = display_list(kObjectList);
  Entries first = page(nullptr, names(1, 99), kMoreEntry);
  Entries second = page(kBackEntry, names(100, 197), kMoreEntry);
  Entries third = page(kBackEntry, names(198, 250), nullptr);
  EXPECT_EQ(list.entries, first);
  EXPECT_EQ(list.count(), 100);
  scanFromRidorid(kNextPage, list);
  EXPECT_EQ(list.entries, second);
  scanFromRidorid(kNextPage, list);
  EXPECT_EQ(list.entries, third);
  EXPECT_EQ(list.count(), 54);
  scanFromRidorid(kNextPage, list);
  EXPECT_EQ(list.entries, third) << "no page after the last";
  scanFromRidorid(kPreviousPage, list);
  EXPECT_EQ(list.entries, second);
  scanFromRidorid(kPreviousPage, list);
  EXPECT_EQ(list.entries, first);
  scanFromRidorid(kPreviousPage, list);
  EXPECT_EQ(list.entries, first) << "no page before the first";
}

// The filter is applied before the entries are counted, so the 250 objects of Big do not matter
// here, only those that match. With 99 matches there is one plain page; with 100 the last place
// goes to the entry for more, and the hundredth name, o099/Big, moves to a second page.
TEST_F(BridgeTest, PagingStartsAtOneHundredFilteredEntries) {
  DisplayList& list = display_list(kObjectList);
  set_filter(list, "o0*");  // o001 ... o099: 99 entries, one page
  ASSERT_EQ(call(74, 3, "Big", "gow:"), 0);
  EXPECT_EQ(list.entries, names(1, 99));
  EXPECT_FALSE(list.paged());
  set_filter(list, "o?[*");  // nothing
  ASSERT_EQ(call(74, 3, "Big", "gow:"), 0);
  EXPECT_TRUE(list.entries.empty());
  set_filter(list, "");
  // One more object that matches o0* brings the count from 99 to 100.
  ASSERT_EQ(run("(TAVI/TAVI new: o000/Big)"), "(o000/Big)");
  set_filter(list, "o0*");  // o000 ... o099: 100 entries
  ASSERT_EQ(call(74, 3, "Big", "gow:"), 0);
  EXPECT_EQ(list.count(), 100);
  EXPECT_EQ(list.entries.back(), kMoreEntry);
  scanFromRidorid(kNextPage, list);
  EXPECT_EQ(list.entries, (Entries{kBackEntry, "o099/Big"}));
}

// The paging state lives in the list and outlasts a load, so a new load has to reset it. Otherwise
// asking for the next page would bring back objects of Big.
TEST_F(BridgeTest, ANewLoadDropsThePagesOfThePreviousOne) {
  DisplayList& list = display_list(kObjectList);
  ASSERT_EQ(call(74, 3, "Big", "gow:"), 0);
  scanFromRidorid(kNextPage, list);
  ASSERT_EQ(call(74, 6, "Zoo", "topobj:"), 0);
  EXPECT_FALSE(list.paged());
  EXPECT_EQ(list.page_start, 0);
  scanFromRidorid(kNextPage, list);
  EXPECT_EQ(list.entries, (Entries{"Animal/Zoo", "Counter/Zoo", "notes.txt/Zoo"}));
}

// Entries after the ninth are dropped, and there is no further page on which to reach them.
TEST_F(BridgeTest, TheMenuListKeepsNineEntriesAndNeverPages) {
  ASSERT_EQ(call(14, 1, "TAVI/TAVI", "obidx:", "son", "MN"), 0);
  DisplayList& menu = display_list(kMenuList);
  EXPECT_EQ(menu.count(), 9);
  EXPECT_FALSE(menu.paged());
  EXPECT_EQ(menu.entries.front(), "Animal/Zoo");
}

// A filter takes effect at the next load, so each change is followed by a new gow:. Both c* and C*
// find the capitalised names, and n* finds notes.txt, but N* finds nothing, since an upper-case
// letter matches only itself.
TEST_F(BridgeTest, FiltersSelectEntriesByName) {
  DisplayList& list = display_list(kObjectList);
  set_filter(list, "c*");
  ASSERT_EQ(call(74, 3, "Zoo", "gow:"), 0);
  EXPECT_EQ(list.entries, (Entries{"Cat/Zoo", "Counter/Zoo"}));
  set_filter(list, "C*");
  ASSERT_EQ(call(74, 3, "Zoo", "gow:"), 0);
  EXPECT_EQ(list.entries, (Entries{"Cat/Zoo", "Counter/Zoo"}));
  set_filter(list, "n*");
  ASSERT_EQ(call(74, 3, "Zoo", "gow:"), 0);
  EXPECT_EQ(list.entries, (Entries{"notes.txt/Zoo"}));
  set_filter(list, "N*");
  ASSERT_EQ(call(74, 3, "Zoo", "gow:"), 0);
  EXPECT_TRUE(list.entries.empty());
}

// --- argument routines -------------------------------------------------------------------------

TEST_F(BridgeTest, ResolveObjectNameFindsTheWorldOrTakesTheOneGiven) {
  // A name without a world is searched for, which finds Cow in Farm. A name with a world is taken
  // as given and not looked up, so Cat/Elsewhere passes as explicit. A world part with a star, or
  // one that is only the beginning of a world such as Z, is completed by a search and counts as
  // found.
  struct Case {
    const char* text;
    int result;
    const char* full;
    const char* message;
  } cases[] = {
      {"Cat", kResolveFound, "Cat/Zoo", ""},
      {"Cow", kResolveFound, "Cow/Farm", ""},
      {"Cat/Zoo", kResolveExplicit, "Cat/Zoo", ""},
      {"Cat/Elsewhere", kResolveExplicit, "Cat/Elsewhere", ""},
      {"Cat/*", kResolveFound, "Cat/Zoo", ""},
      {"Cat/Z", kResolveFound, "Cat/Zoo", ""},
      {"Cat/*Zoo", kResolveFound, "Cat/Zoo", ""},
      {"/Zoo", kResolveFailed, "", "Object name missing before the world Zoo\n"},
      {"Unicorn", kResolveFailed, "", "Object Unicorn not found\n"},
  };
  for (const Case& c : cases) {
    Val* arg = new_text(T_NAME, c.text, &sp_);
    ResolvedName r;
    // Starts out empty for each case, so that a world left from the case before cannot satisfy the
    // check below.
    char hint[kWorldBuffer] = {};
    ::testing::internal::CaptureStdout();
    int rc = resolve_object_name(arg, &r, hint);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, c.result) << c.text;
    EXPECT_STREQ(r.full, c.full) << c.text;
    EXPECT_EQ(out, c.message) << c.text;
    if (rc == kResolveFound) {
      // The hint receives the world that the search settled on, so it has to agree with the
      // resolved name.
      EXPECT_STREQ(hint, r.world) << c.text;
    }
  }
}

// For the first two routines the size includes the terminator, so 4 bytes keep abc; the cutting
// form also shortens the source to what was copied. For copy_double_byte the number counts text
// bytes only: 3 has room for the a and the two-byte pair, while with 2 just one byte is left after
// the a and the copy stops there.
TEST(BridgeArgs, BoundedCopiesNeverOverrunAndKeepDoubleByteCharactersWhole) {
  char dst[4];
  copy_bounded(dst, sizeof dst, "abcdef");
  EXPECT_STREQ(dst, "abc");
  char src[] = "abcdef";
  copy_bounded_cutting(dst, sizeof dst, src);
  EXPECT_STREQ(dst, "abc");
  EXPECT_STREQ(src, "abc");
  char wide[8];
  // The letter after the second escape must not be a hexadecimal digit, or it would be read as
  // part of the escape; z ends it.
  copy_double_byte(wide, 3, "a\x81\x82z");
  EXPECT_STREQ(wide, "a\x81\x82");
  copy_double_byte(wide, 2, "a\x81\x82z");
  EXPECT_STREQ(wide, "a") << "a pair that does not fit is left out whole";
  copy_double_byte(wide, 7, "ab");
  EXPECT_STREQ(wide, "ab");
}

}  // namespace
}  // namespace quarn
