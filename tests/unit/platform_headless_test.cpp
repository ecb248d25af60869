// The headless backend and the event script: the contract of platform.h as the layers above
// rely on it (event order, routing, modal answers, menus, timers), and the script's faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/ui_script.h"
#include "platform/frontend.h"

namespace quarn::platform {
namespace {

// Drives a simulated window system with gestures or script lines and compares the events and dumps
// it gives back. Describe turns each event into a short string; the fixture installs a backend,
// and the window it builds appends those strings to log_, which tests read and clear between
// steps. Message boxes, popup menus and modal dialogs block inside their call, so their input must
// be queued beforehand or come from a source that runs during the wait. The script tests reuse
// that window, and a last test checks the choice between console, headless and windowed front
// ends.
std::string Describe(const Event& e) {
  switch (e.kind) {
    case EventKind::kCommand: return "command " + std::to_string(e.command);
    case EventKind::kMouseDown: return std::string("down ") + (e.button == MouseButton::kRight ? "right " : "left ") + std::to_string(e.row);
    case EventKind::kMouseUp: return std::string("up ") + (e.button == MouseButton::kRight ? "right " : "left ") + std::to_string(e.row);
    case EventKind::kDoubleClick: return "double " + std::to_string(e.row);
    case EventKind::kKeyDown: return "key " + std::to_string(e.key);
    case EventKind::kSelectionChanged: return "select " + std::to_string(e.row);
    case EventKind::kTextChanged: return "text";
    case EventKind::kFocusGained: return "focus+ " + std::to_string(e.control_id);
    case EventKind::kFocusLost: return "focus- " + std::to_string(e.control_id);
    case EventKind::kCloseRequested: return "close";
    case EventKind::kDestroyed: return "destroyed";
    case EventKind::kResized: return "resized";
    case EventKind::kTimer: return "timer " + std::to_string(e.command);
    case EventKind::kMenuOpening: return "opening";
  }
  // Reached only by a kind without a case above. With no default label, a compiler that warns
  // about switches can point out a newly added kind.
  return "?";
}

// Leaves the handler unset, which is what sends a control's events to its parent. A test that
// wants them apart calls SetHandler on the control afterwards.
WindowHandle Control(ControlKind kind, const char* text, WindowHandle parent, int id) {
  WindowSpec desc;
  desc.kind = kind;
  desc.text = text;
  desc.parent = parent;
  desc.control_id = id;
  return CreateWindow(desc);
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallBackend(b_); }
  // Runs even when an ASSERT ended the test early. The backend has to be uninstalled here because
  // holder_ destroys it along with the fixture, after this call.
  void TearDown() override { InstallBackend(nullptr); }
  // A fresh backend, installed.
  void Reset() {
    // Uninstall first: the assignment to holder_ destroys the old backend, which must not be the
    // installed one at that moment. The handles and log_ are not reset; MakeWindow renews the
    // handles, and the caller clears the log.
    InstallBackend(nullptr);
    holder_ = std::make_unique<HeadlessBackend>();
    b_ = holder_.get();
    InstallBackend(b_);
  }

  // A top-level window with a list 9002, an edit 10202 and a button 1; every event it gets
  // (its controls report to it) is logged.
  WindowHandle MakeWindow() {
    WindowSpec desc;
    desc.class_name = "TestWClass";
    desc.text = "Test";
    desc.style = kStyleVisible;
    desc.handler = [this](const Event& e) { log_.push_back(Describe(e)); };
    WindowHandle w = CreateWindow(desc);
    list_ = Control(ControlKind::kListBox, "", w, 9002);
    edit_ = Control(ControlKind::kEdit, "WORLD", w, 10202);
    button_ = Control(ControlKind::kButton, "OK", w, 1);
    for (const char* row : {"TAVI", "Demo", "zoo"}) ListAppend(list_, row);
    return w;
  }

  std::unique_ptr<HeadlessBackend> holder_ = std::make_unique<HeadlessBackend>();
  // Must stay declared after holder_: members are initialised in declaration order, and this one
  // reads holder_.
  HeadlessBackend* b_ = holder_.get();
  std::vector<std::string> log_;
  WindowHandle list_ = kNoHandle, edit_ = kNoHandle, button_ = kNoHandle;
};

TEST_F(HeadlessTest, GesturesDeliverTheirEventsInTheDocumentedOrder) {
  MakeWindow();
  ASSERT_TRUE(b_->ClickRow(list_, 1));
  // Nothing had the focus before, so no "focus-" comes first. Focus and selection both change
  // before the press itself is reported.
  EXPECT_EQ(log_, (std::vector<std::string>{"focus+ 9002", "select 1", "down left 1", "up left 1"}));
  log_.clear();
  ASSERT_TRUE(b_->DoubleClickRow(list_, 1));  // the selection does not change again
  // The second press arrives as "double" in place of a second "down", yet it still has its own
  // "up". The list already has the focus, so no focus event appears either.
  EXPECT_EQ(log_, (std::vector<std::string>{"down left 1", "up left 1", "double 1", "up left 1"}));
  log_.clear();
  ASSERT_TRUE(b_->ClickRow(list_, 2, MouseButton::kRight));
  EXPECT_EQ(log_, (std::vector<std::string>{"down right 2", "up right 2"}));
  EXPECT_EQ(ListSelection(list_), 1) << "a right click leaves the selection";
  log_.clear();
  ASSERT_TRUE(b_->TypeText(edit_, "a*"));
  ASSERT_TRUE(b_->PressKey(kNoHandle, kKeyReturn, '\r'));
  // Typing two characters gives a single "text" event, and the old "WORLD" is replaced, not
  // extended. The key press names no window and comes through while the edit has the focus.
  EXPECT_EQ(log_, (std::vector<std::string>{"focus- 9002", "focus+ 10202", "text", "key 13"}));
  EXPECT_EQ(GetText(edit_), "a*");
  log_.clear();
  ASSERT_TRUE(b_->Click(button_));
  // Row is -1 for a mouse event on a control without rows. The command carries the button's
  // control id, 1, and follows the release.
  EXPECT_EQ(log_, (std::vector<std::string>{"focus- 10202", "focus+ 1", "down left -1", "up left -1",
                                            "command 1"}));
}

TEST_F(HeadlessTest, RouterSeesUserEventsAndDecidesWhatReachesTheWindow) {
  WindowHandle w = MakeWindow();
  std::vector<int> routed;
  // Once a router is set, an event reaches a handler only if the router passes it to
  // DispatchEvent. Here four events are routed and three are logged.
  SetEventRouter([&](const Event& e) {
    routed.push_back(static_cast<int>(e.kind));
    if (e.kind != EventKind::kMouseDown) DispatchEvent(e);  // the router drops mouse downs
  });
  ASSERT_TRUE(b_->ClickRow(list_, 0));
  EXPECT_EQ(routed.size(), 4u);
  EXPECT_EQ(log_, (std::vector<std::string>{"focus+ 9002", "select 0", "up left 0"}));
  // A control with its own handler gets its events; SendCommand bypasses the router.
  std::vector<std::string> own;
  SetHandler(list_, [&](const Event& e) { own.push_back(Describe(e)); });
  log_.clear();
  routed.clear();
  SendCommand(w, 900);
  EXPECT_TRUE(routed.empty());
  EXPECT_EQ(log_, (std::vector<std::string>{"command 900"}));
  ASSERT_TRUE(b_->ClickRow(list_, 2, MouseButton::kRight));
  // The list still has the focus and a right click does not select, so the click makes just two
  // events: the down, which the router drops, and this up.
  EXPECT_EQ(own, (std::vector<std::string>{"up right 2"}));
}

TEST_F(HeadlessTest, ListsKeepTheSelectionWithItsRowAndTextFromCodeSendsNoEvent) {
  MakeWindow();
  ListSelect(list_, 1);
  ListInsert(list_, 0, "first");
  // The selection follows the row "Demo": inserting above moves it from 1 to 2, deleting above
  // moves it back to 1. Deleting the selected row itself leaves -1, not a neighbour.
  EXPECT_EQ(ListSelection(list_), 2);
  ListDelete(list_, 0);
  EXPECT_EQ(ListSelection(list_), 1);
  ListDelete(list_, 1);
  EXPECT_EQ(ListSelection(list_), -1);
  // Rows are 16 high, so y = 19 falls in row 1. Two rows are left by now, so y = 80, which would
  // be row 5, gives -1.
  EXPECT_EQ(ListRowAt(list_, {4, 16 + 3}), 1);
  EXPECT_EQ(ListRowAt(list_, {4, 16 * 5}), -1);
  SetText(edit_, "a\r\nb");
  EXPECT_EQ(GetText(edit_), "a\nb");
  EXPECT_TRUE(log_.empty());
  // A gesture that cannot be carried out returns false and leaves its reason in LastError.
  EXPECT_FALSE(b_->ClickRow(list_, 7));
  EXPECT_NE(b_->LastError().find("there is no row 7"), std::string::npos);
}

TEST_F(HeadlessTest, BoxesTakeQueuedAnswersElseTheSourceElseTheEscapeAnswerAsAFault) {
  b_->QueueBoxAnswer(BoxAnswer::kYes);
  EXPECT_EQ(ShowMessageBox({kNoHandle, "Update ODB [db]?", "Bye QUARN", BoxButtons::kYesNo}),
            BoxAnswer::kYes);
  EXPECT_TRUE(b_->TakeFaults().empty());
  // No answer and no source: Cancel for a box that has one, and a fault.
  EXPECT_EQ(ShowMessageBox({kNoHandle, "q", "Question x", BoxButtons::kYesNoCancel}),
            BoxAnswer::kCancel);
  EXPECT_EQ(b_->TakeFaults().size(), 1u);
  // An answer the box has no button for is a fault too.
  b_->QueueBoxAnswer(BoxAnswer::kYes);
  // The unusable Yes is consumed all the same; left in the queue, it would answer the Yes/No box
  // below before the source was asked. OK is what a box with a single button falls back to.
  EXPECT_EQ(ShowMessageBox({kNoHandle, "t", "Notice", BoxButtons::kOk}), BoxAnswer::kOk);
  // One again and not two, because TakeFaults empties the list it returns.
  EXPECT_EQ(b_->TakeFaults().size(), 1u);
  // From the source, while the box is up; what is up is visible meanwhile.
  std::string seen;
  // Called from inside ShowMessageBox while it waits. The dump has to be taken before AnswerBox,
  // as the box is up only until it is answered.
  b_->SetInputSource([&] {
    seen = b_->DumpUp();
    return b_->AnswerBox(BoxAnswer::kNo);
  });
  EXPECT_EQ(ShowMessageBox({kNoHandle, "Really?", "Delete", BoxButtons::kYesNo, BoxIcon::kError}),
            BoxAnswer::kNo);
  EXPECT_EQ(seen, "box \"Delete\" \"Really?\" [Yes No] error\n");
  // The log holds all four boxes, including the two that fell back to a default answer.
  ASSERT_EQ(b_->BoxLog().size(), 4u);
  EXPECT_EQ(b_->BoxLog().back().answer, BoxAnswer::kNo);
}

TEST_F(HeadlessTest, PopupChoicesOpenDynamicSubmenusOnTheWay) {
  WindowHandle w = MakeWindow();
  MenuHandle popup = CreatePopupMenu();
  MenuHandle sons = CreatePopupMenu();
  MenuAppendSubmenu(popup, "s&ons", sons);
  MenuAppend(popup, "&mark T", 1301);
  MenuAppend(popup, "grey", 1302, kMenuGrey);
  int openings = 0;
  SetHandler(w, [&](const Event& e) {
    // Other menus may announce their opening to this handler too, so only the submenu's own event
    // refills it and is counted.
    if (e.kind != EventKind::kMenuOpening || e.menu != sons) return;
    ++openings;
    MenuClear(sons);  // filled each time it opens
    MenuAppend(sons, "cat", 600);
  });
  // A path names the labels from the outside in and leaves out the ampersand: "sons" finds
  // "s&ons".
  b_->QueuePopupChoice({0, {"sons", "cat"}});
  EXPECT_EQ(TrackPopupMenu(popup, w, {0, 0}), 600);
  EXPECT_EQ(openings, 1);
  b_->QueuePopupChoice({600, {}});  // by number: found after the submenu opens
  // Empties the submenu so that 600 exists nowhere when tracking starts. The choice can succeed
  // only if the search opens "sons" and lets the handler fill it again.
  MenuClear(sons);
  EXPECT_EQ(TrackPopupMenu(popup, w, {0, 0}), 600);
  EXPECT_EQ(openings, 2);
  b_->QueuePopupChoice({1302, {}});
  // Zero means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(popup, w, {0, 0}), 0);
  EXPECT_EQ(b_->TakeFaults().size(), 1u) << "a greyed item cannot be chosen";
  DestroyMenu(popup);
  EXPECT_FALSE(IsMenu(sons)) << "destroying a menu destroys its submenus";
}

TEST_F(HeadlessTest, ModalDialogsRunOnTheSourceAndRefuseOtherWindows) {
  MakeWindow();
  WindowSpec desc;
  desc.class_name = "OBJINPUTBOX";
  desc.text = "Object [input: x]";
  desc.style = kStyleDialog;
  WindowHandle dialog = CreateWindow(desc);
  WindowHandle ok = Control(ControlKind::kDefaultButton, "OK", dialog, 1);
  SetHandler(dialog, [&](const Event& e) {
    if (e.kind == EventKind::kCommand && e.command == 1) EndModal(dialog, 1);
  });
  int steps = 0;
  // RunModal calls this each time it needs input. Step 1 has its click refused and returns true to
  // keep the wait going; step 2 clicks OK, whose command reaches EndModal and makes RunModal
  // return 1.
  b_->SetInputSource([&] {
    ++steps;
    if (steps == 1) {
      EXPECT_FALSE(b_->ClickRow(list_, 0)) << "the Browser is disabled under a modal dialog";
      return true;
    }
    return b_->Click(ok);
  });
  EXPECT_EQ(RunModal(dialog), 1);
  // The ended dialog is hidden but not destroyed, which is why it can be run a second time below.
  EXPECT_FALSE(IsVisible(dialog));
  EXPECT_EQ(steps, 2);
  // With no more input the dialog is aborted, not left waiting.
  b_->SetInputSource([] { return false; });
  EXPECT_EQ(RunModal(dialog), kModalAborted);
  // Only the abort counts as a fault; the refused click in step 1 added none.
  EXPECT_EQ(b_->TakeFaults().size(), 1u);
}

TEST_F(HeadlessTest, TimersRunOnTheVirtualClockAndDieWithTheirWindow) {
  WindowHandle w = MakeWindow();
  SetTimer(w, 7, 100);
  SetTimer(w, 8, 250);
  b_->AdvanceTime(99);
  EXPECT_TRUE(log_.empty());
  b_->AdvanceTime(401);
  // The clock goes from 99 to 500. Timer 7 fires at 100, 200, 300, 400 and 500, timer 8 at 250 and
  // 500; when both are due at 500, timer 8 goes first.
  EXPECT_EQ(log_, (std::vector<std::string>{"timer 7", "timer 7", "timer 8", "timer 7", "timer 7",
                                            "timer 8", "timer 7"}));
  log_.clear();
  DestroyWindow(w);
  // The controls go down with the window, but the log gets a single "destroyed", the window's own.
  EXPECT_EQ(log_, (std::vector<std::string>{"destroyed"}));
  EXPECT_FALSE(IsWindow(list_));
  b_->AdvanceTime(1000);
  EXPECT_EQ(log_.size(), 1u);
  // Stale handles are harmless.
  SetText(list_, "x");
  EXPECT_EQ(ListCount(list_), 0);
  EXPECT_EQ(ListSelection(list_), -1);
}

TEST_F(HeadlessTest, DumpShowsTitleRowsSelectionAndFieldsOnly) {
  WindowHandle w = MakeWindow();
  ListSelect(list_, 1);
  WindowHandle rich = Control(ControlKind::kRichEdit, "(x gv: y)", w, 1001);
  // Ranges are half open: in "(x gv: y)", 3 to 6 covers "gv:", 0 to 2 covers "(x" and 7 to 9
  // covers "y)".
  EditSetColour(rich, {3, 6}, {0, 128, 0});
  EditSetFormat(rich, {0, 2}, {true, false, false, 0, ""});
  EditSetFormat(rich, {7, 9}, {false, true, true, 14, "Courier New"});
  MenuHandle bar = CreateMenuBar();
  MenuHandle file = CreatePopupMenu();
  MenuAppendSubmenu(bar, "&File", file);
  MenuAppend(file, "&Update", 40010);
  MenuAppendSeparator(file);
  MenuAppend(file, "&Save", 40011, kMenuGrey);
  SetWindowMenu(w, bar);
  EXPECT_EQ(b_->DumpWindow(w),
            "window TestWClass \"Test\"\n"
            "  list 9002: 3 rows, row 1 selected\n"
            "    0 TAVI\n"
            "  > 1 Demo\n"
            "    2 zoo\n"
            "  edit 10202 \"WORLD\"\n"
            "  button 1 \"OK\"\n"
            "  rich 1001 \"(x gv: y)\"\n"
            "    colour 3-6 0,128,0\n"
            "    format 0-2 bold\n"
            "    format 7-9 italic underline 14pt \"Courier New\"\n");
  // Formats move with the text around them and go with a new text.
  EditSetSelection(rich, {0, 0});
  // Two characters inserted at the front shift the bold range from 0-2 to 2-4, so position 2 is
  // bold and position 0 is plain.
  EditReplaceSelection(rich, "ab");
  EXPECT_TRUE(EditGetFormat(rich, 2).bold);
  EXPECT_FALSE(EditGetFormat(rich, 0).bold);
  SetText(rich, "new");
  EXPECT_EQ(EditGetFormat(rich, 0), CharFormat{});
  EXPECT_EQ(b_->DumpMenu(bar),
            "menu\n  \"&File\" >\n    \"&Update\" 40010\n    ---\n    \"&Save\" 40011 grey\n");
}

// --- the event script ------------------------------------------------------------------------

class UiScriptTest : public HeadlessTest {
 protected:
  // Runs `lines` against a window made by MakeWindow; its commands open what the test needs.
  bool RunScript(const std::vector<std::string>& lines) {
    WindowHandle w = MakeWindow();
    MenuHandle bar = CreateMenuBar();
    MenuHandle file = CreatePopupMenu();
    MenuAppendSubmenu(bar, "&File", file);
    MenuAppend(file, "&Close QUARN", 40008);
    SetWindowMenu(w, bar);
    // Replaces the logging handler, so from here on log_ gains only the outcome of each box. The
    // handler captures w by value because it outlives this function's locals.
    SetHandler(w, [this, w](const Event& e) {
      if (e.kind == EventKind::kCommand && e.command == 40008) {
        BoxAnswer a = ShowMessageBox({w, "Update ODB [db]?", "Bye QUARN", BoxButtons::kYesNo});
        log_.push_back(a == BoxAnswer::kYes ? "update" : "no update");
      }
    });
    out_ = std::tmpfile();
    script_ = std::make_unique<UiScript>(*b_, "t.ui", lines);
    script_->SetOutput(out_);
    // Silences fault reports; the tests read the message from Error() instead.
    script_->SetFaultHandler([](const std::string&) {});
    script_->Attach();
    RunEventLoop();
    return script_->Finish();
  }
  // Closes the file as well as reading it, so call it exactly once after each RunScript.
  std::string Output() {
    std::rewind(out_);
    std::string text;
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, out_)) text.append(buf, n);
    std::fclose(out_);
    return text;
  }
  std::unique_ptr<UiScript> script_;
  std::FILE* out_ = nullptr;
};

TEST_F(UiScriptTest, AnswersGivenAheadOrWhileTheBoxIsUpAndQueriesInOrder) {
  EXPECT_TRUE(RunScript({"# a comment", "window TestWClass", "answer yes", "choose 40008",
                         "choose \"&File\" \"Close QUARN\"", "show up", "answer no",
                         "click 9002 row zoo", "type 10202 \"a b\"", "show"}));
  // The click and the typing come after this box, but the replaced handler does not log them.
  EXPECT_EQ(log_.back(), "no update");
  EXPECT_EQ(Output(),
            "box \"Bye QUARN\" \"Update ODB [db]?\" [Yes No] -> Yes\n"
            "box \"Bye QUARN\" \"Update ODB [db]?\" [Yes No]\n"
            "box \"Bye QUARN\" \"Update ODB [db]?\" [Yes No] -> No\n"
            "window TestWClass \"Test\"\n"
            "  list 9002: 3 rows, row 2 selected\n"
            "    0 TAVI\n"
            "    1 Demo\n"
            "  > 2 zoo\n"
            "  edit 10202 \"a b\" focused\n"
            "  button 1 \"OK\"\n");
}

TEST_F(UiScriptTest, FaultsStopTheRunWithTheirLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string error;
  };
  // Blank lines count towards the reported number. An unused answer is blamed on the next line
  // that acts, as with "click 1", but "show" is not such a line: the "pick 3" before it is itself
  // reported.
  const Case cases[] = {
      {{"window Nowhere"}, "t.ui:1: no window has the class or title \"Nowhere\""},
      {{"", "click 9002 row 5"}, "t.ui:2: the list has 3 rows; there is no row 5"},
      {{"click 9002 row \"cat\""}, "t.ui:1: the list has no row \"cat\""},
      {{"click 4711"}, "t.ui:1: the window \"Test\" has no control 4711"},
      {{"answer yes", "click 1"}, "t.ui:2: the answer given on line 1 was not asked for by this line"},
      {{"answer yes"}, "t.ui:1: this answer was never asked for"},
      {{"choose 40008"}, "t.ui:1: the box \"Bye QUARN\" \"Update ODB [db]?\" was not answered"},
      {{"choose 40008", "click 1"}, "t.ui:2: the box \"Bye QUARN\" is up: answer it first"},
      {{"choose 40008", "answer ok"}, "t.ui:2: the box \"Bye QUARN\" has the buttons [Yes No], not OK"},
      {{"choose 999"}, "t.ui:1: no menu item has the command 999"},
      {{"type 10202 \"open"}, "t.ui:1: a quoted text is not closed"},
      {{"frobnicate"}, "t.ui:1: unknown action \"frobnicate\""},
      {{"show", "pick 3", "show"}, "t.ui:2: this answer was never asked for"},
  };
  for (const Case& c : cases) {
    Reset();
    log_.clear();
    EXPECT_FALSE(RunScript(c.lines)) << c.lines.front();
    EXPECT_EQ(script_->Error(), c.error);
    // Called only to close the temporary file; the text is not needed.
    Output();
  }
}

TEST_F(UiScriptTest, AFaultInsideAModalWaitEndsTheSessionWithoutRunningLaterLines) {
  EXPECT_FALSE(RunScript({"choose 40008", "click 4711", "answer yes"}));
  // The missing control is reported rather than the open box, unlike "click 1" in the cases above,
  // where the control exists.
  EXPECT_EQ(script_->Error(), "t.ui:2: the window \"Test\" has no control 4711");
  EXPECT_EQ(log_.back(), "no update") << "the waiting box got its escape answer";
  Output();
}

}  // namespace
}  // namespace quarn::platform

namespace quarn::platform {
namespace {

TEST(FrontEnd, TheConsoleUnlessWindowsCanOpen) {
  struct Case {
    FrontEndRequest request;
    FrontEnd expected;
  } cases[] = {
      {{true, false, "", true}, FrontEnd::kConsole},          // -B
      {{false, false, "s.ui", false}, FrontEnd::kHeadless},   // --ui, even without a window program
      {{false, true, "", true}, FrontEnd::kConsole},          // --console
      {{false, false, "", false}, FrontEnd::kConsole},        // no window program
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseFrontEnd(c.request).front_end, c.expected);
  // Without a display the console is chosen, and why is said.
  const char* display = std::getenv("DISPLAY");
  // Copied because the pointer from getenv may no longer be valid after unsetenv.
  std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // No flag, no script, and a window program at hand: the lack of a display is the one reason left
  // for the console.
  FrontEndChoice none = ChooseFrontEnd({false, false, "", true});
  EXPECT_EQ(none.front_end, FrontEnd::kConsole);
  EXPECT_FALSE(none.note.empty());
  // Restored only if it was set before, since an empty DISPLAY is not the same as an absent one.
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace quarn::platform
