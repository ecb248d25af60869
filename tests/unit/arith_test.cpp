// The arithmetic and comparison primitives, driven through the reader and the evaluator.
#include <gtest/gtest.h>

#include "../fixtures/core/interpreter_fixture.h"

#include <cmath>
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

// Adds cell-level helpers to the fixture. name and with_receiver build messages the reader would
// not produce, eval_cell evaluates such a cell and prints it, and bind stores a variable in the
// test's list without sending a message.
class ArithTest : public testing_support::InterpreterTest {
 protected:
  // The message `expr` (read from text) with its receiver replaced by `receiver`, so that a
  // test can send to values the reader never makes, such as the name "12".
  Val* with_receiver(const char* expr, Val* receiver) {
    // The expression needs a receiver cell to replace, because the first cell under the message is
    // dereferenced below.
    Val* msg = read_text(expr, &sp_);
    Val* old = sub_of(msg);
    // The new receiver takes over the link to the selector and arguments before it becomes the
    // head, or the rest of the message would be lost. Whatever it was linked to before is
    // overwritten, so it has to be a single cell.
    receiver->next = old->next;
    msg->tep = receiver;
    return msg;
  }

  // The printed (re-readable) result of one expression cell; "FAIL" for a failed evaluation.
  std::string eval_cell(Val* expr) {
    // A null result becomes "FAIL" so that it stays distinct from "NIL", which is an ordinary
    // value and the answer to a refused operand.
    Ctx cx = context();
    Val* r = evaluate(expr, cx);
    return r == nullptr ? "FAIL" : print_to_string(r, kModeReadable, false);
  }

  // Makes the name cell directly, which is what lets "12" stay a name instead of being read as an
  // integer.
  Val* name(const char* text) { return new_text(T_NAME, text, &sp_); }

  // Binds `var_text` ("?n", "*?n" or a plain name) to a copy of `value` in the test's list.
  Binding* bind(const char* var_text, Val* value) {
    // A return of 0 from set_binding_value means success. The binding is handed back so that a
    // test can look at the stored cell itself and not only at printed results.
    Binding* b = new_binding(vl_, var_text);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(set_binding_value(vl_, b, value, nullptr), 0);
    return b;
  }
};

// One table row: the text given to run() and the exact text expected back. The printed form also
// shows the type, through the L suffix or the decimals.
struct Case {
  const char* expr;
  const char* printed;
};

// The receiver is the first operand and the arguments are applied from left to right: 100 /: 5 2
// is 100 / 5 = 20, then 20 / 2 = 10. Integer division truncates toward zero, so -7 /: 2 is -3 and
// the remainder is -7 - (-3 * 2) = -1, with the sign of the left operand. One wider operand in any
// position widens the result, as in 1.5 +: 2 3L, which stays a float.
TEST_F(ArithTest, ArithmeticFoldsAndKeepsTheWidestType) {
  for (const Case& c : std::initializer_list<Case>{
           {"(1 +: 2 3)", "6"},
           {"(10 -: 3 2)", "5"},
           {"(2 *: 3 4)", "24"},
           {"(100 /: 5 2)", "10"},
           {"(5 +:)", "5"},
           {"(7 /: 2)", "3"},
           {"(-7 /: 2)", "-3"},
           {"(-7 %: 2)", "-1"},
           {"(7 %: -2)", "1"},
           {"(7 /: 2.0)", "3.5"},
           {"(1 +: 2.0)", "3.00"},
           {"(5 +: 5L)", "10L"},
           {"(5L *: 2L)", "10L"},
           {"(5L +: 1.5)", "6.5"},
           {"(1.5 +: 2 3L)", "6.5"},
           {"(7L %: 4)", "3L"},
           {"(0.1 *: 3)", "0.3"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// Results are taken modulo 2^32 and read as signed: 65536 * 65536 is 2^32 and gives 0. The
// smallest integer divided by -1 has no 32-bit quotient and is undefined in plain C++, so those
// rows fix a defined answer: the quotient wraps to itself and the remainder is 0. Values with the
// L suffix wrap at the same limit.
TEST_F(ArithTest, IntegerArithmeticWrapsAt32Bits) {
  for (const Case& c : std::initializer_list<Case>{
           {"(2147483647 +: 1)", "-2147483648"},
           {"(-2147483648 -: 1)", "2147483647"},
           {"(65536 *: 65536)", "0"},
           {"(-2147483648 /: -1)", "-2147483648"},
           {"(-2147483648 %: -1)", "0"},
           {"(-2147483648 *: -1)", "-2147483648"},
           {"(2147483647 +1:)", "-2147483648"},
           {"(-2147483648 -1:)", "2147483647"},
           {"(2147483647L +: 1)", "-2147483648L"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

TEST_F(ArithTest, FloatResultsAreStoredAs32BitFloats) {
  // 2^24 + 1 is exact in long double but not in a 32-bit float.
  Ctx cx = context();
  // 16777217 lies halfway between the neighbouring floats 16777216 and 16777218, and rounding to
  // even picks the lower one, the value compared below.
  Val* r = evaluate(read_text("(16777216 +: 1.0)", &sp_), cx);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Typ, T_FLOAT);
  EXPECT_EQ(float_of(r), 16777216.0f);
  // Beyond the float range: an infinity, not an undefined conversion.
  r = evaluate(read_text("(3.0e38 *: 10)", &sp_), cx);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Typ, T_FLOAT);
  // 3.0e38 times 10 is past the largest finite float, which is about 3.4e38.
  EXPECT_TRUE(std::isinf(float_of(r)));
}

// The 1 is part of the selector and not an argument. The step keeps the receiver's type, so 5L
// goes to 4L, and a fraction may pass through zero, from 0.5 to -0.5.
TEST_F(ArithTest, IncrementAndDecrementStepByOne) {
  for (const Case& c : std::initializer_list<Case>{
           {"(5 +1:)", "6"},
           {"(5 -1:)", "4"},
           {"(5L -1:)", "4L"},
           {"(3.5 +1:)", "4.5"},
           {"(0.5 -1:)", "-0.5"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// Each bad operand gives NIL, and with error reporting on writes its catalogue message.
TEST_F(ArithTest, NumericErrorsGiveNilWithTheirMessage) {
  // The expected message is built through catalogue() and not spelled out, so a reworded catalogue
  // entry needs no change here.
  struct ErrorCase {
    const char* expr;
    std::string message;
  };
  // A zero divisor is refused for integers and floats alike and in any position: 10 /: 2 0 1 stops
  // at its second argument. For %: a float receiver and a float argument have different messages.
  // A name that is no number appears in its message, such as zz in 1 *: 2 zz 3.
  for (const ErrorCase& c : std::initializer_list<ErrorCase>{
           {"(5 /: 0)", catalogue(355)},
           {"(5.0 /: 0)", catalogue(355)},
           {"(5 /: 0.0)", catalogue(355)},
           {"(10 /: 2 0 1)", catalogue(355)},
           {"(5 %: 0)", catalogue(356)},
           {"(5.5 %: 2)", catalogue(357)},
           {"(5 %: 2.0)", catalogue(422, {5, "%:"})},
           {"(5L %: 2.5)", catalogue(422, {5, "%:"})},
           {"(1 +: abc)", catalogue(423, {"abc", "+:"})},
           {"(1 *: 2 zz 3)", catalogue(423, {"zz", "*:"})},
       }) {
    // The message is searched for within the output, so other text written around it does not fail
    // the case.
    std::string output;
    EXPECT_EQ(run_reporting(c.expr, &output), "NIL") << c.expr;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.expr << " wrote: " << output;
    // Silent while error reporting is off.
    testing::internal::CaptureStdout();
    // The same expression gives the same NIL without any output, so the reporting switch changes
    // only what is written and not the result.
    EXPECT_EQ(run(c.expr), "NIL") << c.expr;
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.expr;
  }
}

// A quoted string is refused even when its text is a number, unlike a name with such a text.
// Strings and NIL are refused both as receiver and as argument.
TEST_F(ArithTest, NonNumbersGiveNil) {
  for (const Case& c : std::initializer_list<Case>{
           {"(abc +: 1)", "NIL"},
           {"(\"5\" +: 1)", "NIL"},
           {"(1 +: \"5\")", "NIL"},
           {"(NIL +: 1)", "NIL"},
           {"(1 +: NIL)", "NIL"},
           {"(`(1 2) +: 1)", "NIL"},
           {"(abc +1:)", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// The text of the name also decides the type, just as for a literal: 12 is an integer, 2.5 a float
// and 7L keeps its suffix, so adding 1 to it prints 8L.
TEST_F(ArithTest, NamesWithNumberTextsCountAsNumbers) {
  EXPECT_EQ(eval_cell(with_receiver("(x +: 1)", name("12"))), "13");
  EXPECT_EQ(eval_cell(with_receiver("(x *: 2)", name("2.5"))), "5.00");
  EXPECT_EQ(eval_cell(with_receiver("(x +: 1)", name("7L"))), "8L");
  EXPECT_EQ(eval_cell(with_receiver("(x +1:)", name("12"))), "13");
  // A receiver text beginning with `?` or `*` names a variable, never a number.
  EXPECT_EQ(eval_cell(with_receiver("(x +: 1)", name("*5"))), "NIL");
  // Arguments: the name is read as a number too.
  Val* msg = read_text("(10 -: x)", &sp_);
  // The cells under the message are 10, -: and x, so two steps from the head lead to the argument.
  // It is swapped for the name "12" and the tail is linked on again, which makes 10 - 12 = -2.
  Val* arg = sub_of(msg)->next->next;
  Val* twelve = name("12");
  sub_of(msg)->next->next = twelve;
  twelve->next = arg->next;
  EXPECT_EQ(eval_cell(msg), "-2");
}

// A backquoted variable after the operands receives the result, and the message still returns it.
// The second run() reads the variable back, so bindings last from one run() to the next within a
// test.
TEST_F(ArithTest, ArithmeticResultIsBoundToATrailingTarget) {
  EXPECT_EQ(run("(1 +: 2 `?r)"), "3");
  EXPECT_EQ(run("?r"), "3");
  // The target ends the operands: what follows it belongs to the target pattern.
  EXPECT_EQ(run("(10 -: 1 `?s)"), "9");
  EXPECT_EQ(run("?s"), "9");
  EXPECT_EQ(run("(4 +1: `?t)"), "5");
  EXPECT_EQ(run("?t"), "5");
}

// ---- In-place update of variables ----------------------------------------------------------

TEST_F(ArithTest, IncrementUpdatesABackquotedVariableInPlace) {
  // The backquote hands over the variable itself and not its value, which is what allows the new
  // value to be written back. is: has to come first, since an unbound variable cannot be updated.
  EXPECT_EQ(run("(`?n is: 3)"), "3");
  EXPECT_EQ(run("(`?n +1:)"), "4");
  EXPECT_EQ(run("?n"), "4");
  // Both messages in the text are evaluated, taking the value from 4 to 3 to 2, and run() gives
  // the result of the last one.
  EXPECT_EQ(run("(`?n -1:) (`?n -1:)"), "2");
  EXPECT_EQ(run("(`?n +=: 10)"), "12");
  EXPECT_EQ(run("(`?n -=: 2)"), "10");
  EXPECT_EQ(run("?n"), "10");
}

// The value crosses the limit and comes back: 2147483647 goes to -2147483648 and one step down
// restores it, with +=: and -=: behaving as +1: and -1: do. A plain integer argument does not
// narrow a stored L value, so 5L goes to 6L and 7L.
TEST_F(ArithTest, InPlaceUpdatesWrapAt32BitsAndKeepALongALong) {
  run("(`?n is: 2147483647)");
  EXPECT_EQ(run("(`?n +1:)"), "-2147483648");
  EXPECT_EQ(run("(`?n -1:)"), "2147483647");
  EXPECT_EQ(run("(`?n +=: 1)"), "-2147483648");
  EXPECT_EQ(run("(`?n -=: 1)"), "2147483647");
  EXPECT_EQ(run("?n"), "2147483647");
  run("(`?l is: 5L)");
  EXPECT_EQ(run("(`?l +1:)"), "6L");
  EXPECT_EQ(run("(`?l +=: 1)"), "7L");
}

// The variable takes the type of the result: 3 plus 2.5 leaves a float in ?n, and the next +1:
// goes on from 5.5 to 6.5. In the same way 3 minus 5L leaves -2L in ?m.
TEST_F(ArithTest, UpdateWithAWiderArgumentRebindsToTheWiderType) {
  run("(`?n is: 3)");
  EXPECT_EQ(run("(`?n +=: 2.5)"), "5.5");
  EXPECT_EQ(run("?n"), "5.5");
  EXPECT_EQ(run("(`?n +1:)"), "6.5");
  run("(`?m is: 3)");
  EXPECT_EQ(run("(`?m -=: 5L)"), "-2L");
  EXPECT_EQ(run("?m"), "-2L");
}

// The variable is bound by hand to the list (1 2). Only the first element moves, from 1 to 2 to
// 12, while the second stays 2.
TEST_F(ArithTest, UpdateOfAStarVariableChangesTheFirstElement) {
  Val* one = new_int(1, &sp_);
  one->next = new_int(2, &sp_);
  Binding* b = bind("*?x", new_list(one, &sp_));
  EXPECT_EQ(run("(`*x +1:)"), "2");
  EXPECT_EQ(run("(`*x +=: 10)"), "12");
  // Printing the bound list shows that the stored cells changed and not merely the returned value.
  ASSERT_NE(b->value, nullptr);
  EXPECT_EQ(print_to_string(b->value, kModeReadable, false), "(12 2)");
}

// The variable first holds the name "12". The type is checked as well as the value, because a name
// "13" would print the same as the integer 13.
TEST_F(ArithTest, BoundNumberTextIsReplacedByTheNumber) {
  Binding* b = bind("?n", name("12"));
  EXPECT_EQ(run("(`?n +1:)"), "13");
  ASSERT_NE(b->value, nullptr);
  EXPECT_EQ(b->value->Typ, T_INT);
  EXPECT_EQ(int_of(b->value), 13);
}

// A plain name needs no backquote here: if a binding has that name, the update goes to it, taking
// cnt from 5 to 6 to 10.
TEST_F(ArithTest, NameNamingABindingIsUpdatedInPlace) {
  Val* five = new_int(5, &sp_);
  Binding* b = bind("cnt", five);
  EXPECT_EQ(run("(cnt +1:)"), "6");
  EXPECT_EQ(run("(cnt +=: 4)"), "10");
  ASSERT_NE(b->value, nullptr);
  EXPECT_EQ(int_of(b->value), 10);
  // The plain arithmetic of variants 1 to 5 does not look at bindings.
  EXPECT_EQ(run("(cnt +: 1)"), "NIL");
}

// The refusals cover a missing binding, a bound value that is no number, an argument that is no
// number and no argument at all. The rows share one variable list, so ?k set to 3 in the fourth
// row serves the rows after it and the final check.
TEST_F(ArithTest, UpdateWithoutAUsableBindingGivesNil) {
  for (const Case& c : std::initializer_list<Case>{
           {"(`?unbound +1:)", "NIL"},
           {"(nobinding +1:)", "NIL"},
           {"(`?txt is: abc) (`?txt +1:)", "NIL"},
           {"(`?k is: 3) (`?k +: 1)", "NIL"},
           {"(`?k -=: x)", "NIL"},
           {"(`?k +=:)", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
  EXPECT_EQ(run("?k"), "3");  // the failed updates left it alone
}

// ---- Comparisons -----------------------------------------------------------------------------

TEST_F(ArithTest, ComparisonsGiveTrueOrNil) {
  // There is no separate false value; a comparison that does not hold gives NIL. Numbers of
  // different types compare by value. The row with both integer limits would fail if the order
  // were taken from a wrapped difference: -2147483648 - 2147483647 wraps to 1, which looks greater
  // than zero.
  for (const Case& c : std::initializer_list<Case>{
           {"(1 <: 2)", "TRUE"},
           {"(2 <: 2)", "NIL"},
           {"(2 <=: 2)", "TRUE"},
           {"(3 <=: 2)", "NIL"},
           {"(3 >: 2)", "TRUE"},
           {"(2 >: 2)", "NIL"},
           {"(2 >=: 2)", "TRUE"},
           {"(1 >=: 2)", "NIL"},
           {"(5 ==: 5)", "TRUE"},
           {"(5 ==: 5.0)", "TRUE"},
           {"(5 ==: 5L)", "TRUE"},
           {"(5 ==: 5.5)", "NIL"},
           {"(5 <>: 6)", "TRUE"},
           {"(5 <>: 5)", "NIL"},
           {"(1.5 <: 2)", "TRUE"},
           {"(2L >: 1)", "TRUE"},
           {"(-2147483648 <: 2147483647)", "TRUE"},
           {"(2.5 >=: 2.5)", "TRUE"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// For ordering, a one-letter name counts as its character code, so a equals 97 and is below b. A
// longer name that is no number has no such value, so abc <: abd is NIL, while ==: and <>: still
// tell the two names apart.
TEST_F(ArithTest, NamesCompareByCharacterCodeOrNumberText) {
  for (const Case& c : std::initializer_list<Case>{
           {"(a <: b)", "TRUE"},
           {"(b <: a)", "NIL"},
           {"(a ==: 97)", "TRUE"},
           {"(abc <: abd)", "NIL"},
           {"(abc ==: abc)", "TRUE"},
           {"(abc <>: abd)", "TRUE"},
           // Against a string no name is converted.
           {"(a ==: \"a\")", "NIL"},
           {"(1 <: \"2\")", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
  // A one-digit name is its digit value, a longer number text its number.
  EXPECT_EQ(eval_cell(with_receiver("(x <: 8)", name("7"))), "TRUE");
  // By its character code the 7 above would be 55 and not below 8. These names are longer, so the
  // whole text counts: twelve is above 3, and 2.5 is below it.
  EXPECT_EQ(eval_cell(with_receiver("(x >: 3)", name("12"))), "TRUE");
  EXPECT_EQ(eval_cell(with_receiver("(x <: 3)", name("2.5"))), "TRUE");
}

// With more than one value on a side there is no order, so <: gives NIL even for (1 2) against (1
// 3). ==: and <>: compare the whole structure, so a single 1 differs from the pair 1 1.
TEST_F(ArithTest, SeveralValuesCompareOnlyStructurally) {
  for (const Case& c : std::initializer_list<Case>{
           {"(1 <: 2 3)", "NIL"},
           {"(1 ==: 1 1)", "NIL"},
           {"(1 <>: 1 1)", "TRUE"},
           {"(`(1 2) ==: `(1 2))", "TRUE"},
           {"(`(1 2) <>: `(1 3))", "TRUE"},
           {"(`(1 2) <: `(1 3))", "NIL"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
}

// ---- sqrt: ---------------------------------------------------------------------------------

TEST_F(ArithTest, SqrtOfNonNegativeNumbers) {
  // The root is a float even when it is whole and the receiver is an integer or an L value. Zero
  // is accepted.
  for (const Case& c : std::initializer_list<Case>{
           {"(4 sqrt:)", "2.00"},
           {"(2.25 sqrt:)", "1.5"},
           {"(16L sqrt:)", "4.00"},
           {"(0 sqrt:)", "0.00"},
       })
    EXPECT_EQ(run(c.expr), c.printed) << c.expr;
  EXPECT_EQ(run("(9 sqrt: `?r)"), "3.00");
  EXPECT_EQ(run("?r"), "3.00");
}

// This message appears even through plain run(), where the arithmetic errors are silent. The whole
// output is compared, including the line break at its end.
TEST_F(ArithTest, SqrtRefusesOtherReceiversWithItsMessage) {
  for (const char* expr : {"(-4 sqrt:)", "(-0.5 sqrt:)", "(abc sqrt:)", "(NIL sqrt:)"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(expr), "NIL") << expr;
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Object must be positive number!\n") << expr;
  }
}

// ---- inside: -------------------------------------------------------------------------------

constexpr const char* kSquare = "`((0 0) (10 0) (10 10) (0 10) (0 0))";
// The same corners in the opposite order, so that both turning directions are tried. It also
// repeats its first vertex to close the walk.
constexpr const char* kClockwiseSquare = "`((0 0) (0 10) (10 10) (10 0) (0 0))";
// An L shape whose notch is the square (5 5)-(10 10).
constexpr const char* kLShape = "`((0 0) (10 0) (10 5) (5 5) (5 10) (0 10) (0 0))";

// Builds the text of one inside: message. Both parts must bring their own backquote, which keeps
// the lists from being evaluated as messages.
std::string inside(const char* polygon, const char* point) {
  return std::string("(") + polygon + " inside: " + point + ")";
}

TEST_F(ArithTest, InsideGivesThePointForPointsInside) {
  struct PolyCase {
    const char* polygon;
    const char* point;
    const char* printed;
  };
  // A point inside is returned as it was given, any other gives NIL. (7 7) lies in the notch of
  // the L: it is within the outer limits of the shape but not in the shape, so comparing against
  // the smallest and largest coordinates would not be enough.
  for (const PolyCase& c : std::initializer_list<PolyCase>{
           {kSquare, "`(5 5)", "(5 5)"},
           {kSquare, "`(1 9)", "(1 9)"},
           {kClockwiseSquare, "`(5 5)", "(5 5)"},
           {kSquare, "`(20 5)", "NIL"},
           {kSquare, "`(-3 -4)", "NIL"},
           {kClockwiseSquare, "`(5 20)", "NIL"},
           // Here a clockwise turn crosses the zero angle and needs the 2pi correction.
           {kClockwiseSquare, "`(-5 5)", "NIL"},
           {kLShape, "`(2 8)", "(2 8)"},
           {kLShape, "`(8 2)", "(8 2)"},
           {kLShape, "`(7 7)", "NIL"},
           // Vertices that are not points are skipped.
           {"`((0 0) foo (10 0) (x y) (10 10) (0 10) (0 0))", "`(5 5)", "(5 5)"},
           // A walk that never comes back to its first vertex gives the point.
           {"`((0 0) (10 0) (10 10) (0 10))", "`(50 50)", "(50 50)"},
           // Only the first return to the first vertex counts.
           {"`((0 0) (10 0) (10 10) (0 10) (0 0) (100 100))", "`(5 5)", "(5 5)"},
       }) {
    std::string expr = inside(c.polygon, c.point);
    EXPECT_EQ(run(expr.c_str()), c.printed) << expr;
  }
}

// The exact comparison fixes that this message ends without a line break, unlike the one of sqrt:.
// It also depends on error reporting, so plain run() writes nothing.
TEST_F(ArithTest, InsideWritesItsMessageForPointsOutside) {
  std::string output;
  std::string expr = inside(kSquare, "`(20 5)");
  EXPECT_EQ(run_reporting(expr.c_str(), &output), "NIL");
  EXPECT_EQ(output, "(20 5) is not inside of region");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(expr.c_str()), "NIL");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// In the last four rows the polygon is sound and the point is refused: it must be a list with two
// numbers, so 5, (5 x), (5) and a missing argument all give NIL.
TEST_F(ArithTest, InsideRefusesMalformedOperands) {
  for (const char* expr : {
           "(`(1 2) inside: `(5 5))",         // vertices must be lists
           "(abc inside: `(5 5))",
           "(`((0 0) (10 0) (0 10) (0 0)) inside: 5)",
           "(`((0 0) (10 0) (0 10) (0 0)) inside: `(5 x))",
           "(`((0 0) (10 0) (0 10) (0 0)) inside: `(5))",
           "(`((0 0) (10 0) (0 10) (0 0)) inside:)",
       })
    EXPECT_EQ(run(expr), "NIL") << expr;
}

// ---- Argument-trace flag ---------------------------------------------------------------------

TEST_F(ArithTest, ArgumentTraceFlagIsSetByTheGroupsButNotBySqrtOrInside) {
  // The groups only set argtrace, so the test clears it by hand before each message. The capture
  // just keeps the trace output off the console.
  g.trace_on = true;
  testing::internal::CaptureStdout();
  g.argtrace = 0;
  run("(1 +: 2)");
  EXPECT_EQ(g.argtrace, 1);
  g.argtrace = 0;
  run("(1 <: 2)");
  EXPECT_EQ(g.argtrace, 1);
  g.argtrace = 0;
  run("(4 sqrt:)");
  EXPECT_EQ(g.argtrace, 0);
  run(inside(kSquare, "`(5 5)").c_str());
  EXPECT_EQ(g.argtrace, 0);
  // Switched off before the last message. argtrace is still 0 at this point, so a 1 afterwards
  // could only come from that message.
  g.trace_on = false;
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  // With the message trace off the flag is left alone.
  run("(1 +: 2)");
  EXPECT_EQ(g.argtrace, 0);
}

}  // namespace
}  // namespace quarn
