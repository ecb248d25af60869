// Tests of the method side of a message send, driven through the evaluator with a database
// in memory: system objects for values, method keys, viewed-as objects, search options,
// backtracking over all holders, the trace lines, SELF and output parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fixtures/odb/cache_fixture.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "odb/prims/method_send.h"
#include "odb/prims/odb_hooks.h"

namespace quarn::odbtest {
namespace {

using SendTest = OdbEvalTest;

TEST_F(SendTest, MethodsRunWithTheirArgumentsAndSelf) {
  def(pt_, "double:", "?x", "(?x +: ?x)");
  def(pt_, "me:", "", "SELF");
  EXPECT_EQ(eval("(Pt/W double: 21)"), "42");
  EXPECT_EQ(eval("(Pt me:)"), "Pt/W");  // resolved through the worlds: SELF is the full name
  EXPECT_EQ(eval("(Pt/W nothing:)"), "NIL");
  EXPECT_EQ(eval("(Nobody/W me:)"), "NIL");
  // The receiver cell of the message keeps the object as its lookup hint.
  Val* expr = read_text("(Pt/W me:)", &code_);
  Ctx cx{vl_, &er_, &pos_, &scratch_};
  ASSERT_NE(evaluate(expr, cx), nullptr);
  EXPECT_EQ(cache_record_of_handle(sub_of(expr)->Typ), pt_);
}

TEST_F(SendTest, ValuesAreServedByTheirSystemObjects) {
  def(obj("Integer", "TAVI"), "inc:", "", "(SELF +: 1)");
  def(obj("List", "TAVI"), "kind:", "", "list");
  def(obj("Name", "TAVI"), "describe:", "", "SELF");
  def(obj("String", "TAVI"), "kind:", "", "string");
  EXPECT_EQ(eval("(5 inc:)"), "6");
  EXPECT_EQ(eval("((1 2)' kind:)"), "list");
  EXPECT_EQ(eval("(\"s\" kind:)"), "string");
  EXPECT_EQ(eval("(`Foo describe:)"), "Foo");
  struct Case {
    const char* text;
    bool literal;
    const char* object;
  } cases[] = {{"5", false, "Integer/TAVI"}, {"5L", false, "Long/TAVI"},
               {"1.5", false, "Float/TAVI"}, {"NIL", false, "NIL/TAVI"},
               {"\"s\"", false, "String/TAVI"}, {"(1)'", false, "List/TAVI"},
               {"Foo", true, "Name/TAVI"}, {"a b", false, "Chain/TAVI"},
               {"Foo", false, ""}};
  // Foo stands in the table twice: with literal set it is served by Name/TAVI, like the quoted
  // `Foo above, and without it the same cell is not treated as a Name value.
  for (const Case& c : cases)
    EXPECT_EQ(system_object_for(read_text(c.text, &code_), c.literal), c.object) << c.text;
}

TEST_F(SendTest, TheKeyCarriesColonNamesAndThePatternDecidesTheHolder) {
  // Colon names among the arguments are joined to the message name with | to form the key, while
  // values such as 3 and 4 are left out. The send with :y therefore finds the adding method, 3 + 4
  // = 7, and the one without it finds plain.
  def(pt_, "moveto:|:y", "?x :y ?y", "(?x +: ?y)");
  def(pt_, "moveto:", "?x", "plain");
  EXPECT_EQ(eval("(Pt/W moveto: 3 :y 4)"), "7");
  EXPECT_EQ(eval("(Pt/W moveto: 3)"), "plain");
  EXPECT_EQ(method_key("moveto:", read_text("3 :y 4 :z", &code_)), "moveto:|:y|:z");
  // The nearer holder's pattern does not match: the father's method runs.
  def(pt_, "m:", "1", "near");
  def(base_, "m:", "?x", "far");
  EXPECT_EQ(eval("(Pt/W m: 1)"), "near");
  EXPECT_EQ(eval("(Pt/W m: 2)"), "far");
}

TEST_F(SendTest, OptionsAndViewedAsChooseWhereTheSearchStarts) {
  def(pt_, "m:", "", "near");
  def(base_, "m:", "", "far");
  def(pt_, "own:", "", "own");
  // !S leaves out the receiver's own methods, !O leaves out the inherited ones, and both together
  // leave nothing to search. own: is defined at Pt alone, so !S cannot find it.
  EXPECT_EQ(eval("(Pt/W !S m:)"), "far");
  EXPECT_EQ(eval("(Pt/W !S own:)"), "NIL");
  EXPECT_EQ(eval("(Pt/W !O m:)"), "near");
  EXPECT_EQ(eval("(Base/W !O own:)"), "NIL");
  EXPECT_EQ(eval("(Pt/W !OS m:)"), "NIL");
  EXPECT_EQ(eval("(Pt/W VAS Base/W m:)"), "far");
  EXPECT_EQ(eval("(Pt/W VAS m:)"), "NIL");
  // The ".vas" slot supplies a viewed-as object; a search that finds nothing there starts
  // again at the receiver.
  ASSERT_EQ(slot(pt_, ".vas", "", "Base/W"), 0);
  EXPECT_EQ(eval("(Pt/W m:)"), "far");
  EXPECT_EQ(eval("(Pt/W own:)"), "own");
  // !O stays with the receiver's own methods and is not redirected by the .vas slot, so near wins
  // again although the plain send above gives far.
  EXPECT_EQ(eval("(Pt/W !O m:)"), "near");
}

TEST_F(SendTest, BacktrackingTriesEveryHolderInItsOwnUndoLevel) {
  // The vector is static because the hooks are lambdas without captures; it is cleared first since
  // a static keeps its content when the test is repeated in one process.
  static std::vector<std::string> levels;
  levels.clear();
  set_send_undo_hooks({[](int l) { levels.push_back("rollback " + std::to_string(l)); return 0; },
                       [](int l) { levels.push_back("commit " + std::to_string(l)); return 0; }});
  def(pt_, "try:", "", "NIL");
  def(base_, "try:", "", "ok");
  EXPECT_EQ(eval("(Pt/W try:)"), "NIL");
  EXPECT_TRUE(levels.empty());
  EXPECT_EQ(eval("(Pt/W !B try:)"), "ok");
  // Pt's NIL is undone, then Base's try runs under the same level number and is kept. With !BO
  // below there is no second holder, so the rollback stands alone.
  EXPECT_EQ(levels, (std::vector<std::string>{"rollback 1", "commit 1"}));
  EXPECT_EQ(g.undo_level, 0);
  levels.clear();
  EXPECT_EQ(eval("(Pt/W !BO try:)"), "NIL");
  EXPECT_EQ(levels, (std::vector<std::string>{"rollback 1"}));
  // The hooks outlive the test, so they are taken out here; later tests would otherwise go on
  // writing to levels.
  set_send_undo_hooks({});
}

TEST_F(SendTest, BacktrackingGoesOnToTheNextWorldHoldingTheName) {
  world("V");
  ASSERT_EQ(make("Dup", "W", "TAVI", "TAVI"), 0);
  ASSERT_EQ(make("Dup", "V", "TAVI", "TAVI"), 0);
  def(obj("Dup", "W"), "m:", "", "NIL");
  def(obj("Dup", "V"), "m:", "", "v");
  tree_set_current_world("W");  // Dup names Dup/W first
  EXPECT_EQ(eval("(Dup m:)"), "NIL");
  // Neither Dup inherits from the other, so v is reached by carrying the search for the bare name
  // on into world V.
  EXPECT_EQ(eval("(Dup !B m:)"), "v");
  g.error_report = true;
  testing::internal::CaptureStdout();
  std::string none = eval("(Dup !B other:)");
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_EQ(none, "NIL");
  EXPECT_NE(out.find("No world holds a method for Dup other:"), std::string::npos) << out;
  tree_set_current_world("TAVI");
}

TEST_F(SendTest, TraceLinesNameReceiverMessageOwnerAndReply) {
  def(base_, "m:", "?x", "?x");
  pt_->flags |= kObjTraced;
  base_->flags |= kObjTraced;
  req(kCodeWorldFlags, nullptr, "W", nullptr, nullptr, nullptr, 302);
  g.trace_stream = nullptr;  // other suites may have left their trace settings behind
  g.trace_level = 0;
  g.max_trace_depth = 100;
  g.msg_depth = 0;
  g.trace_on = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(eval("(Pt/W m: 7)"), "7");
  std::string out = testing::internal::GetCapturedStdout();
  g.trace_on = false;
  std::size_t r = out.find("Receiver"), m = out.find("=> Msg"), o = out.find("M-Owner"),
              x = out.find("?x"), reply = out.find("<= Reply");
  // These checks must come before the order checks: npos is the largest size_t, so a missing reply
  // line would otherwise pass as standing after the owner.
  ASSERT_NE(r, std::string::npos) << out;
  ASSERT_NE(m, std::string::npos) << out;
  ASSERT_NE(o, std::string::npos) << out;
  ASSERT_NE(reply, std::string::npos) << out;
  EXPECT_LT(r, m);
  EXPECT_LT(m, o);
  EXPECT_LT(o, reply);
  EXPECT_NE(x, std::string::npos);
  EXPECT_NE(out.find("Base/W"), std::string::npos);
}

TEST_F(SendTest, OutputParametersReachTheCaller) {
  // The quote passes the variable ?out itself instead of its value, so is: on ?r binds the
  // caller's variable, and the next eval still sees it.
  def(pt_, "give:", "?r", "(?r is: 42)");
  EXPECT_EQ(eval("(Pt/W give: `?out)"), "42");
  EXPECT_EQ(eval("?out"), "42");
}

TEST_F(SendTest, ClosedDatabaseAnswersNil) {
  g.odb_open = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(eval("(Pt/W m:)"), "NIL");
  // NIL is also the answer for a method that does not exist, so this text is what tells the closed
  // database apart.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Activate TAVI Browser and select a base!\n");
  g.odb_open = true;
}

}  // namespace
}  // namespace quarn::odbtest
