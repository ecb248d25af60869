#include "core/eval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/varl.h"
#include "core/varnames.h"
#include "core/catalogue.h"

namespace quarn {
namespace {

// Expressions are read into a pool of their own, so that rewinds of the scratch pool during
// evaluation can never touch them.
class EvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_var_table();
    build_prim_index();
  }
  void SetUp() override {
    vl_ = mkvlist();
    enter_used(vl_);
  }
  void TearDown() override {
    release_varl(vl_);
    release_pool(&scratch_);
    release_pool(&code_);
  }

  Val* read(const char* text) {
    Val* v = read_text(text, &code_);
    EXPECT_NE(v, nullptr) << text;
    return v;
  }
  Val* eval(Val* expr) {
    Ctx cx{vl_, &er_, &pos_, &scratch_};
    return evaluate(expr, cx);
  }
  // The printed result with the printer's layout folded to single spaces.
  std::string eval_text(const char* text) {
    Val* v = eval(read(text));
    if (v == nullptr) return "<failed>";
    std::string out;
    for (char c : print_to_string(v, kModeReadable, false)) {
      bool space = c == ' ' || c == '\n';
      if (space && (out.empty() || out.back() == ' ' || out.back() == '(')) continue;
      if (c == ')' && !out.empty() && out.back() == ' ') out.pop_back();
      out.push_back(space ? ' ' : c);
    }
    return out;
  }
  void bind(const char* var, int32_t value) {
    Binding* b = new_binding(vl_, var);
    ASSERT_NE(b, nullptr);
    Val* v = new_int(value, &scratch_);
    ASSERT_EQ(set_binding_value(vl_, b, v, nullptr), 0);
  }
  const Val* bound(const char* var) {
    Binding* b = find_binding_ref(vl_, var_ref_of_text(var));
    return b == nullptr ? nullptr : b->value;
  }

  varl* vl_ = nullptr;
  spkette scratch_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  spkette code_{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  EvalRec er_;
  Block* pos_ = nullptr;
};

// Every cell of an expression with its fields, in a walk over the whole tree.
struct CellImage {
  const Val* cell;
  const Val* next;
  const void* tep;
  int32_t type;
  uint8_t lenge;
  bool operator==(const CellImage&) const = default;
};

void image_of(const Val* v, std::vector<CellImage>* out) {
  for (; v != nullptr; v = v->next) {
    out->push_back({v, v->next, v->tep, v->Typ, v->lenge});
    if (is_structured_type(v->Typ)) image_of(sub_of(v), out);
  }
}

std::vector<CellImage> image_of(const Val* v) {
  std::vector<CellImage> out;
  image_of(v, &out);
  return out;
}

TEST_F(EvalTest, ChainingSendsToThePreviousResultAndRestoresTheCells) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"(1 +: 2 ; *: 3)", "9"},
      {"(1 +: 2 ; *: 3 ; -: 1)", "8"},
      {"(5 +: 1 ; +: 1 ; *: (2 +: 3))", "35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Val* expr = read(c.text);
    std::vector<CellImage> before = image_of(expr);
    for (int round = 0; round < 2; ++round) {
      Val* v = eval(expr);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(print_to_string(v, kModeReadable, false), c.result);
      EXPECT_EQ(image_of(expr), before);
    }
  }
}

TEST_F(EvalTest, SequencesEvaluateInOrderAndStopAtBreak) {
  bind("?n", 0);
  EXPECT_EQ(eval_text("((`?n +1:) , (`?n +1:) , (`?n +1:))"), "3");
  EXPECT_EQ(int_of(bound("?n")), 3);
  // break ends the sequence with the previous element's result; nothing after it runs.
  EXPECT_EQ(eval_text("((`?n +1:) , break , (`?n +1:))"), "4");
  EXPECT_EQ(int_of(bound("?n")), 4);
  EXPECT_EQ(eval_text("(break , (`?n +1:))"), "NIL");
  EXPECT_EQ(int_of(bound("?n")), 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(eval_text("((`?n +1:) ,)"), "NIL");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), error_msg(63));
  // The same expression again behaves the same.
  Val* expr = read("((`?n +1:) , (`?n +1:))");
  std::vector<CellImage> before = image_of(expr);
  eval(expr);
  eval(expr);
  EXPECT_EQ(int_of(bound("?n")), 9);
  EXPECT_EQ(image_of(expr), before);
}

TEST_F(EvalTest, QuotedListsEvaluateTheirElementsBackquotesNothing) {
  bind("?n", 4);
  EXPECT_EQ(eval_text("(1 (2 +: 3) ?n x)'"), "(1 5 4 x)");
  EXPECT_EQ(eval_text("`(1 (2 +: 3) ?n)"), "(1 (2 +: 3) ?n)");
  EXPECT_EQ(eval_text("`?n"), "?n");
  EXPECT_EQ(eval_text("((1 +: 1))'"), "(2)");
  Val* v = eval(read("(1 2)'"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Typ, T_LIST);  // the result is a plain list
}

TEST_F(EvalTest, LongWhileLoopRunsInBoundedMemory) {
  bind("?i", 0);
  Val* loop = read("((?i <: 1000000) while: (`?i +1:) (1 do: 2 3))");
  drain_free_list();
  const PoolCounters& c = pool_counters();
  uint64_t system_before = c.system_blocks;
  uint32_t scratch_before = c.scratch_blocks;
  uint32_t varl_before = c.varl_blocks;

  Val* v = eval(loop);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(print_to_string(v, kModeReadable, false), "3");
  EXPECT_EQ(int_of(bound("?i")), 1000000);
  // Blocks are only ever given back to the system above 1,000 idle ones, so the blocks
  // obtained since the start bound what the loop held at its peak.
  EXPECT_LT(c.system_blocks, system_before + 200);
  EXPECT_LT(c.scratch_blocks, scratch_before + 10);
  EXPECT_LT(c.varl_blocks, varl_before + 10);
}

TEST_F(EvalTest, AbortFlagFailsEvaluation) {
  g_abort = 1;
  Val* v = eval(read("(1 +: 2)"));
  g_abort = 0;
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(eval_text("(1 +: 2)"), "3");
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// A message nested far deeper than any stack can hold (built as cells, past the reader's
// nesting limit) fails the evaluation instead of crashing the program.
TEST_F(EvalTest, RunawayNestingFailsInsteadOfOverflowingTheStack) {
  Val* expr = read("1");
  for (int i = 0; i < 200'000; ++i) {
    Val* receiver = new_int(1, &code_);
    Val* selector = new_text(T_PRIM + 38, "+:", &code_);
    ASSERT_NE(receiver, nullptr);
    ASSERT_NE(selector, nullptr);
    receiver->next = selector;
    selector->next = expr;
    expr = new_list(receiver, &code_);
    ASSERT_NE(expr, nullptr);
  }
  set_stack_base();
  Val* result = eval(expr);
  g.stack_base = 0;
  EXPECT_EQ(result, nullptr);
}

// loop: runs a backquoted body where it stands, pass after pass: the expression's cells come out
// of it exactly as they went in, and the answers are those of a copy.
TEST_F(EvalTest, LoopRunsItsBackquotedBodyInPlaceWithoutChangingIt) {
  Val* expr = read("((1 2 3)' loop: `?x `((`?s is: (?x *: 10)) , (?s +: ?x)))");
  std::vector<CellImage> before = image_of(expr);
  Val* v = eval(expr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(int_of(v), 33);
  EXPECT_EQ(image_of(expr), before);
  EXPECT_EQ(eval_text("((1 2 3)' loop: `?x `((`?s is: (?x *: 10)) , (?s +: ?x)))"), "33");
}

// Only handlers registered as never declining skip the method side of the send: registering a
// code again with register_prim takes that back, and a decline is sent as a method message
// (without a database: NIL) instead of answering with whatever the handler left behind.
TEST_F(EvalTest, ADecliningHandlerTakesTheWholeSend) {
  int code = prim_code("count:");
  ASSERT_GE(code, 0);
  PrimRegistration saved = prim_registrations[code];
  ASSERT_TRUE(prim_always_answers(code));
  register_prim(code, [](int, Val** result, Val*, Val*, Ctx& cx) {
    *result = new_text(T_NAME, "left-behind", cx.sp);
    return static_cast<int>(PRIM_DECLINED);
  });
  EXPECT_FALSE(prim_always_answers(code));
  testing::internal::CaptureStdout();
  std::string answer = eval_text("((a b)' count:)");
  testing::internal::GetCapturedStdout();
  prim_registrations[code] = saved;
  EXPECT_EQ(answer, "NIL");
  EXPECT_EQ(eval_text("((a b)' count:)"), "2");
}

}  // namespace
}  // namespace quarn
