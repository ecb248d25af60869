// Tests of the evaluator's break hook driving the show windows' stepping display: break
// points stop the evaluator at their expression, F1 steps through the messages inside it, F2
// opens the next method entered with its execution position, F3 runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debugger.h"
#include "core/interp.h"
#include "showwin/debug_link.h"
#include "../fixtures/odb/cache_fixture.h"
#include "showwin_fake_view.h"

namespace quarn::odbtest {
namespace {

using showwin::BreakLink;
using showwin::BreakTable;
using showwin::FakeView;
using showwin::kExecPosition;
using showwin::kUserBreak;

// The ids reappear in the expected logs: "forward 5" is the method window, "forward 9" the one
// opened by F2.
constexpr showwin::ControlId kMethodWindow = 5;
constexpr showwin::ControlId kOpenedWindow = 9;
using Log = std::vector<std::string>;

// The evaluator reports to the global g_debug, whose display is link_; the link finds break points
// in table_ and draws on view_. The view supplies scripted keys and logs what it is told, and the
// tests compare that log.
class BreakHookTest : public OdbEvalTest {
 protected:
  void SetUp() override {
    OdbEvalTest::SetUp();
    g_debug = Debugger{};
    g_debug.display = &link_;
  }
  void TearDown() override {
    // Drops the pointer to link_ before the fixture is destroyed. The trace settings are reset as
    // well, since stepping changes them: the first test ends with a depth of 0.
    g_debug = Debugger{};
    g.trace_options = 0;
    g.trace_on = false;
    g.max_trace_depth = 100;
    OdbEvalTest::TearDown();
  }
  // Reads `text` as the expression shown in the method window and returns it.
  Val* shown(const char* text) {
    view_.texts[kMethodWindow] = text;
    // Break points refer to cells by address, so a test has to evaluate the very expression
    // returned here, not a second reading of the text.
    return read_text(text, &code_);
  }
  // A user break point on `cell`, whose text starts at `at` in the method window.
  void break_on(const Val* cell, const char* text, const char* at) {
    // The range covers one character: "(2" in kExpr starts at 6 and gives 6 to 7, hence the entry
    // "blue (" in the logs. The first occurrence counts, and a text not found becomes -1 and fails
    // the next check.
    int start = static_cast<int>(std::string(text).find(at));
    ASSERT_GE(start, 0);
    ASSERT_GE(add_break_point(table_, {cell, kUserBreak, kMethodWindow, {start, start + 1}}), 0);
  }
  // Evaluates with the message trace of stepping thrown away.
  std::string run(Val* expr) {
    ::testing::internal::CaptureStdout();
    Ctx cx{vl_, &er_, &pos_, &scratch_};
    Val* v = evaluate(expr, cx);
    std::string out = ::testing::internal::GetCapturedStdout();
    return v == nullptr ? "<failed>" : print_to_string(v, kModeReadable, false);
  }

  // The link is built from the table and the view, so both must be declared before it.
  BreakTable table_;
  FakeView view_;
  BreakLink link_{table_, view_};
};

const char* const kExpr = "(1 +: (2 *: 3))";

TEST_F(BreakHookTest, ABreakPointStopsThereAndF1StepsOn) {
  Val* expr = shown(kExpr);
  // From the cell of 1, two steps pass +: and reach (2 *: 3).
  Val* inner = sub_of(expr)->next->next;
  break_on(inner, kExpr, "(2");
  g_debug.state = kDebugArmed;
  // Key 112 stands for F1, 113 for F2 and 114 for F3.
  view_.keys = {112};
  EXPECT_EQ(run(expr), "7");
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (2 *: 3)", "hide",  // the stop
                            "forward 5", "blue (",                         // cleared after it
                            "forward 5", "blue ("}));
  EXPECT_EQ(g_debug.state, kDebugArmed);  // armed again for the next stop
  EXPECT_FALSE(g_debug.pending);
  EXPECT_EQ(g.max_trace_depth, 0);
  // It stops again on the next evaluation.
  view_.log.clear();
  view_.keys = {114};
  EXPECT_EQ(run(expr), "7");
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (2 *: 3)", "hide"}));
}

TEST_F(BreakHookTest, SteppingShowsEachMessageInsideTheBreakPoint) {
  Val* expr = shown(kExpr);
  break_on(expr, kExpr, "(1");
  g_debug.state = kDebugArmed;
  // One F1 for the break point and one for the argument inside it, which is shown although it has
  // no break point of its own.
  view_.keys = {112, 112};
  EXPECT_EQ(run(expr), "7");
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (1 +: (2 *: 3))", "hide",
                            "forward 5", "blue (", "red (2 *: 3)", "hide",  // the argument
                            "forward 5", "blue (",                         // its end
                            "forward 5", "blue (", "forward 5", "blue ("}));
  EXPECT_EQ(g_debug.state, kDebugArmed);
}

TEST_F(BreakHookTest, F3RunsOnAndDisarms) {
  Val* expr = shown(kExpr);
  break_on(expr, kExpr, "(1");
  g_debug.state = kDebugArmed;
  view_.keys = {114};
  EXPECT_EQ(run(expr), "7");
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (1 +: (2 *: 3))", "hide"}));
  // F3 switches the debugger off, so the second run of the same expression logs nothing, although
  // the break point is still in the table.
  EXPECT_EQ(g_debug.state, kDebugOff);
  EXPECT_EQ(g.trace_options, 0);
  view_.log.clear();
  EXPECT_EQ(run(expr), "7");
  EXPECT_TRUE(view_.log.empty());
}

TEST_F(BreakHookTest, AnotherKeyLeavesTheBreakPointArmed) {
  Val* expr = shown(kExpr);
  break_on(expr, kExpr, "(1");
  g_debug.state = kDebugArmed;
  view_.keys = {'X'};
  EXPECT_EQ(run(expr), "7");
  EXPECT_EQ(g_debug.state, kDebugArmed);
  EXPECT_FALSE(g_debug.pending);  // the next evaluation stops again
  view_.log.clear();
  view_.keys = {114};
  run(expr);
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (1 +: (2 *: 3))", "hide"}));
}

TEST_F(BreakHookTest, F2OpensTheNextMethodAtItsExecutionPosition) {
  def(pt_, "twice:", "?x", "(?x *: 2)");
  const char* text = "(Pt/W twice: 4)";
  Val* expr = shown(text);
  break_on(expr, text, "(Pt");
  // The text must be in place before the run, because the window opens in the middle of the
  // evaluation.
  view_.texts[kOpenedWindow] = "(?x *: 2)";
  view_.next_opened = kOpenedWindow;
  g_debug.state = kDebugArmed;
  // F2 answers the stop at the break point, F3 the stop inside the opened method.
  view_.keys = {113, 114};
  EXPECT_EQ(run(expr), "8");
  EXPECT_EQ(view_.log, Log({"forward 5", "blue (", "red (Pt/W twice: 4)", "hide",
                            "show: Pt/W met twice:",
                            "forward 9", "all black 9", "red (?x *: 2)", "hide"}));
  int exec = showwin::first_break_of(table_, kOpenedWindow, kExecPosition);
  EXPECT_GE(exec, 0);
}

TEST_F(BreakHookTest, WithoutAWindowLayerTheMethodCannotBeShown) {
  def(pt_, "twice:", "?x", "(?x *: 2)");
  g_debug.display = nullptr;
  // Set by hand, as no display is there to take a key. The method still runs, and the request is
  // cleared once the notice is printed.
  g_debug.show_next_method = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(eval("(Pt/W twice: 4)"), "8");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Pt/W met twice: cannot be shown\n");
  EXPECT_FALSE(g_debug.show_next_method);
}

TEST(CellPosition, ListsBeforeTheTargetInReadingOrder) {
  spkette sp{nullptr, nullptr, nullptr, 0, kScratchPool, nullptr};
  Val* e = read_text("(a (b (c)) `(d) (e f g))", &sp);
  ASSERT_NE(e, nullptr);
  Val* b_list = sub_of(e)->next;
  Val* c_list = sub_of(b_list)->next;
  // The quoted (d) lies between the two and counts as list 3, which makes (e f g) list 4.
  Val* e_list = b_list->next->next;
  Val* g_atom = sub_of(e_list)->next->next;
  struct Case {
    const Val* target;
    bool found;
    int list_number, element;
  } cases[] = {{e, true, 0, 0},       {b_list, true, 1, 0}, {c_list, true, 2, 0},
               {e_list, true, 4, 0},  {g_atom, true, 5, 2}, {nullptr, false, 0, 0}};
  // A list has as number the count of lists opened before it, and element 0. The atom g has five
  // lists opened before it and is the third element of its own, hence 5 and 2.
  for (const Case& c : cases) {
    CellPosition pos;
    EXPECT_EQ(cell_position(e, c.target, &pos), c.found);
    if (!c.found) continue;
    EXPECT_EQ(pos.list_number, c.list_number);
    EXPECT_EQ(pos.element, c.element);
  }
  CellPosition pos;
  // The search goes downwards from its start, so the outer list is not found from within (c).
  EXPECT_FALSE(cell_position(c_list, e, &pos));
  release_pool(&sp);
}

}  // namespace
}  // namespace quarn::odbtest
