// notice:, query:, YesNo?: and xwin: against a stand-in Browser window on the headless backend:
// the boxes they show, the answers they give back, and the object-input dialog's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fixtures/core/interpreter_fixture.h"
#include "host/notice_dialogs.h"
#include "platform/headless/headless.h"

namespace quarn {
namespace {

using platform::BoxAnswer;

class NoticeTest : public testing_support::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The backend goes in before the first window call, so the browser window is created on it.
    platform::InstallBackend(&backend_);
    platform::WindowSpec desc;
    desc.class_name = "TaviWClass";
    desc.text = "QUARN Browser";
    desc.style = platform::kStyleVisible;
    browser_ = platform::CreateWindow(desc);
    platform::SetHandler(browser_, [this](const platform::Event& e) {
      if (e.kind == platform::EventKind::kCommand) handle_notice_command(browser_, e.command);
    });
    // up_ answers both is_up and is_running, so setting it to false makes the browser look neither
    // up nor running.
    BrowserLink link;
    link.is_up = [this] { return up_; };
    link.is_running = [this] { return up_; };
    link.window = [this] { return browser_; };
    // The text is recorded before the answer is given, so refused values appear in sent_ too.
    link.str_to_value = [this](const std::string& object, const std::string& quoted) {
      sent_.push_back(object + " " + quoted);
      return accept_;
    };
    set_browser_link(link);
  }
  // The link goes first because its callbacks capture this fixture; the backend is a member, so it
  // must be uninstalled before the fixture is destroyed.
  void TearDown() override {
    set_browser_link({});
    platform::InstallBackend(nullptr);
    InterpreterTest::TearDown();
  }
  std::string run_captured(const char* text, std::string* out) {
    ::testing::internal::CaptureStdout();
    std::string r = run(text);
    // Pushes buffered stdio text into the capture before it is read back.
    std::fflush(stdout);
    *out = ::testing::internal::GetCapturedStdout();
    return r;
  }
  // Needs at least one box in the log, since back() on an empty log is undefined.
  const platform::ShownBox& last_box() { return backend_.BoxLog().back(); }

  platform::HeadlessBackend backend_;
  platform::WindowHandle browser_ = 0;
  bool up_ = true;
  bool accept_ = true;
  std::vector<std::string> sent_;
};

TEST_F(NoticeTest, NoticeShowsAnInformationBoxCaptionedWithTheReceiver) {
  backend_.QueueBoxAnswer(BoxAnswer::kOk);
  EXPECT_EQ(run("(Counter/Demo notice: \"counted\")"), "Counter/Demo");
  EXPECT_EQ(last_box().box.caption, "Notice Counter/Demo");
  EXPECT_EQ(last_box().box.text, "counted");
  EXPECT_EQ(last_box().box.icon, platform::BoxIcon::kInformation);
  EXPECT_EQ(last_box().box.modality, platform::BoxModality::kTask);
  EXPECT_EQ(backend_.BeepCount(), 1);
}

TEST_F(NoticeTest, BadArgumentsOrNoBrowserGiveTheWarningAndNoBox) {
  const char* warning =
      "Warning:notice: or query: has bad string param. or browser is not yet up!\n";
  std::string out;
  // A number, a missing argument and a bare name each fail the string check. The log and beep
  // checks below cover these four calls and the one with the browser down.
  for (const char* text : {"(x notice: 42)", "(x notice:)", "(x query: name)", "(x YesNo?: 1)"}) {
    EXPECT_EQ(run_captured(text, &out), "NIL") << text;
    EXPECT_EQ(out, warning) << text;
  }
  up_ = false;
  EXPECT_EQ(run_captured("(x notice: \"before the loop\")", &out), "NIL");
  EXPECT_EQ(out, warning);
  EXPECT_TRUE(backend_.BoxLog().empty());
  EXPECT_EQ(backend_.BeepCount(), 0);
}

TEST_F(NoticeTest, YesNoGivesYesNoOrNilAndBindsASecondArgument) {
  struct Case {
    BoxAnswer answer;
    const char* result;
  } cases[] = {{BoxAnswer::kYes, "YES"}, {BoxAnswer::kNo, "NO"}, {BoxAnswer::kCancel, "NIL"}};
  for (const Case& c : cases) {
    // The answer is queued before the run, because the box is answered while the expression is
    // still being evaluated.
    backend_.QueueBoxAnswer(c.answer);
    EXPECT_EQ(run("(x YesNo?: \"Go on?\")"), c.result);
  }
  EXPECT_EQ(last_box().box.caption, "Question x");
  EXPECT_EQ(last_box().box.buttons, platform::BoxButtons::kYesNoCancel);
  EXPECT_EQ(last_box().box.icon, platform::BoxIcon::kQuestion);
  backend_.QueueBoxAnswer(BoxAnswer::kNo);
  // The second argument is bound to the answer, and the trailing ?a reads it back, giving NO.
  EXPECT_EQ(run("(x YesNo?: \"Go on?\" `?a) ?a"), "NO");
  // A result pattern that the answer does not match fails the primitive.
  backend_.QueueBoxAnswer(BoxAnswer::kYes);
  EXPECT_EQ(run("(x YesNo?: \"Go on?\" NO)"), "FAIL");
  backend_.QueueBoxAnswer(BoxAnswer::kNo);
  EXPECT_EQ(run("(x YesNo?: \"Go on?\" NO)"), "NO");
}

TEST_F(NoticeTest, ObjectInputSendsTheQuotedTextAndStaysOpenUntilAccepted) {
  // Driven as a user would: OK on the empty field does nothing, a refused value shows the
  // error box and keeps the dialog, an accepted one closes it.
  std::vector<std::string> seen;
  int step = 0;
  // Each call performs one user action and advances step. The handles are looked up afresh because
  // the dialog exists only while the query: below is running.
  backend_.SetInputSource([&] {
    platform::WindowHandle dialog = backend_.FindTopWindow(kObjInputClass);
    platform::WindowHandle edit = platform::GetControl(dialog, kObjInputEdit);
    platform::WindowHandle ok = platform::GetControl(dialog, kObjInputOk);
    switch (step++) {
      case 0:
        seen.push_back(platform::GetText(dialog));
        seen.push_back(platform::GetText(platform::GetControl(dialog, kObjInputPrompt)));
        return backend_.Click(ok);
      // accept_ turns false before the click, so the link refuses "12" when OK sends it.
      case 1:
        accept_ = false;
        return backend_.TypeText(edit, "12") && backend_.Click(ok);
      // The error box is dumped while still up, then answered so that the dialog can take input
      // again.
      case 2:
        seen.push_back(backend_.DumpUp());
        return backend_.AnswerBox(BoxAnswer::kOk);
      case 3:
        accept_ = true;
        return backend_.TypeText(edit, "13") && backend_.Click(ok);
      // Reports no further input, so a dialog still open after the fourth step is not fed forever.
      default:
        return false;
    }
  });
  EXPECT_EQ(run("(Counter/Demo query: \"Start value?\")"), "Counter/Demo");
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Object [input: Counter/Demo]", "Start value?",
                      "box \"QUARN Error\" \"QUARN returned NIL on input:\" [OK] error\n"}));
  // Two entries and no third show that OK on the empty field sent nothing; the quotes are part of
  // the text sent.
  EXPECT_EQ(sent_, (std::vector<std::string>{"Counter/Demo \"12\"", "Counter/Demo \"13\""}));
  EXPECT_TRUE(backend_.TakeFaults().empty());
  EXPECT_EQ(backend_.FindTopWindow(kObjInputClass), 0u) << "the dialog is gone";
}

TEST_F(NoticeTest, CancelClosesTheObjectInputWithoutSending) {
  backend_.SetInputSource([&] {
    platform::WindowHandle dialog = backend_.FindTopWindow(kObjInputClass);
    return backend_.Click(platform::GetControl(dialog, kObjInputCancel));
  });
  // Calls the dialog directly, so its false result on cancel can be checked.
  EXPECT_FALSE(run_object_input_dialog(browser_, "cat/zoo", object_input_prompt("cat")));
  EXPECT_TRUE(sent_.empty());
}

TEST_F(NoticeTest, XwinRefusesASecondBrowser) {
  std::string out;
  EXPECT_EQ(run_captured("(x xwin:)", &out), "NIL");
  EXPECT_EQ(out, "Sorry, browser must be started only once\n");
  up_ = false;
  // Set beforehand so the last check proves that xwin: cleared it.
  g.evaluating = true;
  EXPECT_EQ(run_captured("(x xwin:)", &out), "OK");
  EXPECT_EQ(out, "Wait, browser is coming...\n");
  EXPECT_FALSE(g.evaluating);
}

}  // namespace
}  // namespace quarn
