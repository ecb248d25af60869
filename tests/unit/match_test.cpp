// The matcher, the transfer and listing of bindings, result targets and the export of output
// parameters. Data and patterns are read from text into a scratch pool.
#include "core/match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

namespace quarn {
namespace {

class MatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }

  void SetUp() override {
    saved_error_report_ = g.error_report;
    g.error_report = false;
    target_ = mkvlist();
    caller_ = mkvlist();
    ASSERT_NE(target_, nullptr);
    ASSERT_NE(caller_, nullptr);
  }

  void TearDown() override {
    release_varl(target_);
    release_varl(caller_);
    release_pool(&sp_);
    set_instance_test(nullptr);
    g.error_report = saved_error_report_;
  }

  // The elements of a bracketed text such as "(1 2 3)"; null for "()".
  Val* seq(const char* text) {
    Val* v = read_text(text, &sp_);
    EXPECT_NE(v, nullptr) << text;
    if (v == nullptr || v->Typ == T_NIL) return nullptr;
    return sub_of(v);
  }

  // The re-readable text with runs of spaces made single: the layout is the printer's business.
  static std::string printed(const Val* v) {
    if (v == nullptr) return "";
    std::string text = print_to_string(v, kModeReadable, false);
    std::string out;
    for (char c : text)
      if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
  }

  // The bindings of a list as `match:` shows them; "" when there are none.
  std::string listing(varl* vl) { return printed(var2list(vl, nullptr, &sp_)); }

  // Evaluates every expression of `text` under `vl`; the printed result of the last.
  std::string eval_in(varl* vl, const char* text) {
    Val* exprs = read_text(text, &sp_);
    if (exprs == nullptr) return "READ FAILED";
    Ctx cx{vl, &er_, &pos_, &sp_};
    std::string last;
    for (Val* e = exprs; e != nullptr; e = e->next) {
      Val* r = evaluate(e, cx);
      last = r == nullptr ? "FAIL" : printed(r);
    }
    return last;
  }

  static Binding* binding_named(varl* vl, const char* text) {
    return find_binding_ref(vl, var_ref_of_text(text));
  }

  spkette sp_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  EvalRec er_;
  Block* pos_ = nullptr;
  varl* target_ = nullptr;
  varl* caller_ = nullptr;
  bool saved_error_report_ = true;
};

struct MatchCase {
  const char* data;
  const char* pattern;
  int rc;               // 0 match, 2 no match
  const char* listing;  // the bindings after a match, as var2list prints them
};

TEST_F(MatchTest, UnifiesSequencesInTheStatedOrder) {
  const MatchCase cases[] = {
      {"(1 2 3)", "(?a *b)", 0, "((?a 1) (*b 2 3))"},
      {"(1 2 3)", "(*a ?b)", 0, "((*a 1 2) (?b 3))"},
      {"(1 2)", "(?a ?a)", 2, ""},
      {"(1 1)", "(?a ?a)", 0, "((?a 1))"},
      {"()", "(*x)", 0, "((*x))"},
      {"()", "(?x)", 2, ""},
      {"()", "(*a ?b)", 2, ""},
      {"(1)", "()", 2, ""},
      // The shortest run comes first.
      {"(x y x z)", "(*a x *b)", 0, "((*a) (*b y x z))"},
      {"(1 2 3 4)", "(*a 3 *b)", 0, "((*a 1 2) (*b 4))"},
      {"(1 2 1 2)", "(*a *a)", 0, "((*a 1 2))"},
      {"(1 2 1)", "(*a *a)", 2, ""},
      // A run and a single variable of one name are the same variable.
      {"((1 2) 1 2)", "(?a *a)", 0, "((?a (1 2)))"},
      {"((1 2) 1)", "(?a *a)", 2, ""},
      // Sub-lists and quotes are matched element by element.
      {"((1 2) 3)", "((?a *b) ?c)", 0, "((?a 1) (*b 2) (?c 3))"},
      {"(`a)", "(`?x)", 0, "((?x a))"},
      {"((1))", "(1)", 2, ""},
      {"(1)", "((1))", 2, ""},
      {"((1 2))", "((1 2))", 0, ""},
      {"(a \"a\")", "(a a)", 2, ""},
      // The anonymous variable matches anything and binds nothing.
      {"(1 2)", "(? ?)", 0, ""},
      // Variables of the data are bound to pieces of the pattern.
      {"(?r 2)", "(1 ?y)", 0, "((?r 1) (?y 2))"},
      {"(1 *r)", "(1 2 3)", 0, "((*r 2 3))"},
      {"(?r)", "(?x)", 0, "((?x ?r))"},
      // Checking a bound variable may bind the variables of the values compared.
      {"(?r 5)", "(?a ?a)", 0, "((?a ?r) (?r 5))"},
      {"(?r ?r)", "(?x ?x)", 0, "((?x ?r))"},
      {"(?r ?r)", "(1 2)", 2, ""},
      {"(?r ?r)", "(1 1)", 0, "((?r 1))"},
      // One distinct parameter per element: each takes its element, lists whole.
      {"(1 (a ?r) \"s\")", "(?x ?y ?z)", 0, "((?x 1) (?y (a ?r)) (?z \"s\"))"},
      {"(1 2 3)", "(?x ?y)", 2, ""},
      {"(1)", "(?x ?y)", 2, ""},
  };
  for (const MatchCase& c : cases) {
    varl* vl = mkvlist();
    ASSERT_NE(vl, nullptr);
    EXPECT_EQ(match(seq(c.data), seq(c.pattern), vl, caller_, &sp_), c.rc)
        << c.data << " against " << c.pattern;
    EXPECT_EQ(listing(vl), c.listing) << c.data << " against " << c.pattern;
    release_varl(vl);
  }
}

TEST_F(MatchTest, BacktracksFromTheRestIntoAFinishedSubList) {
  // Only the third way of splitting the inner list lets the outer ?x agree.
  ASSERT_EQ(match(seq("((1 2 3) 3)"), seq("((*a ?x *b) ?x)"), target_, caller_, &sp_), 0);
  EXPECT_EQ(listing(target_), "((*a 1 2) (?x 3) (*b))");
}

TEST_F(MatchTest, DataStarVariableTakesLongerRunsWhenThePatternVariableFails) {
  // ?x := *r leaves 5 6 unmatched; then *r takes (?x 5), which leaves 6; then all three.
  ASSERT_EQ(match(seq("(*r)"), seq("(?x 5 6)"), target_, caller_, &sp_), 0);
  EXPECT_EQ(listing(target_), "((*r ?x 5 6))");
}

TEST_F(MatchTest, BindingsOfTheDataAreGlobalAndMarked) {
  ASSERT_EQ(match(seq("(?r ?s)"), seq("(1 ?x)"), target_, caller_, &sp_), 0);
  Binding* r = binding_named(target_, "?r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flag, kBindGlobal);
  Binding* x = binding_named(target_, "?x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->flag, kBindOrdinary);
  ASSERT_NE(x->value, nullptr);
  EXPECT_EQ(x->value->Typ, T_VAR);
  EXPECT_EQ(x->value->lenge, kGlobalMark) << "a caller's variable inside a bound value";
  // The same for a variable inside a list that a parameter takes.
  varl* vl = mkvlist();
  ASSERT_EQ(match(seq("((f ?r))"), seq("(?y)"), vl, caller_, &sp_), 0);
  Binding* y = binding_named(vl, "?y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->flag, kBindOrdinary);
  ASSERT_TRUE(y->value != nullptr && y->value->Typ == T_LIST);
  EXPECT_EQ(sub_of(y->value)->next->lenge, kGlobalMark);
  release_varl(vl);
}

TEST_F(MatchTest, FailedMatchLeavesTheTargetUntouched) {
  Binding* before = new_binding(target_, "?keep");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(match(seq("(1 2 3 4)"), seq("(?a *b ?a)"), target_, caller_, &sp_), 2);
  EXPECT_EQ(target_->first, before);
  EXPECT_EQ(before->next, nullptr);
}

TEST_F(MatchTest, ExistingBindingsMustAgree) {
  ASSERT_EQ(eval_in(target_, "(`?a is: 7)"), "7");
  EXPECT_EQ(match(seq("(8)"), seq("(?a)"), target_, caller_, &sp_), 2);
  EXPECT_EQ(match(seq("(7)"), seq("(?a)"), target_, caller_, &sp_), 0);
  // A caller's bound variable in the data stands for its value.
  ASSERT_EQ(eval_in(caller_, "(`?r is: 3)"), "3");
  varl* vl = mkvlist();
  EXPECT_EQ(match(seq("(?r)"), seq("(4)"), vl, caller_, &sp_), 2);
  EXPECT_EQ(match(seq("(?r)"), seq("(3)"), vl, caller_, &sp_), 0);
  release_varl(vl);
}

bool names_starting_with_p(const Val* value, const Val*) {
  return is_name_like(value) && text_of(value)[0] == 'p';
}

TEST_F(MatchTest, ConstrainedVariablesNeedTheInstanceTest) {
  EXPECT_EQ(match(seq("(p1)"), seq("((?x <<<=: Point))"), target_, caller_, &sp_), 2)
      << "without the object database no constraint is satisfied";
  set_instance_test(names_starting_with_p);
  EXPECT_EQ(match(seq("(q1)"), seq("((?x <<<=: Point))"), target_, caller_, &sp_), 2);
  ASSERT_EQ(match(seq("(p1 p1)"), seq("((?x <<<=: Point) ?x)"), target_, caller_, &sp_), 0);
  Binding* x = binding_named(target_, "?x");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->constraint, nullptr);
  EXPECT_STREQ(text_of(x->constraint), "Point");
  EXPECT_EQ(printed(x->value), "p1");
}

TEST_F(MatchTest, PathologicalPatternsEndAsNoMatch) {
  // Sixteen runs over forty elements without the final z: far more splits than the budget.
  std::string data = "(";
  for (int i = 0; i < 40; ++i) data += "a ";
  data += ")";
  std::string pattern = "(";
  for (int i = 0; i < 16; ++i) pattern += "*v" + std::to_string(i) + " ";
  pattern += "z)";
  EXPECT_EQ(match(seq(data.c_str()), seq(pattern.c_str()), target_, caller_, &sp_), 2);
  EXPECT_EQ(target_->first, nullptr);

  // A pattern deeper than the recursion limit is refused instead of exhausting the stack.
  std::string deep = "(";
  for (int i = 0; i < kMatchDepthLimit + 10; ++i) deep += "a ";
  deep += ")";
  EXPECT_EQ(match(seq(deep.c_str()), seq(deep.c_str()), target_, caller_, &sp_), 2);
}

TEST_F(MatchTest, LongLiteralSequencesMatch) {
  std::string text = "(";
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " ";
  text += "?last)";
  std::string data = text;
  data.replace(data.find("?last"), 5, "end");
  ASSERT_EQ(match(seq(data.c_str()), seq(text.c_str()), target_, caller_, &sp_), 0);
  EXPECT_EQ(listing(target_), "((?last end))");
}

TEST_F(MatchTest, TransvarlCopiesAndOptionallyWrapsRuns) {
  varl* source = mkvlist();
  ASSERT_EQ(match(seq("(1 2 3)"), seq("(?a *b)"), source, caller_, &sp_), 0);
  varl* copy = mkvlist();
  varl* wrapped = mkvlist();
  ASSERT_EQ(Transvarl(copy, source, 0), 0);
  ASSERT_EQ(Transvarl(wrapped, source, 1), 0);
  release_varl(source);  // the copies own their values
  EXPECT_EQ(listing(copy), "((?a 1) (*b 2 3))");
  EXPECT_EQ(eval_in(copy, "?b"), "(2 3)");
  EXPECT_EQ(listing(wrapped), "((?a 1) (?b (2 3)))");
  EXPECT_EQ(eval_in(wrapped, "*b"), "2 3");
  EXPECT_EQ(eval_in(wrapped, "?b"), "(2 3)");
  release_varl(copy);
  release_varl(wrapped);
}

TEST_F(MatchTest, Var2listListsEachNameOnce) {
  EXPECT_EQ(var2list(target_, caller_, &sp_), nullptr);
  ASSERT_EQ(match(seq("(1)"), seq("(?a)"), target_, caller_, &sp_), 0);
  ASSERT_EQ(match(seq("(2 3)"), seq("(?a ?b)"), caller_, nullptr, &sp_), 0);
  ASSERT_NE(new_binding(caller_, "?unbound"), nullptr);
  EXPECT_EQ(printed(var2list(target_, caller_, &sp_)), "((?a 1) (?b 3) (?unbound NIL))");
}

TEST_F(MatchTest, ResultTargets) {
  Val* three = read_text("3", &sp_);
  ASSERT_EQ(bind_result_to_target(three, read_text("?v", &sp_), caller_, &sp_), 0);
  EXPECT_EQ(eval_in(caller_, "?v"), "3");
  ASSERT_EQ(bind_result_to_target(read_text("1 2", &sp_), read_text("*w", &sp_), caller_, &sp_), 0);
  EXPECT_EQ(eval_in(caller_, "*w"), "1 2");
  EXPECT_EQ(eval_in(caller_, "?w"), "(1 2)");

  g.error_report = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = bind_result_to_target(read_text("1 2", &sp_), read_text("?v", &sp_), caller_, &sp_);
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  g.error_report = false;
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("Several values for the target variable ?v"), std::string::npos) << out;
  EXPECT_EQ(eval_in(caller_, "?v"), "3") << "several values bind nothing";

  ASSERT_EQ(bind_result_to_target(nullptr, read_text("?v", &sp_), caller_, &sp_), 0);
  EXPECT_EQ(lookup_variable(caller_, read_text("?v", &sp_))->value, nullptr);

  // Any other target is a pattern.
  Val* pattern = read_text("(?q ?r)", &sp_);
  ASSERT_EQ(bind_result_to_target(read_text("3 1", &sp_), pattern, caller_, &sp_), 0);
  EXPECT_EQ(eval_in(caller_, "?q"), "3");
  EXPECT_EQ(eval_in(caller_, "?r"), "1");
}

TEST_F(MatchTest, ResultTargetsInsideNoundoSurviveUndo) {
  ++g.noundo_count;
  ASSERT_EQ(bind_result_to_target(read_text("3", &sp_), read_text("?v", &sp_), caller_, &sp_), 0);
  --g.noundo_count;
  Binding* v = binding_named(caller_, "v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->flag, kBindNoUndo);
}

// A method call as the message send makes it: match the arguments into the method's list, mark
// the parameters, run the body, export.
class MethodCallTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    method_ = mkvlist();
    ASSERT_NE(method_, nullptr);
  }
  void TearDown() override {
    release_varl(method_);
    MatchTest::TearDown();
  }

  int call(const char* args, const char* pattern, const char* body) {
    int rc = match(seq(args), seq(pattern), method_, caller_, &sp_);
    if (rc != 0) return rc;
    if (mark_method_parameters(method_, caller_) != 0) return 1;
    if (body != nullptr && eval_in(method_, body) == "FAIL") return 1;
    return export_bindings(caller_, method_);
  }

  varl* method_ = nullptr;
};

TEST_F(MethodCallTest, OutputParameterBoundByTheBody) {
  ASSERT_EQ(call("(?r)", "(?x)", "(?x is: 42)"), 0);
  EXPECT_EQ(binding_named(method_, "?x")->flag, kBindGlobal);
  EXPECT_EQ(eval_in(caller_, "?r"), "42");
}

TEST_F(MethodCallTest, ParametersEnterTheCallersVariablesAsGlobals) {
  ASSERT_EQ(call("(?r)", "(?x)", nullptr), 0);
  Binding* r = binding_named(caller_, "?r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flag, kBindGlobal);
  EXPECT_EQ(r->value, nullptr) << "a body that binds nothing exports nothing";
}

TEST_F(MethodCallTest, OutputParameterBoundByThePattern) {
  ASSERT_EQ(call("(7 ?r)", "(?x ?x)", nullptr), 0);
  EXPECT_EQ(eval_in(caller_, "?r"), "7");
}

TEST_F(MethodCallTest, ExportConvertsRunsToTheCallersForm) {
  ASSERT_EQ(call("(*r)", "(1 2)", nullptr), 0);
  EXPECT_EQ(eval_in(caller_, "*r"), "1 2");
  EXPECT_EQ(eval_in(caller_, "?r"), "(1 2)");
}

TEST_F(MethodCallTest, BoundCallerVariablesAreNotOverwritten) {
  ASSERT_EQ(eval_in(caller_, "(`?r is: 1)"), "1");
  ASSERT_EQ(call("(?r)", "(?x)", "(?x is: 42)"), 0);
  EXPECT_EQ(eval_in(caller_, "?r"), "1");
}

TEST_F(MethodCallTest, ExportRespectsTheCallersConstraint) {
  Binding* r = new_binding(caller_, "?r");
  ASSERT_NE(r, nullptr);
  r->constraint = read_text("Point", &caller_->values);
  g.error_report = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int rc = call("(?r)", "(?x)", "(?x is: 42)");
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  g.error_report = false;
  EXPECT_EQ(rc, 0);
  EXPECT_NE(out.find("Value violates the constraint Point"), std::string::npos) << out;
  EXPECT_EQ(r->value, nullptr);
}

// The method call's match tells when it bound nothing but single cells that are neither
// variables nor lists (nothing to mark, nothing that can be exported): only for distinct `?x`
// parameters given such cells. A list or a variable among the arguments, or any other pattern,
// leaves the marking and the export to the general steps, which a list argument holding a
// caller variable needs.
TEST_F(MethodCallTest, ParametersReportPlainLeaves) {
  struct Case {
    const char* args;
    const char* pattern;
    int rc;
    bool leaves;
  };
  const Case cases[] = {
      {"(1 a \"s\" 2.5)", "(?w ?x ?y ?z)", 0, true},
      {"((?r) 2)", "(?x ?y)", 0, false},
      {"(?r 2)", "(?x ?y)", 0, false},
      {"(1 2)", "(?x *y)", 0, false},
      {"(1 2)", "(?x ?x)", 2, false},
      {"(1)", "(?x ?y)", 2, false},
  };
  for (const Case& c : cases) {
    release_varl(method_);
    method_ = mkvlist();
    bool leaves = !c.leaves;
    EXPECT_EQ(match_parameters(seq(c.args), seq(c.pattern), method_, caller_, &sp_, &leaves), c.rc)
        << c.args << " / " << c.pattern;
    EXPECT_EQ(leaves, c.leaves) << c.args << " / " << c.pattern;
  }
  // The general steps still make a caller variable inside a list argument an output parameter.
  release_varl(method_);
  method_ = mkvlist();
  ASSERT_EQ(call("((?r))", "(?l)", "(?l match: (42)')"), 0);
  EXPECT_EQ(eval_in(caller_, "?r"), "42");
}

TEST(GlobMatch, WildcardsAndWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"h*o", "hello", true},     {"h?o", "hello", false},  {"h?llo", "hello", true},
      {"*", "", true},            {"", "", true},           {"?", "", false},
      {"", "a", false},           {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"*a", "banana", true},     {"**", "x", true},        {"hell", "hello", false},
      {"hello*", "hello", true},  {"*?", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

}  // namespace
}  // namespace quarn
