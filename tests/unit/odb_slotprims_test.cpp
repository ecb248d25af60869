// Tests of the slot and method primitives, permit: and the list-object primitives, driven
// through the evaluator with a database in memory.
#include <gtest/gtest.h>

#include <string>

#include "../fixtures/odb/cache_fixture.h"
#include "core/interp.h"
#include "core/match.h"
#include "odb/prims/list_objects.h"
#include "odb/prims/method_send.h"
#include "odb/prims/password_gate.h"

namespace quarn::odbtest {
namespace {

using SlotPrimTest = OdbEvalTest;

TEST_F(SlotPrimTest, SlotValuesAreWrittenAndReadThroughInheritance) {
  EXPECT_EQ(eval("(Base/W pv: size 5)"), "5");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "5");   // Pt has no own value: the father's
  EXPECT_EQ(eval("(Pt/W -gv: size)"), "NIL");
  EXPECT_EQ(eval("(Pt/W -pv: size NIL)"), "NIL");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "5");   // an own NIL still shows the default
  EXPECT_EQ(eval("(Pt/W -gv: size)"), "NIL");
  EXPECT_EQ(eval("(Pt/W pv: size 7)"), "7");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "7");
  EXPECT_EQ(eval("(Pt/W gd: size)"), "5");   // gd: ignores the object's own value
  EXPECT_EQ(eval("(Pt/W eqv: size 7)"), "TRUE");
  EXPECT_EQ(eval("(Pt/W eqv: size 8)"), "NIL");
  EXPECT_EQ(eval("(Pt/W gv: !O nothing)"), "NIL");
  EXPECT_EQ(eval("(Pt/W pv: !OS size 1)"), "NIL");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "7");
  EXPECT_EQ(eval("(Pt/W gv: size ?got)"), "7");  // the result pattern receives it
  EXPECT_EQ(eval("?got"), "7");
  // An unbound variable in a method body falls back to the receiver's slot.
  def(pt_, "size?:", "", "?size");
  EXPECT_EQ(eval("(Pt/W size?:)"), "(7)");
  // gev: evaluates the value with SELF bound to the object.
  EXPECT_EQ(eval("(Pt/W -pv: code `(SELF gv: size))"), "(SELF gv: size)");
  EXPECT_EQ(eval("(Pt/W gev: code)"), "7");
}

TEST_F(SlotPrimTest, SlotDefinitionsComputeOrRefuseTheValue) {
  // The value reaches the definition as the anonymous variable `*`. A definition that yields
  // TRUE keeps the value; one that yields NIL refuses it.
  EXPECT_EQ(eval("(Base/W as: size (* >: 2) : 3)"), "size");
  EXPECT_EQ(eval("(Base/W gv: size)"), "3");
  g.error_report = true;
  testing::internal::CaptureStdout();
  std::string refused = eval("(Base/W as: small (* >: 2) : 1)");
  std::string no_colon = eval("(Base/W as: bad x y)");
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_EQ(refused, "small");
  EXPECT_EQ(no_colon, "NIL");
  EXPECT_NE(out.find("Slot definition refused the value of small in Base/W"), std::string::npos);
  EXPECT_NE(out.find("as: the definition must be followed by ':'"), std::string::npos);
  EXPECT_EQ(eval("(Base/W gv: small)"), "NIL");
  // pv: runs the definition of the nearest holder: Pt inherits size's definition.
  EXPECT_EQ(eval("(Pt/W pv: size 1)"), "NIL");
  EXPECT_EQ(eval("(Pt/W -gv: size)"), "NIL");
  EXPECT_EQ(eval("(Pt/W pv: size 4)"), "4");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "4");
  // A computation that binds a variable named like the slot stores that list's elements.
  EXPECT_EQ(eval("(Base/W as: pair (`?pair is: (7 8)') : 1)"), "pair");
  EXPECT_EQ(eval("(Base/W gv: pair)"), "7 8");
  EXPECT_EQ(eval("(Base/W as: plain : 9)"), "plain");
  EXPECT_EQ(eval("(Base/W gs: plain)"), "(Base/W as: plain : 9)");
  EXPECT_EQ(eval("(Base/W gc: plain)"), "TRUE");
  EXPECT_EQ(eval("(Base/W gc: size)"), "(* >: 2)");
  EXPECT_EQ(eval("(Base/W pc: size `(* >: 0))"), "(* >: 0)");  // evaluated: quoted
  EXPECT_EQ(eval("(Pt/W pv: size 1)"), "1");
}

TEST_F(SlotPrimTest, BacktrackingPvTriesTheNextDefinitionInItsOwnStep) {
  static std::vector<std::string> levels;
  levels.clear();
  set_send_undo_hooks({[](int l) { levels.push_back("rollback " + std::to_string(l)); return 0; },
                       [](int l) { levels.push_back("commit " + std::to_string(l)); return 0; }});
  EXPECT_EQ(eval("(Base/W as: size (* >: 2) : 3)"), "size");
  EXPECT_EQ(eval("(Pt/W as: size (* >: 10) : 20)"), "size");
  EXPECT_EQ(eval("(Pt/W pv: size 5)"), "NIL");  // the nearest definition decides
  EXPECT_EQ(eval("(Pt/W gv: size)"), "20");
  EXPECT_TRUE(levels.empty());
  EXPECT_EQ(eval("(Pt/W pv: !B size 5)"), "5");
  EXPECT_EQ(eval("(Pt/W gv: size)"), "5");
  EXPECT_EQ(levels, (std::vector<std::string>{"rollback 1", "commit 1"}));
  EXPECT_EQ(g.undo_level, 0);
  set_send_undo_hooks({});
}

TEST_F(SlotPrimTest, MethodsAreDefinedListedAndDeleted) {
  EXPECT_EQ(eval("(Pt/W am: move :to `?p => `(?p +: 1))"), "move|:to");
  EXPECT_EQ(eval("(Pt/W move :to 4)"), "5");
  EXPECT_EQ(eval("(Pt/W gm: move|:to)"), "(Pt/W am: move :to ?p => (?p +: 1))");
  EXPECT_EQ(eval("(Pt/W gm: move|:to quote)"), "(Pt/W am: move `:to `?p => `(?p +: 1))");
  EXPECT_EQ(eval("(Pt/W gm: move|:to 1)"), "(?p +: 1)");
  EXPECT_EQ(eval("(Pt/W gm: move|:to 2)"), "NIL");
  EXPECT_EQ(eval("(Pt/W gf: move|:to)"), ":to ?p");
  EXPECT_EQ(eval("(Pt/W pf: move|:to 1)"), "(?p +: 1)");
  // Redefining replaces the method instead of adding a second one.
  EXPECT_EQ(eval("(Pt/W am: move :to `?p => `(?p +: 2))"), "move|:to");
  EXPECT_EQ(eval("(Pt/W move :to 4)"), "6");
  EXPECT_EQ(eval("(Pt/W dm: move|:to)"), "move|:to");
  EXPECT_EQ(eval("(Pt/W move :to 4)"), "NIL");
  EXPECT_EQ(eval("(Pt/W dm: move|:to)"), "NIL");
  EXPECT_EQ(holder(0, "Pt", "W", "move|:to"), "-1");
  // Slots: ds: deletes, dv: only clears the value.
  EXPECT_EQ(eval("(Pt/W pv: a 1)"), "1");
  EXPECT_EQ(eval("(Pt/W dv: a)"), "a");
  EXPECT_EQ(eval("(Pt/W -gv: a)"), "NIL");
  EXPECT_EQ(holder(1, "Pt", "W", "a"), "Pt/W");
  EXPECT_EQ(eval("(Pt/W ds: a)"), "a");
  EXPECT_EQ(holder(1, "Pt", "W", "a"), "-1");
}

TEST_F(SlotPrimTest, ReferMakesAliasesAndReferencingProperties) {
  EXPECT_EQ(eval("(Base/W pv: colour red)"), "red");
  def(base_, "hello:", "", "hi");
  // A slot that reads another object's slot.
  EXPECT_EQ(eval("(Pt/W refer: slt tint to: Base/W colour)"), "tint");
  EXPECT_EQ(eval("(Pt/W gv: tint)"), "red");
  EXPECT_EQ(eval("(Base/W pv: colour blue)"), "blue");
  EXPECT_EQ(eval("(Pt/W -gv: tint)"), "blue");
  EXPECT_EQ(eval("(Pt/W permit: s slt tint)"), " rwxF");
  // An object that stands for another.
  ASSERT_EQ(make("Alias", "W", "TAVI", "TAVI"), 0);
  EXPECT_EQ(eval("(Alias/W refer: to: Base/W)"), "Base/W");
  EXPECT_EQ(eval("(Alias/W gv: colour)"), "blue");
  EXPECT_EQ(eval("(Alias/W hello:)"), "hi");
  EXPECT_EQ(eval("(Pt/W refer: what)"), "NIL");
}

TEST_F(SlotPrimTest, ChangesInsideAStepAreJournaled) {
  static std::vector<int> codes;
  codes.clear();
  set_prop_journal([](int, const char*, const char*, const char*, int code) {
    codes.push_back(code);
    return 0;
  });
  EXPECT_EQ(eval("(Pt/W pv: n 1)"), "1");
  EXPECT_EQ(eval("((Pt/W pv: n 2) undo:)"), "2");
  EXPECT_EQ(codes, (std::vector<int>{1}));
  set_prop_journal(nullptr);
}

TEST_F(SlotPrimTest, PermitChangesBitsOnlyThroughTheOpenGate) {
  EXPECT_EQ(eval("(Pt/W pv: v 1)"), "1");
  pt_->flags |= kObjReadProtected | kObjWriteProtected | kObjExecProtected;
  set_password_gate(false);
  EXPECT_FALSE(password_gate_open());
  EXPECT_EQ(eval("(Pt/W permit: r)"), "NIL");
  EXPECT_EQ(eval("(Pt/W permit: s)"), "---");  // showing needs no password
  set_password_gate(true);
  EXPECT_EQ(eval("(Pt/W permit: r)"), "r--");
  EXPECT_EQ(eval("(Pt/W permit: -w)"), "-w-");
  EXPECT_EQ(eval("(Pt/W permit: rwx)"), "rwx");
  EXPECT_EQ(eval("(Pt/W permit: -- slt v)"), " --x");
  EXPECT_EQ(eval("(Pt/W permit: s slt nothing)"), "NIL");
  EXPECT_EQ(eval("(Pt/W permit: s xyz v)"), "NIL");
  // A world: the bits of the world's flags.
  EXPECT_EQ(eval("(W permit: -)"), "-wx");
  EXPECT_EQ(req(kCodeWorldFlags, nullptr, "W", nullptr, nullptr, nullptr, 300).result & 0x0F,
            kWorldReadProtected);
  set_password_gate(false);
}

TEST_F(SlotPrimTest, CompiledPropertiesSurviveTheirObjectFile) {
  def(pt_, "m:", "?x", "(?x +: 10)");
  EXPECT_EQ(eval("(Pt/W pv: s 3)"), "3");
  EXPECT_EQ(eval("(Pt/W compile: met m:)"), "(m:)");
  EXPECT_EQ(eval("(Pt/W compile: slt)"), "(s)");
  EXPECT_EQ(eval("(Pt/W compile: slt nothing)"), "NIL");
  cache_clear_in_use(pt_);
  cache_clear_in_use(base_);
  ASSERT_EQ(cache_swap_out_all(), 0);
  EXPECT_EQ(eval("(Pt/W m: 1)"), "11");
  EXPECT_EQ(eval("(Pt/W gv: s)"), "3");
  EXPECT_EQ(eval("(Pt/W decompile: met)"), "(m:)");
  int32_t eof = req(kCodeGetEof, nullptr, "W").result;
  ASSERT_EQ(cache_swap_out_all(), 0);
  EXPECT_EQ(eval("(Pt/W m: 1)"), "11");
  // The image's block went back to the released chain instead of growing the file.
  EXPECT_EQ(req(kCodeGetEof, nullptr, "W").result, eof);
}

}  // namespace
}  // namespace quarn::odbtest

namespace quarn::odbtest {
namespace {

class ListObjectTest : public OdbEvalTest {
 protected:
  void SetUp() override {
    OdbEvalTest::SetUp();
    ASSERT_EQ(make("ListObj", "TAVI", "TAVI", "TAVI"), 0);
  }
};

TEST_F(ListObjectTest, ListsAreStoredReadAndChangedInPlace) {
  EXPECT_EQ(eval("((a b c)' listobj: Abc)"), "Abc");
  EXPECT_EQ(eval("(Abc listmsg:)"), "(a b c)");
  sob* abc = obj("Abc", "TAVI");
  ASSERT_NE(abc, nullptr);
  EXPECT_TRUE(abc->flags & kObjListObject);
  EXPECT_EQ(value_of(abc, "02"), "c");
  EXPECT_EQ(eval("(Abc listmsg: attach: d)"), "Abc");
  EXPECT_EQ(value_of(abc, "03"), "d");
  EXPECT_EQ(eval("(Abc listmsg: dat: 2)"), "Abc");
  EXPECT_EQ(eval("(Abc listmsg:)"), "(a c d)");
  EXPECT_EQ(value_of(abc, "03"), "#3");
  EXPECT_EQ(eval("(Abc listmsg: count:)"), "3");
  EXPECT_EQ(eval("(Pt/W listmsg: count:)"), "Pt/W");  // not a list object: itself
  g.error_report = true;
  testing::internal::CaptureStdout();
  std::string not_list = eval("(5 listobj: Five)");
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_EQ(not_list, "NIL");
  EXPECT_EQ(out, "Object must be a List\n");
  // A list object survives its object file and is written at every save.
  cache_clear_in_use(pt_);
  cache_clear_in_use(base_);
  ASSERT_EQ(cache_swap_out_all(), 0);
  EXPECT_EQ(eval("(Abc listmsg:)"), "(a c d)");
}

TEST_F(ListObjectTest, EightyElementsKeepTheirOrder) {
  std::string elements;
  for (int i = 0; i < 80; ++i) elements += (i ? " e" : "e") + std::to_string(i);
  std::string text = "((" + elements + ")' listobj: Long80)";
  EXPECT_EQ(eval(text.c_str()), "Long80");
  sob* l = obj("Long80", "TAVI");
  EXPECT_EQ(value_of(l, "0z"), "e74");
  EXPECT_EQ(value_of(l, "10"), "e75");
  EXPECT_EQ(value_of(l, "14"), "e79");
  std::string back = eval("(Long80 listmsg:)");
  EXPECT_EQ(back, "(" + elements + ")");
  EXPECT_EQ(list_slot_name(75), "10");
  EXPECT_EQ(list_slot_name(kListObjectMax - 1), "zz");
}

TEST_F(ListObjectTest, TypeTestsKnowBuiltInClassesAndTheInheritanceGraph) {
  struct Case {
    const char* text;
    const char* answer;
  } cases[] = {
      {"(5 <<<: Integer)", "5"},          {"(5 <<<: Float)", "NIL"},
      {"((1 2)' <<<: List)", "(1 2)"},    {"(x <<<: Atom)", "x"},
      {"(1.5 <<<: Float/TAVI)", "1.5"},   {"(\"s\" <<<: String)", "\"s\""},
      {"(Integer >>>: 5)", "5"},          {"(Pt/W <<<: Base/W)", "Pt/W"},
      {"(Base/W <<<: Pt/W)", "NIL"},      {"(Pt/W <<<: Pt/W)", "Pt/W"},
      {"(5 <<<: NIL)", "NIL"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.text), c.answer) << c.text;
  // A user class above a built-in one counts for its values.
  ASSERT_EQ(make("Number", "W", "TAVI", "TAVI"), 0);
  req(kCodeAddArc + variant("TAVI", "W"), "Integer", "TAVI", "Number", "W");
  EXPECT_EQ(eval("(7 <<<: Number/W)"), "7");
  EXPECT_EQ(eval("(\"s\" <<<: Number/W)"), "NIL");
}

TEST_F(ListObjectTest, AConstraintClearsAViolatingBinding) {
  EXPECT_EQ(eval("(`?v is: x)"), "x");
  g.error_report = true;
  testing::internal::CaptureStdout();
  std::string r = eval("(`?v <<<=: Integer)");
  std::string out = testing::internal::GetCapturedStdout();
  g.error_report = false;
  EXPECT_EQ(r, "?v");
  EXPECT_NE(out.find("Value violates the constraint Integer"), std::string::npos);
  EXPECT_EQ(eval("?v"), "NIL");
  Val* v = read_text("?v", &code_);
  Binding* b = lookup_variable(vl_, v);
  ASSERT_NE(b->constraint, nullptr);
  EXPECT_STREQ(text_of(b->constraint), "Integer/TAVI");
  EXPECT_TRUE(is_instance(read_text("5", &code_), b->constraint));
  EXPECT_FALSE(is_instance(read_text("y", &code_), b->constraint));
}

}  // namespace
}  // namespace quarn::odbtest
