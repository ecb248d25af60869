// The show windows on the headless backend with a real database: bitmap windows and their
// region callbacks to Divirizav/SHOW, rich text in show windows, a garbled file, and the
// text editor.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "../fixtures/odb/database_fixture.h"
#include "platform/headless/headless.h"
#include "showwin/bmp_reader.h"
#include "showwin/regions.h"
#include "showwin/show_tables.h"
#include "showwin/show_windows.h"
#include "showwin_samples.h"

namespace quarn::showwin {
namespace {

namespace pf = platform;

void write_file(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

class ShowWindowsTest : public testing_support::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    pf::InstallBackend(&backend_);
    enable_show_windows();
  }
  void TearDown() override {
    for (pf::WindowHandle w : pf::GetTopWindows()) pf::DestroyWindow(w);
    disable_show_windows();
    pf::InstallBackend(nullptr);
    DatabaseTest::TearDown();
  }
  // A database with a Divirizav/SHOW whose region methods log their arguments in a slot.
  void MakeDivirizav() {
    ASSERT_EQ(quiet("(db init:) (SHOW mkw:) (TAVI/TAVI new: Divirizav/SHOW)"), "(Divirizav/SHOW)");
    quiet("(Divirizav/SHOW as: log : NIL)");
    for (const char* m : {"setRegion", "findRegion", "getRegion", "setCoordinate"})
      quiet(std::string("(Divirizav/SHOW am: ") + m +
            " `?a `?b => `(SELF pv: log (" + m + " ?a ?b)'))");
  }
  std::string Log() { return run("(Divirizav/SHOW gv: log)"); }
  std::string LastBox() {
    return backend_.BoxLog().empty() ? "" : backend_.BoxLog().back().box.text;
  }

  pf::HeadlessBackend backend_;
};

TEST_F(ShowWindowsTest, ABitmapWindowShowsThePictureAndReportsRegionGestures) {
  MakeDivirizav();
  write_file("map.bmp", samples::paletted4_5x3_top_down());
  EXPECT_EQ(quiet("(\"map.bmp\" show:)"), "\"map.bmp\"");
  pf::WindowHandle w = backend_.FindTopWindow("map.bmp File");
  ASSERT_NE(w, pf::kNoHandle);
  EXPECT_EQ(pf::GetClassName(w), kBitmapClass);
  EXPECT_EQ(pf::GetWindowRect(w), (pf::Rect{300, 200, 395, 258})) << "the first bitmap window";
  pf::WindowHandle picture = pf::GetControl(w, kPictureControlId);
  pf::Image shown = backend_.PictureOf(picture);
  BmpResult expected = parse_bmp(samples::paletted4_5x3_top_down());
  EXPECT_EQ(shown.width, 5);
  EXPECT_EQ(shown.height, 3);
  EXPECT_EQ(shown.rgb, expected.picture.rgb) << "the colours come from the colour table";

  // Shift and the left button: the region menu; "setRegion" defines a region.
  backend_.QueuePopupChoice({kCmdSetRegion, {}});
  ASSERT_TRUE(backend_.Click(picture, pf::MouseButton::kLeft, pf::kModShift));
  EXPECT_EQ(Log(), "(setRegion map.bmp map.bmp)");
  EXPECT_EQ(pf::GetText(w), "map.bmp setRegion ");
  // A left click while defining: the point goes to setCoordinate.
  ASSERT_TRUE(backend_.Click(picture));
  EXPECT_EQ(Log(), "(setCoordinate map.bmp \"4 4\")");
  // "closeRegion" without a closeRegion method: the error box, the title changes anyway.
  backend_.QueuePopupChoice({kCmdCloseRegion, {}});
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  ASSERT_TRUE(backend_.Click(picture, pf::MouseButton::kLeft, pf::kModShift));
  EXPECT_EQ(LastBox(), "closeRegion return NIL");
  EXPECT_EQ(pf::GetText(w), "map.bmp File");
  // A double click finds the region under the point.
  ASSERT_TRUE(backend_.DoubleClick(picture));
  EXPECT_EQ(Log(), "(getRegion  \"4 4\")") << "the region name was cleared by closeRegion";
  // The right button evaluates the slot "callback"; there is none.
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  ASSERT_TRUE(backend_.Click(picture, pf::MouseButton::kRight));
  EXPECT_EQ(LastBox(), "No callback in Divirizav or NIL!");
  EXPECT_TRUE(backend_.TakeFaults().empty());

  pf::DestroyWindow(w);
  EXPECT_EQ(find_bitmap_slot(bitmap_table()), 0) << "destroying the window frees its slot";
}

pf::Event MouseAt(pf::EventKind kind, pf::WindowHandle picture, pf::MouseButton button, int x,
                  int y, unsigned modifiers = 0) {
  pf::Event e;
  e.kind = kind;
  e.window = picture;
  e.top = pf::GetTopWindow(picture);
  e.control_id = kPictureControlId;
  e.button = button;
  e.modifiers = modifiers;
  e.pos = {x, y};
  return e;
}

// The Divirizav/SHOW of the bundled demo database: a region drawn on a picture with the region
// menu and left clicks is found again by a double click inside it, and the right button prints it.
TEST_F(ShowWindowsTest, TheDemoDivirizavFindsTheRegionUnderAClick) {
  std::string script = std::string(QUARN_TEST_SOURCE_DIR) + "/../data/demo.qrs";
  ASSERT_EQ(quiet("(db init: \"" + script + "\")"), "db");
  write_file("lake.bmp", samples::rgb_3x2());
  quiet("(\"lake.bmp\" show:)");
  pf::WindowHandle w = backend_.FindTopWindow("lake.bmp File");
  ASSERT_NE(w, pf::kNoHandle);
  pf::WindowHandle picture = pf::GetControl(w, kPictureControlId);
  using K = pf::EventKind;
  using B = pf::MouseButton;
  backend_.QueuePopupChoice({kCmdSetRegion, {}});
  pf::DispatchEvent(MouseAt(K::kMouseDown, picture, B::kLeft, 0, 0, pf::kModShift));
  for (pf::Point p : {pf::Point{10, 10}, pf::Point{60, 10}, pf::Point{60, 40}, pf::Point{10, 40}})
    pf::DispatchEvent(MouseAt(K::kMouseDown, picture, B::kLeft, p.x, p.y));
  backend_.QueuePopupChoice({kCmdCloseRegion, {}});
  pf::DispatchEvent(MouseAt(K::kMouseDown, picture, B::kLeft, 0, 0, pf::kModShift));
  EXPECT_EQ(run("(Divirizav/SHOW gv: regions)"),
            "((lake.bmp ((10 10) (60 10) (60 40) (10 40) (10 10))))");
  EXPECT_EQ(pf::GetText(w), "lake.bmp File");
  pf::DispatchEvent(MouseAt(K::kDoubleClick, picture, B::kLeft, 30, 20));
  EXPECT_EQ(run("(Divirizav/SHOW gv: hit)"), "lake.bmp");
  std::string out;
  ::testing::internal::CaptureStdout();
  pf::DispatchEvent(MouseAt(K::kMouseDown, picture, B::kRight, 30, 20));
  out = ::testing::internal::GetCapturedStdout();
  // gev: goes through the bridge with the console as its output, which ends the call with a
  // line feed; the result follows on its own line.
  EXPECT_EQ(out, "\nlake.bmp\n");
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  pf::DispatchEvent(MouseAt(K::kDoubleClick, picture, B::kLeft, 90, 90));
  EXPECT_EQ(LastBox(), "getRegion return NIL") << "no region under the click";
  EXPECT_TRUE(backend_.TakeFaults().empty());
}

// The word and coordinate callbacks of a show window, to the demo database's Divirizav/SHOW.
TEST_F(ShowWindowsTest, ShowWindowsCallBackWithTheSelectedWordAndTheClick) {
  std::string script = std::string(QUARN_TEST_SOURCE_DIR) + "/../data/demo.qrs";
  ASSERT_EQ(quiet("(db init: \"" + script + "\")"), "db");
  quiet("(Counter/Demo show: met inc:)");
  pf::WindowHandle w = backend_.FindTopWindow("Counter/Demo met inc:");
  ASSERT_NE(w, pf::kNoHandle);
  pf::WindowHandle control = show_window_control(w);
  std::string text = pf::GetText(control);
  int at = static_cast<int>(text.find("count"));
  // The right button: the title's first word and the selection go to the slots shell and
  // word, then the callback runs.
  pf::EditSetSelection(control, {at, at + 5});
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(backend_.Click(control, pf::MouseButton::kRight));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(run("(Divirizav/SHOW gv: shell) (Divirizav/SHOW gv: word)"), "count");
  EXPECT_EQ(run("(Divirizav/SHOW gv: shell)"), "Counter/Demo");
  // A callback that answers NIL (no region was hit) shows its box.
  EXPECT_EQ(LastBox(), "No callback in Divirizav or NIL!");
  // More than 127 characters selected: refused.
  pf::SetText(control, std::string(200, 'x'));
  pf::EditSetSelection(control, {0, 200});
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  ASSERT_TRUE(backend_.Click(control, pf::MouseButton::kRight));
  EXPECT_EQ(LastBox(), kTooMuchTextSelected);
  // A double click selects the word at the caret and sends the click's point to StrToValue.
  pf::SetText(control, "(go: here) next");
  pf::EditSetSelection(control, {5, 5});
  ASSERT_TRUE(backend_.DoubleClick(control));
  EXPECT_EQ(pf::EditGetSelection(control), (pf::TextRange{5, 9}));
  EXPECT_EQ(run("(Divirizav/SHOW gv: coordinate)"), "\"(4 4)\"");
  EXPECT_TRUE(backend_.TakeFaults().empty());
}

// "&shows" closes every show window of the table; new ones open again afterwards.
TEST_F(ShowWindowsTest, DestroyingAllShowWindowsMakesRoomAgain) {
  quiet("(db init:) (W mkw:) (TAVI/TAVI new: C/W)");
  write_file(kShowFile, "C/W");
  for (int i = 0; i < kShowTableSize; ++i) ASSERT_NE(show_text_or_picture("C/W", "", ""), 0u);
  backend_.QueueBoxAnswer(pf::BoxAnswer::kOk);
  EXPECT_EQ(show_text_or_picture("C/W", "", ""), pf::kNoHandle);
  EXPECT_EQ(LastBox(), kTooManyShowWindows);
  destroy_all_show_windows();
  EXPECT_EQ(backend_.FindTopWindow(kRichEditClass), pf::kNoHandle);
  EXPECT_EQ(show_table().count, 0);
  EXPECT_NE(show_text_or_picture("C/W", "", ""), pf::kNoHandle);
  EXPECT_EQ(show_table().count, 1);
}

TEST_F(ShowWindowsTest, BrokenPicturesAndTextsGiveAMessageAndNoPictureOrAnEmptyWindow) {
  quiet("(db init:) (W mkw:)");
  std::string bmp = samples::rgb_3x2();
  write_file("cut.bmp", bmp.substr(0, 40));
  std::string out;
  run_capturing("(\"cut.bmp\" show:)", &out);
  EXPECT_NE(out.find("cut.bmp"), std::string::npos) << out;
  EXPECT_EQ(backend_.FindTopWindow(kBitmapClass), pf::kNoHandle);
  run_capturing("(\"none.bmp\" show:)", &out);
  EXPECT_NE(out.find(kBitmapMissing), std::string::npos) << out;

  write_file("bad.rtf", "{\\rtf1 unclosed {\\b group");
  run_capturing("(\"bad.rtf\" show:)", &out);
  pf::WindowHandle w = backend_.FindTopWindow("bad.rtf File");
  ASSERT_NE(w, pf::kNoHandle);
  EXPECT_EQ(pf::GetText(show_window_control(w)), "");
  EXPECT_FALSE(out.empty());
}

TEST_F(ShowWindowsTest, RichTextKeepsItsColoursAndRefreshReloadsTheFile) {
  quiet("(db init:) (W mkw:)");
  write_file("help.rtf", samples::rtf_styles());
  quiet("(\"help.rtf\" show:)");
  pf::WindowHandle w = backend_.FindTopWindow("help.rtf File");
  ASSERT_NE(w, pf::kNoHandle);
  pf::WindowHandle control = show_window_control(w);
  std::string text = pf::GetText(control);
  std::size_t red = text.find("red italic");
  ASSERT_NE(red, std::string::npos) << text;
  EXPECT_EQ(pf::EditGetColour(control, static_cast<int>(red)), (pf::Rgb{255, 0, 0}));
  EXPECT_EQ(pf::EditGetColour(control, 0), (pf::Rgb{0, 0, 0}));
  // Bold, italic, underline, sizes and faces reach the control as character formats.
  auto format_at = [&](const char* word) {
    return pf::EditGetFormat(control, static_cast<int>(text.find(word)));
  };
  EXPECT_TRUE(format_at("bold").bold);
  EXPECT_FALSE(format_at("Plain").bold);
  EXPECT_TRUE(format_at("red italic").italic);
  EXPECT_TRUE(format_at("under").underline);
  EXPECT_EQ(format_at("small").points, 10);
  EXPECT_EQ(format_at("small").face, "Courier New");
  EXPECT_EQ(format_at("Plain").face, "Arial");
  // The file changes; a space typed in the window shows it again.
  write_file("help.rtf", "{\\rtf1 new text}");
  ASSERT_TRUE(backend_.PressKey(control, pf::kKeySpace, ' '));
  EXPECT_EQ(pf::GetText(control), "new text");
}

TEST_F(ShowWindowsTest, TheEditorMarksChangesSavesAndAsksBeforeClosing) {
  write_file("note.txt", "old");
  pf::WindowHandle w = open_editor_window("note.txt");
  pf::WindowHandle edit = pf::GetControl(w, kEditorControlId);
  EXPECT_EQ(pf::GetText(edit), "old");
  ASSERT_TRUE(backend_.TypeText(edit, "new words"));
  EXPECT_EQ(pf::GetText(w), "note.txt*");
  ASSERT_TRUE(backend_.TypeText(edit, "new words!"));
  EXPECT_EQ(pf::GetText(w), "note.txt*") << "the mark is added once";
  pf::SendCommand(w, kCmdEditorSave);
  EXPECT_EQ(pf::GetText(w), "note.txt");
  std::ifstream in("note.txt");
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "new words!");
  ASSERT_TRUE(backend_.TypeText(edit, "more"));
  backend_.QueueBoxAnswer(pf::BoxAnswer::kCancel);
  pf::SendCommand(w, kCmdEditorClose);
  EXPECT_TRUE(pf::IsWindow(w)) << "Cancel keeps the window";
  EXPECT_EQ(LastBox(), "Save changes ?");
  backend_.QueueBoxAnswer(pf::BoxAnswer::kNo);
  pf::SendCommand(w, kCmdEditorClose);
  EXPECT_FALSE(pf::IsWindow(w));
}

}  // namespace
}  // namespace quarn::showwin
