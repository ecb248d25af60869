// The input box and the Settings dialog as windows on the headless backend: the message input
// box's geometry and single instance, the dialog boxes' gate, handler and restore question,
// the double click's coordinate request, and the Settings dialog's requests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../fixtures/core/interpreter_fixture.h"
#include "core/interp.h"
#include "host/input_box_window.h"
#include "host/output.h"
#include "host/settings_dialog.h"
#include "host/settings_form.h"
#include "showwin/break_table.h"
#include "host/window_requests.h"
#include "platform/headless/headless.h"

namespace quarn {
namespace {

using platform::BoxAnswer;
using platform::WindowHandle;

// Drives the input box and the Settings dialog as windows on a headless backend with an
// interpreter set up underneath. Typed text and clicks go in through the backend, and what comes
// out is read from the controls, the log of message boxes and sent_. Requests to the interpreter
// do not leave the fixture: the installed sender stores each one as text in sent_ and answers with
// reply_, which a test changes before the action that needs another answer. Modal boxes need their
// answer queued before the click or call that raises them.
class InputBoxWindowTest : public testing_support::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The message input box makes its record "QUARNProto" in the working directory.
    start_dir_ = std::filesystem::current_path();
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/quarn-inputbox-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    work_dir_ = dir;
    std::filesystem::current_path(work_dir_);
    platform::InstallBackend(&backend_);
    // The lambda captures the fixture, so TearDown has to unset it before the fixture is gone. It
    // reads reply_ at each call, which lets a test change the answer between two requests.
    set_window_request_sender([this](const WindowRequest& r) {
      sent_.push_back(request_message_text(r));
      return reply_;
    });
  }
  void TearDown() override {
    // Windows go first, while the backend that holds them is still installed.
    for (WindowHandle w : platform::GetTopWindows()) platform::DestroyWindow(w);
    set_window_request_sender(nullptr);
    platform::InstallBackend(nullptr);
    // Leave the temporary directory before it is deleted, so later tests don't start in a
    // directory that no longer exists.
    std::filesystem::current_path(start_dir_);
    std::filesystem::remove_all(work_dir_);
    InterpreterTest::TearDown();
  }
  // The edit control of field i has the id kEditControlBase + i, so this works for both kinds of
  // box.
  WindowHandle field(WindowHandle box, int i) { return platform::GetControl(box, kEditControlBase + i); }

  platform::HeadlessBackend backend_;
  std::filesystem::path start_dir_;
  std::filesystem::path work_dir_;
  std::vector<std::string> sent_;
  WindowReply reply_{true, true, "T"};
};

TEST_F(InputBoxWindowTest, TheMessageInputBoxIsLaidOutOnceAndRaisedWhenOpenedAgain) {
  WindowHandle box = open_message_input_box(platform::kNoHandle);
  ASSERT_NE(box, platform::kNoHandle);
  EXPECT_EQ(platform::GetText(box), "Msg Input to QUARN");
  EXPECT_EQ(platform::GetClassName(box), "InputBoxWClass");
  // 454 wide: inner width 462, window 500; the label one line of 10 + 2 (+ 8), the edit
  // 135 + 8 below it, the window 64 below the field.
  EXPECT_EQ(platform::GetWindowRect(box).width, 500);
  // Top margin 8, label 20, edit 143 and 64 below make 235.
  EXPECT_EQ(platform::GetWindowRect(box).height, 8 + 20 + 143 + 64);
  EXPECT_EQ(platform::GetWindowRect(field(box, 0)), (platform::Rect{8, 28, 484, 143}));
  EXPECT_EQ(platform::GetKind(field(box, 0)), platform::ControlKind::kRichEdit);
  std::vector<int> buttons;
  // Labels and edits are children too, so the loop filters by kind. The buttons share one row, 8
  // below the edit: 28 + 143 + 8 = 179.
  for (WindowHandle c : platform::GetChildren(box))
    if (platform::GetKind(c) == platform::ControlKind::kButton ||
        platform::GetKind(c) == platform::ControlKind::kDefaultButton) {
      buttons.push_back(platform::GetControlId(c));
      EXPECT_EQ(platform::GetWindowRect(c).y, 179);
    }
  EXPECT_EQ(buttons, (std::vector<int>{1, 2, 9, 10350, 2701, 2702}));
  // A second call returns the handle of the open box, and the count of top windows shows that no
  // other was made.
  EXPECT_EQ(open_message_input_box(platform::kNoHandle), box);
  EXPECT_EQ(platform::GetTopWindows().size(), 1u);
  // The title names the current output from now on (the output file's state).
  ASSERT_TRUE(choose_output_file("out.txt"));
  EXPECT_EQ(platform::GetText(box), "Msg Input to QUARN.  Output:[out.txt]");
  output_to_console();
  EXPECT_EQ(platform::GetText(box), "Msg Input to QUARN.  Output:[Console]");
  set_message_input_text("(Cat/Zoo legs: 4)");
  // Offset 10 lies in "legs:", a selector, and is green; offset 1 lies in the receiver "Cat/Zoo"
  // and stays black.
  EXPECT_EQ(platform::EditGetColour(field(box, 0), 10), (platform::Rgb{0, 128, 0}));
  EXPECT_EQ(platform::EditGetColour(field(box, 0), 1), (platform::Rgb{0, 0, 0}));
  platform::DestroyWindow(box);
  // Destroying the window also clears the remembered handle; a stale one would stop the box from
  // being opened again.
  EXPECT_EQ(message_input_box(), platform::kNoHandle);
}

TEST_F(InputBoxWindowTest, ADialogBoxHandsItsTextsToItsHandlerAndOffersToRestoreOnRefusal) {
  std::vector<std::vector<std::string>> calls;
  int answer = 0;
  std::vector<FieldSpec> fields = {{"Name:", std::string("cat\nzoo"), 200, 0, 0},
                                   {"Secret:", std::string(), 200, 0, kFieldPassword}};
  // The handler's result decides what happens on OK: 0 refuses the texts and raises the restore
  // question, 1 accepts them and closes the box. The lambda refers to answer, so the test can
  // switch from one to the other while the box is open.
  WindowHandle box = open_input_box(
      platform::kNoHandle, "Make World",
      [&](WindowHandle, const std::vector<std::string>& texts) {
        calls.push_back(texts);
        return answer;
      },
      0, fields, "mkwHelp");
  ASSERT_NE(box, platform::kNoHandle);
  EXPECT_EQ(platform::GetText(field(box, 0)), "cat\nzoo");
  EXPECT_NE(platform::GetStyle(field(box, 1)) & platform::kStylePassword, 0u);
  // A second dialog box is refused while this one is open; the message input box is not.
  backend_.QueueBoxAnswer(BoxAnswer::kOk);
  EXPECT_EQ(open_input_box(platform::kNoHandle, "New Object", nullptr, 0, fields),
            platform::kNoHandle);
  EXPECT_EQ(backend_.BoxLog().back().box.text, "Close the other input box at first");
  EXPECT_NE(open_message_input_box(platform::kNoHandle), platform::kNoHandle);

  // Typing replaces the whole initial text, as the handler's "dog" shows.
  backend_.TypeText(field(box, 0), "dog");
  backend_.QueueBoxAnswer(BoxAnswer::kNo);  // refused, initial values kept away
  backend_.Click(platform::GetControl(box, kInputOk));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"dog", ""}));
  EXPECT_EQ(backend_.BoxLog().back().box.caption, "QUARN InputBox Error");
  // After No the user's text stays in the field, so it can be corrected and sent again.
  EXPECT_EQ(platform::GetText(field(box, 0)), "dog");
  backend_.QueueBoxAnswer(BoxAnswer::kYes);  // refused, initial values back
  backend_.Click(platform::GetControl(box, kInputOk));
  EXPECT_EQ(platform::GetText(field(box, 0)), "cat\nzoo");
  answer = 1;
  backend_.Click(platform::GetControl(box, kInputOk));
  EXPECT_FALSE(platform::IsWindow(box));
  // Opening succeeds only because accepting the first box released the gate.
  WindowHandle next = open_input_box(platform::kNoHandle, "New Object", nullptr, 0, fields);
  ASSERT_NE(next, platform::kNoHandle);
  // Destroying a box without pressing a button has to release the gate as well, or the last open
  // below would be refused.
  platform::DestroyWindow(next);
  // A field without an initial text ends the construction, and leaves no box open.
  std::size_t windows = platform::GetTopWindows().size();
  // The empty optional is the failing case; an empty string, as in the "Secret:" field above, is a
  // valid initial text.
  EXPECT_EQ(open_input_box(platform::kNoHandle, "Bad Box", nullptr, 0,
                           {{"x", std::nullopt, 10, 10, 0}}),
            platform::kNoHandle);
  EXPECT_EQ(platform::GetTopWindows().size(), windows);
  // Shows that the failed construction did not keep the gate closed.
  EXPECT_NE(open_input_box(platform::kNoHandle, "New Object", nullptr, 0, fields),
            platform::kNoHandle);
  // Reports every fault the backend gathered, such as a dialog nobody answered, without stopping
  // at the first.
  for (const std::string& f : backend_.TakeFaults()) ADD_FAILURE() << f;
}

TEST_F(InputBoxWindowTest, ADoubleClickSelectsTheWordAndReportsThePlace) {
  WindowHandle box = open_message_input_box(platform::kNoHandle);
  backend_.TypeText(field(box, 0), "(TAVI gettrace:)");
  backend_.DoubleClick(field(box, 0));
  ASSERT_EQ(sent_.size(), 1u);
  // The caret's place travels as one quoted argument, "(4 4)", so the receiver gets a single text.
  EXPECT_EQ(sent_[0], "(Divirizav/SHOW StrToValue coordinate \"(4 4)\")");
  // The range 0 to 5 is "(TAVI": the word runs back to the start of the text, opening bracket
  // included, and ends at the blank.
  EXPECT_EQ(platform::EditGetSelection(field(box, 0)), (platform::TextRange{0, 5}));
  // Counted after the first double click, so the difference below belongs to the second one alone.
  std::size_t boxes = backend_.BoxLog().size();
  reply_ = {true, false, "NIL"};
  backend_.QueueBoxAnswer(BoxAnswer::kOk);
  backend_.DoubleClick(field(box, 0));
  ASSERT_EQ(backend_.BoxLog().size(), boxes + 1);
  EXPECT_EQ(backend_.BoxLog().back().box.text, "QUARN returned NIL on pv: coordinate");
}

TEST_F(InputBoxWindowTest, SettingsAskTheTraceStateAndAnAbortedDialogChangesNothing) {
  own_settings_switches() = {true, false, false, true};
  EXPECT_FALSE(run_settings_dialog(platform::kNoHandle));  // nobody answers: aborted
  // The trace state is asked before the dialog is shown; since the dialog was aborted, no further
  // request follows.
  EXPECT_EQ(sent_, (std::vector<std::string>{"(TAVI gettrace:)"}));
  EXPECT_TRUE(own_settings_switches().world_prefix);
  EXPECT_TRUE(own_settings_switches().break_armed);
  EXPECT_FALSE(backend_.TakeFaults().empty());  // the unanswered dialog is a fault
  // The switches are shared by the whole process, so they go back to their defaults for the next
  // test.
  own_settings_switches() = {};
}

TEST_F(InputBoxWindowTest, SettingsOkWithTheTracerOnAndBreakOffClearsTheBreakPoints) {
  static const int cell = 0;  // a break point's identity only
  showwin::BreakPoint bp;
  // Nothing may read through this pointer: it is the address of an int, not of a Val, and serves
  // only to tell break points apart. The cell is static so that the address stays valid as long as
  // the table may hold it.
  bp.cell = reinterpret_cast<const Val*>(&cell);
  bp.control = 1;
  // Fatal if the point was not added, because the count of zero expected at the end would then
  // prove nothing.
  ASSERT_GE(showwin::add_break_point(showwin::break_table(), bp), 0);
  own_settings_switches() = {false, false, false, true};
  // "0" makes the tracer switch start off, so the single click below turns it on.
  reply_.result = "0";  // gettrace: of TAVI: not traced
  bool error_report = g.error_report;
  g.error_report = true;
  // The user's actions while the dialog is up, one per call.
  std::vector<std::function<void(WindowHandle)>> steps = {
      [&](WindowHandle d) { backend_.Click(platform::GetControl(d, kSettingsTracer)); },
      [&](WindowHandle d) { backend_.Click(platform::GetControl(d, kSettingsBreak)); },
      [&](WindowHandle d) { backend_.TypeText(platform::GetControl(d, kSettingsDepth), "7"); },
      [&](WindowHandle d) { backend_.Click(platform::GetControl(d, kSettingsOk)); }};
  std::size_t next = 0;
  // The dialog call blocks until the dialog closes, so the user's actions come from this callback.
  // Each call performs one step and returns true; false means there is no input left. The dialog's
  // handle is looked up at every step because the window exists only while the call runs.
  backend_.SetInputSource([&] {
    if (next >= steps.size()) return false;
    steps[next++](platform::GetModalWindow());
    return true;
  });
  EXPECT_TRUE(run_settings_dialog(platform::kNoHandle));
  // The callback refers to locals of this test and has to be removed before they go out of scope.
  backend_.SetInputSource(nullptr);
  EXPECT_EQ(showwin::used_break_points(showwin::break_table()), 0);
  EXPECT_FALSE(own_settings_switches().break_armed);
  // Order matters here: the query before the dialog, then the two requests sent on OK. The 7 is
  // the depth typed in the third step.
  EXPECT_EQ(sent_, (std::vector<std::string>{"(TAVI gettrace:)", "(TAVI error_on:)",
                                             "(TAVI trace_on: 7 4)"}));
  own_settings_switches() = {};
  g.error_report = error_report;
}

}  // namespace
}  // namespace quarn
