// The list and text primitives, driven through the reader and the evaluator.
#include <gtest/gtest.h>

#include "../fixtures/core/interpreter_fixture.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/printer.h"
#include "core/prims.h"
#include "core/reader.h"
#include "core/value.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// Each test sends source text through the reader and evaluator and compares the printed result, so
// a case fails on a wrong value and on wrong formatting alike. run returns the printed value of
// the last expression in its text, value_of gives the cell itself where its type or address
// matters, and run_reporting also hands back the messages written. Variables bound by one run stay
// visible to later runs in the same test. The inherited sp_, er_ and pos_ serve the tests that
// read and evaluate in separate steps.
class ListPrimsTest : public testing_support::InterpreterTest {
 protected:
  // The re-readable text with runs of spaces made single: the layout is the printer's business.
  static std::string printed(const Val* v) {
    // A space is dropped when the last character kept is also a space, so three spaces in a row
    // become one. The out.empty() test comes first because back() on an empty string is undefined.
    // Spaces inside quoted strings are squeezed too, so an expected text must not contain two in a
    // row.
    std::string out;
    for (char c : print_to_string(v, kModeReadable, false))
      if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
  }
};

// Only pointers are kept, so the texts must outlive the loop; string literals do.
struct Case {
  const char* expr;
  const char* printed;
};

struct TypedCase {
  const char* expr;
  const char* printed;
  // The expected type tag of the result cell. The printed text alone cannot settle it: 2147483648
  // looks the same as a number and as a name.
  int32_t type;
};

// A failing expression and the number of its message. The number is looked up with catalogue(), so
// rewording a message does not break the test.
struct ErrorCase {
  const char* expr;
  int message;
};

// A message with a 126-character name as its receiver, the longest a cell can hold.
std::string with_longest_name(const char* rest) {
  // With the receiver already at 126 characters, adding a single one must overflow: "pbef: 1 x"
  // would make 127.
  return "(" + std::string(126, 'n') + " " + rest + ")";
}

// ---- elem: hd: tl: ------------------------------------------------------------------------------

TEST_F(ListPrimsTest, ElemHdTlPickFromListsChainsAndTexts) {
  // f and l stand for the first and last position, in either case. hd: n keeps the first n items
  // and tl: n drops them, so tl: f drops one and tl: 0 drops none. The result keeps the receiver's
  // form: a list gives a list, a chain gives a chain, a text gives a text. Numbers are handled by
  // their digits, so position 4 of 12345 is 4.
  for (const Case& c : std::initializer_list<Case>{
           {"((a b c)' elem: 2)", "b"},
           {"((a b c)' elem: f)", "a"},
           {"((a b c)' elem: L)", "c"},
           {"((`(x y) b)' elem: 1)", "(x y)"},
           {"((a concat: b c) elem: 3)", "c"},
           {"(abc elem: 2)", "b"},
           {"(12345 elem: 4)", "4"},
           {"((a b c)' hd: 2)", "(a b)"},
           {"((a b c)' hd: l)", "(a b c)"},
           {"((a b c)' hd: F)", "(a)"},
           {"((a concat: b c) hd: 2)", "a b"},
           {"(abcdef hd: 3)", "abc"},
           {"((a b c)' tl: 1)", "(b c)"},
           {"((a b c)' tl: 0)", "(a b c)"},
           {"((a b c)' tl: f)", "(b c)"},
           {"((a concat: b c) tl: 1)", "b c"},
           {"(abc tl: 1)", "bc"},
           {"(\"abc\" tl: 1)", "\"bc\""},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// tl: 3 on three elements is here because nothing remains, and an empty remainder is NIL rather
// than an empty list. In 16 bits 65537 would become 1 and 65538 would become 2, both valid
// positions here, so a truncated position would show up as a or (a b) instead of NIL.
TEST_F(ListPrimsTest, PositionsOutsideTheSequenceGiveNil) {
  for (const char* expr : {"((a b c)' elem: 0)", "((a b c)' elem: 4)", "((a b c)' elem: -1)",
                           "((a b c)' hd: 0)", "((a b c)' hd: 4)", "((a b c)' hd: -2)",
                           "((a b c)' tl: 3)", "((a b c)' tl: l)", "((a b c)' tl: -1)",
                           "(abc tl: l)", "(abc elem: 9)", "(NIL elem: 1)", "(NIL hd: l)",
                           "((a b c)' elem: 1.0)", "((a b c)' elem:)",
                           // Positions are 16-bit: 65537 must not wrap round to 1.
                           "((a b c)' elem: 65537)", "((a b c)' hd: 65538)"})
    EXPECT_EQ(run(expr), "NIL") << expr;
}

TEST_F(ListPrimsTest, HeadCountsATwoByteCharacterAsOne) {
  // "\xC3\xA4" is one character of two bytes; it is neither split nor counted twice.
  EXPECT_EQ(run("(\xC3\xA4x hd: 1)"), "\xC3\xA4");
  // Two characters take three bytes here; counting bytes would return the first character alone.
  EXPECT_EQ(run("(\xC3\xA4xy hd: 2)"), "\xC3\xA4x");
  // The text has three bytes but only two characters, so 3 lies past the end. A bounds check
  // against the byte length would let it through.
  EXPECT_EQ(run("(\xC3\xA4x hd: 3)"), "NIL");
}

// ---- Text results ---------------------------------------------------------------------------

// A text built from pieces is a number when it reads as one, a variable when it starts with
// `?` or `*`, else a string for a string receiver and a name otherwise.
TEST_F(ListPrimsTest, TextResultsAreTypedByTheirText) {
  // The whole text must read as a number: 5c stays a name although it starts with a digit.
  // 2147483647 is the largest 32-bit integer, so one more falls back to a name with its digits
  // intact. The receiver's own type matters only when the text is neither a number nor a variable,
  // as "abc" against abc shows.
  for (const TypedCase& c : std::initializer_list<TypedCase>{
           {"(a5c elem: 2)", "5", T_INT},
           {"(\"a5c\" elem: 2)", "5", T_INT},
           {"(abc elem: 2)", "b", T_NAME},
           {"(\"abc\" elem: 2)", "\"b\"", T_STRING},
           {"(x12y sub: (2 3)')", "12", T_INT},
           {"(x1.5 tl: 1)", "1.5", T_FLOAT},
           {"(x7L tl: 1)", "7L", T_LONG},
           {"(a5c tl: 1)", "5c", T_NAME},
           {"(-5 tl: 1)", "5", T_INT},
           {"(x2147483647 tl: 1)", "2147483647", T_INT},
           {"(x2147483648 tl: 1)", "2147483648", T_NAME},  // not wrapped round
           {"(1 attach: 2)", "12", T_INT},
           {"(ab attach: 1.5)", "ab1.5", T_NAME},
           {"(\"ab\" attach: cd)", "\"abcd\"", T_STRING},
       }) {
    Val* v = value_of(c.expr);
    // The cell is dereferenced below, so a null result has to end the test here.
    ASSERT_NE(v, nullptr) << c.expr;
    EXPECT_EQ(printed(v), c.printed) << c.expr;
    EXPECT_EQ(v->Typ, c.type) << c.expr;
  }
}

// One interned entry serves both forms of a variable: "*?yy" read from its start is the star form,
// and read from its second character it is "?yy". The comparisons are of addresses, not
// characters, so a result holding its own copy of the text would fail even though it prints
// correctly.
TEST_F(ListPrimsTest, TextResultsThatLookLikeVariablesPointIntoTheInternedEntry) {
  Val* q = value_of("(x?yy sub: (2 3 4)')");
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->Typ, T_VAR);
  EXPECT_EQ(text_of(q), intern_var("yy") + 1);  // "?yy" inside the entry "*?yy"

  Val* star = value_of("(\"*\" attach: zz)");
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->Typ, T_VAR);
  // The star form points at the start of the entry, whose text is "*?zz", yet it prints as *zz.
  EXPECT_EQ(text_of(star), intern_var("zz"));
  EXPECT_EQ(printed(star), "*zz");

  // Such a variable is a real one: bound through is:, it reads back its value.
  EXPECT_EQ(run("((x?yy sub: (2 3 4)') is: 42) ?yy"), "42");
}

// ---- index: -----------------------------------------------------------------------------------

TEST_F(ListPrimsTest, IndexReportsEveryPositionInAscendingOrder) {
  // Matches may overlap: in aaa the search for aa goes on one character after the hit at 1 and
  // finds 2 as well. In a list or chain whole elements are compared, so a list argument is looked
  // for as one element; (a b) is therefore found at 1 in the last list form, by the rule noted
  // beside it. Several positions come back as a chain, not as a list.
  for (const Case& c : std::initializer_list<Case>{
           {"(abcabc index: bc)", "2 5"},
           {"(aaa index: aa)", "1 2"},
           {"(a12b12 index: 12)", "2 5"},
           {"(x?yz index: `?y)", "3"},      // a `?` variable is searched without its `?`
           {"(a*bc index: `*b)", "2"},      // a `*` variable as *b
           {"(\"a b\" index: b)", "3"},
           {"(abc index: x)", "NIL"},
           {"((a b a)' index: a)", "1 3"},
           {"((1 x 1)' index: 1)", "1 3"},
           {"((a `(b c) d)' index: (b c)')", "2"},
           {"((a b)' index: (a b)')", "1"},  // the list as a whole
           {"((a concat: b a) index: a)", "1 3"},
           {"((a b)' index: c)", "NIL"},
           {"(NIL index: a)", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// ---- sub: -------------------------------------------------------------------------------------

TEST_F(ListPrimsTest, SubSelectsInTheOrderOfThePositionList) {
  // Each position refers to the untouched receiver, so repeats are allowed: (l 1 1)' on abcd takes
  // d, a, a. NIL entries and positions out of range are skipped, and the result is NIL when
  // nothing is left. A single position on a list still gives a list, (b), where elem: would give
  // b.
  for (const Case& c : std::initializer_list<Case>{
           {"((a b c d)' sub: (4 f 2)')", "(d a b)"},
           {"((a b c)' sub: (NIL 2)')", "(b)"},
           {"((a b c)' sub: (5 1)')", "(a)"},
           {"((a b c)' sub: (5 0 -1)')", "NIL"},
           {"((a b c)' sub: 2)", "(b)"},
           {"((a concat: b c) sub: (l 1)')", "c a"},
           {"(abcd sub: (l 1 1)')", "daa"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// ---- count: -----------------------------------------------------------------------------------

TEST_F(ListPrimsTest, CountMeasuresEveryKindOfValue) {
  // Texts and numbers are measured in characters: -1.5 has four, counting sign and point. 7L
  // counts as 1 because the suffix is left out, although it is printed.
  for (const Case& c : std::initializer_list<Case>{
           {"((a b c)' count:)", "3"},
           {"(hello count:)", "5"},
           {"(\"abcd\" count:)", "4"},
           {"(NIL count:)", "0"},
           {"((a concat: b c d) count:)", "4"},
           {"(12345 count:)", "5"},
           {"(-1.5 count:)", "4"},
           {"(7L count:)", "1"},
           {"(`?abc count:)", "4"},
           {"(`*abc count:)", "4"},  // printed *abc: one less than its text *?abc
           {"(``x count:)", "1"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// ---- enlist: delist: concat: ------------------------------------------------------------------

TEST_F(ListPrimsTest, EnlistDelistAndConcatBuildChainsAndLists) {
  // enlist: wraps a whole chain in one list, so a b becomes (a b), while a list becomes the single
  // element of a new one. NIL is treated by its place in concat: as receiver it vanishes, as
  // argument it stays an element.
  for (const Case& c : std::initializer_list<Case>{
           {"(a enlist:)", "(a)"},
           {"((a concat: b) enlist:)", "(a b)"},
           {"((a b)' enlist:)", "((a b))"},
           {"(NIL enlist:)", "NIL"},
           {"((a b)' delist:)", "a b"},
           {"(NIL delist:)", "NIL"},
           {"(a concat: b c)", "a b c"},
           {"((a b)' concat: c)", "(a b) c"},
           {"(NIL concat: b)", "b"},
           {"(a concat:)", "a"},
           {"(a concat: NIL b)", "a NIL b"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

TEST_F(ListPrimsTest, DelistOfANonListSaysSo) {
  std::string output;
  EXPECT_EQ(run_reporting("(a delist:)", &output), "NIL");
  EXPECT_EQ(output, "Object must be a List\n");
  // NIL passes without a message, unlike other non-lists. The same string is reused, so
  // run_reporting has to replace its content, not append to it.
  EXPECT_EQ(run_reporting("(NIL delist:)", &output), "NIL");
  EXPECT_EQ(output, "");
}

// ---- attach: ---------------------------------------------------------------------------------

TEST_F(ListPrimsTest, AttachJoinsTexts) {
  // Lists and NIL are skipped only as arguments; a list or chain as receiver makes the whole
  // result NIL.
  for (const Case& c : std::initializer_list<Case>{
           {"(ab attach: 12 cd)", "ab12cd"},
           {"(ab attach: \"cd\" 2.5)", "abcd2.5"},
           {"(ab attach: (x y)' NIL cd)", "abcd"},  // anything else adds nothing
           {"(ab attach:)", "ab"},
           {"((a b)' attach: c)", "NIL"},
           {"((a concat: b) attach: c)", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// What each kind of operand adds to the join, and the joins at the longest text a cell holds:
// one message for a join that grows beyond it, however many arguments follow.
TEST_F(ListPrimsTest, AttachJoinsEveryOperandKindUpToTheLongestText) {
  // The two lengths are chosen around the limit of 126: 125 plus x just fits and 125 plus xy does
  // not. 120 plus 1234567 is 127, while 120 plus 123456 is exactly 126, so there the first z
  // overflows and the three after it must add no further message.
  const std::string n125(125, 'n'), n120(120, 'n');
  struct JoinCase {
    // Owned strings rather than pointers, since most long cases are built by concatenation and the
    // temporaries would be gone before the loop reads them.
    std::string expr;
    std::string printed;
    bool too_long;
  };
  for (const JoinCase& c : std::initializer_list<JoinCase>{
           {"(x attach: 7L -5 2.5 1.0)", "x7-52.51", false},
           {"(a/TAVI attach: 1 /x)", "a/TAVI1/x", false},
           {"(\"ab\" attach: 1)", "\"ab1\"", false},
           {"(ab attach: \"1\")", "ab1", false},
           {"(2147483647 attach: 0)", "21474836470", false},  // beyond 32 bits: a name
           {"(21474 attach: 83647)", "2147483647", false},
           {"(1 attach: .5)", "1.5", false},
           {"(NIL attach: 5)", "5", false},
           {"(NIL attach: NIL)", "NIL", false},  // the empty join, without a message
           {"(NIL attach:)", "NIL", false},
           {"(" + n125 + " attach: x)", n125 + "x", false},
           {"(" + n125 + " attach: NIL 1 (a b)')", n125 + "1", false},
           {"(" + n125 + " attach: xy)", "NIL", true},
           {"(" + n125 + " attach: x y)", "NIL", true},
           {"(" + n125 + " attach: 12)", "NIL", true},
           {"(" + n120 + " attach: 1234567)", "NIL", true},
           {"(" + n120 + " attach: 123456 z z z z)", "NIL", true},
       }) {
    std::string output;
    EXPECT_EQ(run_reporting(c.expr.c_str(), &output), c.printed) << c.expr;
    // Comparing the complete output also proves that the message appears once, and that the
    // successful joins print nothing.
    EXPECT_EQ(output, c.too_long ? catalogue(378) + "\n" : "") << c.expr;
  }
}

// ---- Targets --------------------------------------------------------------------------------

TEST_F(ListPrimsTest, ResultsAreBoundToTrailingTargets) {
  // Most cases read the variable in a second expression, and since only the last value is
  // compared, they fail if the binding is missing. The backquote hands over the variable itself
  // instead of its value. index: binds its chain to `*i, and reading it as ?i shows the same run
  // as a list, (2 5).
  for (const Case& c : std::initializer_list<Case>{
           {"((a b c)' count: `?n) ?n", "3"},
           {"((a b c)' elem: 2 `?e) ?e", "b"},
           {"((a b c)' hd: 2 `?h) ?h", "(a b)"},
           {"(abcabc index: bc `*i) ?i", "(2 5)"},
           {"(a concat: b `*r) ?r", "(a b)"},
           {"(ab attach: cd `?t) ?t", "abcd"},
           {"(ab attach: cd `?v ef)", "abcd"},  // the target ends the joined texts
           {"(Ab convertto: upper `?u) ?u", "AB"},
           {"((1 2)' map: `?x `?x `?m) ?m", "(1 2)"},
           // pat: and its kin take their targets as written, backquoted or not.
           {"((a b c)' pat: 2 x ?p) ?p", "(a x c)"},
           {"((a b c)' dat: 1 `?d) ?d", "(b c)"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// ---- pbef: pat: paft: dat: ------------------------------------------------------------------

TEST_F(ListPrimsTest, EditsInsertReplaceAndDeleteAtEachPosition) {
  // Numbered positions behave as if applied from the back, so an edit does not shift those still
  // to come: dat: (1 3)' removes c, then a, and leaves (b); starting with a would put 3 beyond the
  // end and leave (b c). Positions beyond the end change nothing, pat: without a value deletes,
  // and a NIL receiver takes the value as its only element whatever the position. Edited texts are
  // typed anew, so a5 without its first character is 5.
  for (const Case& c : std::initializer_list<Case>{
           {"((a b c)' pat: 2 x)", "(a x c)"},
           {"((a b c)' pat: 2)", "(a c)"},
           {"((a b c)' pat: (1 3)' (x y)')", "((x y) b (x y))"},
           {"((a b c)' dat: (1 3)')", "(b)"},
           {"((a b c)' dat: (l 3)')", "(a b)"},  // l first; 3 is then beyond the end
           {"((a b c)' dat: (1 1)')", "(c)"},
           {"((a b c)' dat: 5)", "(a b c)"},
           {"((a)' dat: 1)", "NIL"},
           {"((a b c)' pbef: 1 x)", "(x a b c)"},
           {"((a b c)' pbef: (1 3)' x)", "(x a b x c)"},
           {"((a b c)' paft: l x)", "(a b c x)"},
           {"((a b c)' paft: (1 l)' x)", "(a x b c x)"},
           {"((a b c)' pbef: 4 x)", "(a b c)"},
           {"((a concat: b c) pat: 2 x)", "a x c"},
           {"((a concat: b) paft: 1 (c concat: d))", "a c d b"},
           {"(abc pbef: 1 x)", "xabc"},
           {"(abc paft: l xy)", "abcxy"},
           {"(abc pat: 2 12)", "a12c"},
           {"(\"abc\" pat: 2 \"xy\")", "\"axyc\""},
           {"(a5 dat: 1)", "5"},
           {"(12345 dat: (1 5)')", "234"},
           {"(abc dat: (1 2 3)')", "NIL"},
           {"(NIL pat: 1 x)", "(x)"},
           {"(NIL pbef: 3 (a b)')", "((a b))"},
           {"(NIL dat: 1)", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

TEST_F(ListPrimsTest, EditsLeaveTheReceiverAndTheExpressionUnchanged) {
  // Three edits run on the same ?l, and the last gives (a b) only if neither the x nor the y of
  // the earlier ones reached the bound list.
  EXPECT_EQ(run("(`?l is: (a b c)') (?l pat: 2 x) (?l pbef: 1 y) (?l dat: 3)"), "(a b)");
  EXPECT_EQ(run("?l"), "(a b c)");
  // The same expression evaluated twice gives the same result.
  Val* expr = read_text("((a b c)' paft: (1 2)' x ?t)", &sp_);
  ASSERT_NE(expr, nullptr);
  // The second pass reuses the very cells the reader built. Had the first pass linked x into the
  // quoted list, this one would start from a longer list and print more.
  for (int i = 0; i < 2; ++i) {
    Ctx cx = context();
    Val* v = evaluate(expr, cx);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(printed(v), "(a x b x c)");
  }
}

// The trace must show the receiver, the message, the positions and the value in that order. The
// positions are given as a list so that the trace line has its brackets to search for.
TEST_F(ListPrimsTest, EditsTraceTheirPositionsAndValue) {
  g.trace_on = true;
  testing::internal::CaptureStdout();
  run("((a b c)' pbef: (2)' x)");
  std::fflush(stdout);
  std::string trace = testing::internal::GetCapturedStdout();
  // Tracing is a global switch, so it is turned off before the first assertion; an ASSERT that
  // fails leaves the test at once and would otherwise keep it on for the tests that follow.
  g.trace_on = false;
  std::size_t receiver = trace.find("Receiver");
  std::size_t msg = trace.find("=> Msg      : pbef:");
  std::size_t index = trace.find("index       : (2)");
  std::size_t arg = trace.find("Arg         : x");
  // A missing text yields npos, the largest value, which could satisfy one of the order checks
  // below by accident. Presence is therefore settled first.
  ASSERT_NE(receiver, std::string::npos) << trace;
  ASSERT_NE(msg, std::string::npos) << trace;
  ASSERT_NE(index, std::string::npos) << trace;
  ASSERT_NE(arg, std::string::npos) << trace;
  EXPECT_LT(receiver, msg);
  EXPECT_LT(msg, index);
  EXPECT_LT(index, arg);
}

// ---- map: -----------------------------------------------------------------------------------

TEST_F(ListPrimsTest, MapCollectsTheBodyValuesOfEveryElement) {
  // NIL results are dropped unless a NIL follows the body: without it the middle element
  // disappears and gives (1 3), with it the result is (1 NIL 3). break ends the loop and keeps
  // what was collected so far, but becomes the result itself when nothing was. A `*x variable
  // holds the element as a run of one, which is why ?x then reads (a) and not a.
  for (const Case& c : std::initializer_list<Case>{
           {"((1 2 3)' map: `?x `(?x +: 10))", "(11 12 13)"},
           {"((1 2 3)' map: `?x `((?x ==: 2) if: then: NIL else: ?x))", "(1 3)"},
           {"((1 2 3)' map: `?x `((?x ==: 2) if: then: NIL else: ?x) NIL)", "(1 NIL 3)"},
           {"((1 2 3)' map: `?x `NIL)", "NIL"},
           {"((a concat: b c) map: `?x `(?x enlist:))", "(a) (b) (c)"},
           {"(abc map: `?c `(?c attach: ?c))", "aa bb cc"},
           {"(`?ab map: `?c `?c)", "a b"},  // a variable by its bare name
           {"((a b)' map: `*x `?x)", "((a) (b))"},
           {"((a b)' map: `*x `(*x enlist:))", "((a) (b))"},
           {"((a b c d)' map: `?x `((?x ==: c) if: then: break else: ?x))", "(a b)"},
           {"((a b)' map: `?x `break)", "break"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// Both results print alike, so the types are checked cell by cell along next. This differs from
// elem:, where the 5 taken out of a string does become an integer.
TEST_F(ListPrimsTest, MapBindsTheDigitsOfANameAsIntegers) {
  Val* of_name = value_of("(a1 map: `?c `?c)");
  ASSERT_NE(of_name, nullptr);
  ASSERT_NE(of_name->next, nullptr);
  EXPECT_EQ(of_name->Typ, T_NAME);
  EXPECT_EQ(of_name->next->Typ, T_INT);
  // The characters of a string are all names.
  Val* of_string = value_of("(\"a1\" map: `?c `?c)");
  ASSERT_NE(of_string, nullptr);
  ASSERT_NE(of_string->next, nullptr);
  EXPECT_EQ(of_string->next->Typ, T_NAME);
}

TEST_F(ListPrimsTest, MapWithoutAVariableListBindsInAListOfItsOwn) {
  Val* expr = read_text("((1 2)' map: `?x `(?x +: 1))", &sp_);
  ASSERT_NE(expr, nullptr);
  // The first member, the variable list, is null here, while the scratch pool and the other
  // evaluation state are supplied as usual.
  Ctx cx{nullptr, &er_, &pos_, &sp_};
  Val* v = evaluate(expr, cx);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(printed(v), "(2 3)");
}

TEST_F(ListPrimsTest, MapReplacesEveryEarlierBindingOfItsVariable) {
  // `*x is:` makes a plain binding, which a `?x` cell would find before a `?x` binding.
  EXPECT_EQ(run("(`*x is: (q r)') ((1 2)' map: `?x `?x)"), "(1 2)");
  // The other direction: the body reads ?y while the loop binds `*y. If the old cell survived,
  // each round would see 7 instead of (1) and (2).
  EXPECT_EQ(run("(`?y is: 7) ((1 2)' map: `*y `?y)"), "((1) (2))");
}

// ---- convertto: -------------------------------------------------------------------------------

TEST_F(ListPrimsTest, ConverttoChangesTheCaseOfAsciiLetters) {
  // other swaps the case of each letter, so Hello becomes hELLO. Bytes outside ASCII pass through
  // untouched, which keeps the two-byte character whole. An unknown or absent mode gives NIL, as
  // does a receiver that is a list or a number.
  for (const TypedCase& c : std::initializer_list<TypedCase>{
           {"(Hello convertto: other)", "hELLO", T_NAME},
           {"(HeLLo convertto: lower)", "hello", T_NAME},
           {"(HeLLo convertto: upper)", "HELLO", T_NAME},
           {"(\"a-Z \xC3\xA4\" convertto: upper)", "\"A-Z \xC3\xA4\"", T_STRING},
           {"(Hello convertto: sideways)", "NIL", T_NIL},
           {"(Hello convertto:)", "NIL", T_NIL},
           {"((a b)' convertto: upper)", "NIL", T_NIL},
           {"(12 convertto: upper)", "NIL", T_NIL},
       }) {
    Val* v = value_of(c.expr);
    // Even NIL results arrive as a cell of type T_NIL, so a null pointer means the evaluation
    // failed.
    ASSERT_NE(v, nullptr) << c.expr;
    EXPECT_EQ(printed(v), c.printed) << c.expr;
    EXPECT_EQ(v->Typ, c.type) << c.expr;
  }
}

// ---- Errors -----------------------------------------------------------------------------------

TEST_F(ListPrimsTest, ErrorsGiveNilWithTheirMessage) {
  // These strings are named locals because ErrorCase keeps only the pointers from c_str(), which
  // must stay valid until the loop ends.
  std::string too_long_edit = with_longest_name("pbef: 1 x");
  std::string too_long_attach = with_longest_name("attach: x");
  std::string too_long_sub = "(ab sub: (";
  // Picking position 1 of ab 127 times would build 127 characters, one more than a cell holds.
  for (int i = 0; i < 127; ++i) too_long_sub += "1 ";
  too_long_sub += ")')";
  // A bad position is reported as 28 by elem:, tl: and the edits but as 391 by sub:. The word last
  // is not accepted for l. map: uses 420 for all its malformed calls here, among them a missing
  // body and a variable without its backquote, and also for a NIL receiver.
  for (const ErrorCase& c : std::initializer_list<ErrorCase>{
           {"((a b c)' elem: x)", 28},
           {"((a b c)' tl: last)", 28},
           {"((a b c)' pat: x y)", 28},
           {"((a b c)' dat: (1 z)')", 28},
           {"((a b c)' sub: (1 x)')", 391},
           {"((a b c)' sub: (1 `(2))')", 391},
           {too_long_edit.c_str(), 378},
           {too_long_attach.c_str(), 378},
           {too_long_sub.c_str(), 378},
           {"(NIL map: `?x `?x)", 420},
           {"((a b)' map: `?x)", 420},
           {"((a b)' map: x `?x)", 420},
           {"((a b)' map:)", 420},
       }) {
    std::string output;
    EXPECT_EQ(run_reporting(c.expr, &output), "NIL") << c.expr;
    EXPECT_EQ(output, catalogue(c.message) + "\n") << c.expr;
  }
  // A 126-character text is still one.
  EXPECT_EQ(run(with_longest_name("dat: 1").c_str()), std::string(125, 'n'));
}

}  // namespace
}  // namespace quarn
