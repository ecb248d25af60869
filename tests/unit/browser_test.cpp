// The Browser window and its menus on the headless backend, against the bridge fixture's
// database: the catalogue behind the Load menu and its write-back, the rights commands with the
// password gate open, the closing question honoured both ways, the dynamic menus' limits and
// the boxes the commands show.
#include <gtest/gtest.h>

#include "../fixtures/browser/bridge_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "host/input_box_window.h"
#include "browser/browser_menus.h"
#include "browser/browser_state.h"
#include "core/interp.h"
#include "host/output.h"
#include "odb/db/odb_catalogue.h"
#include "odb/prims/password_gate.h"
#include "platform/headless/headless.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using platform::BoxAnswer;
using platform::MouseButton;
using platform::PopupChoice;

// Reads the whole file as one string through the stream buffer, so newlines are kept and the tests
// can compare exact catalogue contents. A file that cannot be opened gives "", the same as an
// empty one.
std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture that drives the Browser as a user would: clicks, menu commands and keys go in through
// the headless backend, and the results are read back from window texts, list rows, the box log
// and the interpreter. Answers to boxes, popups and file dialogs are queued before the action that
// raises them.
class BrowserTest : public testing_support::BridgeTest {
 protected:
  // The base fixture is set up first, then the backend is installed. The platform gets only a raw
  // pointer; backend_ stays the owner.
  void SetUp() override {
    BridgeTest::SetUp();
    backend_ = std::make_unique<platform::HeadlessBackend>();
    platform::InstallBackend(backend_.get());
  }

  // Resets what outlives one test: the password gate, the output target, the windows and the
  // installed backend. Windows are destroyed while the backend is still installed, since those
  // calls go through the platform layer, and the base fixture comes down last.
  void TearDown() override {
    set_password_gate(false);
    output_to_console();
    // An input box left open would keep the one dialog box's place for the next test.
    for (platform::WindowHandle w : platform::GetTopWindows()) platform::DestroyWindow(w);
    // Uninstalled before the reset, so the platform does not hold a pointer to a freed backend.
    platform::InstallBackend(nullptr);
    backend_.reset();
    BridgeTest::TearDown();
  }

  // The Browser up and shown, with the test's database chosen from the Load menu.
  void open_browser() {
    // Startup output is captured and shown only if the window fails to appear. The capture ends
    // before this helper returns because GoogleTest allows one stdout capture at a time and the
    // tests start their own. A failed ASSERT here leaves only this helper, not the calling test.
    std::string out;
    ::testing::internal::CaptureStdout();
    ASSERT_NE(create_browser(), platform::kNoHandle);
    platform::SetEventRouter(route_event);
    show_welcome_screen();
    backend_->Click(browser_windows().logo);
    out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(platform::IsVisible(browser_windows().window)) << out;
    // The first Load entry is the fixture's zoo directory, the one database its catalogue lists
    // unless a test adds more.
    ASSERT_TRUE(backend_->ChooseMenuCommand(browser_windows().window, kCmdLoadFirst))
        << backend_->LastError();
  }

  // The handles are looked up on each call rather than stored, so they follow whatever windows the
  // Browser has at that moment.
  platform::WindowHandle list(int column) { return browser_windows().lists[column]; }
  platform::WindowHandle header(int column) { return browser_windows().headers[column]; }

  // Gives the first row whose text matches exactly, or -1. Rows must be spelled as the list shows
  // them: "Cow", not "Cow/Farm".
  int row_of(int column, const std::string& text) {
    for (int r = 0; r < platform::ListCount(list(column)); ++r)
      if (platform::ListRow(list(column), r) == text) return r;
    return -1;
  }
  // Returns false without sending an event when the row is missing, so wrapping the call in
  // ASSERT_TRUE also checks that the row exists.
  bool click(int column, const std::string& text, MouseButton b = MouseButton::kLeft) {
    int r = row_of(column, text);
    return r >= 0 && backend_->ClickRow(list(column), r, b);
  }
  // A right click on a row with the popup choice given ahead.
  bool popup(int column, const std::string& row, std::vector<std::string> path) {
    // The choice is queued before the click because the menu is answered while the right click is
    // being handled. The path holds captions from the outer menu inwards, with their & marks, as
    // in {"&permit", "&write"}. If the row is missing, the choice has been queued all the same.
    backend_->QueuePopupChoice(PopupChoice{0, std::move(path)});
    return click(column, row, MouseButton::kRight);
  }
  // Joins caption and text of the latest box, for example "Warning: Set passWord in Settings", and
  // gives "" when no box was shown. Earlier boxes have to be read from BoxLog itself.
  std::string last_box_text() {
    const auto& log = backend_->BoxLog();
    return log.empty() ? "" : log.back().box.caption + ": " + log.back().box.text;
  }

  std::unique_ptr<platform::HeadlessBackend> backend_;
};

TEST_F(BrowserTest, TheWelcomeScreenHidesTheBrowserUntilTheFirstClick) {
  ::testing::internal::CaptureStdout();
  ASSERT_NE(create_browser(), platform::kNoHandle);
  platform::SetEventRouter(route_event);
  show_welcome_screen();
  EXPECT_FALSE(platform::IsVisible(browser_windows().window));
  EXPECT_NE(browser_windows().logo, platform::kNoHandle);
  // The second call is made while the first Browser still exists, and is refused with kNoHandle.
  EXPECT_EQ(create_browser(), platform::kNoHandle) << "one Browser per process";
  backend_->Click(browser_windows().logo);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(platform::IsVisible(browser_windows().window));
  EXPECT_EQ(browser_windows().logo, platform::kNoHandle);
  EXPECT_EQ(platform::GetText(browser_windows().window), kBrowserTitle);
}

TEST_F(BrowserTest, TheLoadMenuSkipsCatalogueLinesWithoutADatabaseFile) {
  fs::path catalogue = fs::path(odb_catalogue_path());
  {
    // Appending keeps the fixture's zoo line. The second newline adds an empty line, which must be
    // passed over silently: the expected output names only the gone directory.
    std::ofstream out(catalogue, std::ios::app);
    out << (dir_ / "gone").string() << "\n\n";
  }
  ::testing::internal::CaptureStdout();
  create_browser();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ODB " + (dir_ / "gone").string() + " is unaccessible!\n");
  EXPECT_EQ(load_menu_paths(), (std::vector<std::string>{(dir_ / "zoo").string()}));
  EXPECT_EQ(backend_->DumpMenu(popup_menu(29)),
            "menu\n  \"" + (dir_ / "zoo").string() + "\" 41000\n  \"OtherODB...\" 41010\n");
}

TEST_F(BrowserTest, TheCatalogueIsWrittenBackWithTheOpenDatabaseFirst) {
  fs::path catalogue = fs::path(odb_catalogue_path());
  fs::create_directories(dir_ / "farm");
  { std::ofstream(dir_ / "farm" / "farm.qrn") << ""; }
  {
    std::ofstream out(catalogue, std::ios::app);
    // The second line differs from the fixture's zoo line only in case and must not come back as a
    // separate entry.
    out << (dir_ / "farm").string() << "\n" << (dir_ / "ZOO").string() << "\n";
  }
  ::testing::internal::CaptureStdout();
  create_browser();
  ::testing::internal::GetCapturedStdout();
  std::string zoo = (dir_ / "zoo").string();
  // Farm stood after zoo in the file; naming it as the open database moves it to the front, and it
  // is listed just once.
  ASSERT_TRUE(write_catalogue_back((dir_ / "farm").string()));
  EXPECT_EQ(read_file(catalogue), (dir_ / "farm").string() + "\n" + zoo + "\n");
  ASSERT_TRUE(write_catalogue_back(kOtherOdb));
  EXPECT_EQ(read_file(catalogue), (dir_ / "farm").string() + "\n" + zoo + "\n")
      << "nothing is written for OtherODB...";
}

TEST_F(BrowserTest, AWrittenBackCatalogueEndsWithOtherOdbAfterFortyNineLines) {
  {
    // Truncating drops the zoo line, so the catalogue holds only db0 to db54, more than the menu
    // and the written file can take.
    std::ofstream out(odb_catalogue_path(), std::ios::trunc);
    for (int i = 0; i < 55; ++i) {
      fs::path d = dir_ / ("db" + std::to_string(i));
      fs::create_directories(d);
      // An empty file named after its directory is enough for the entry to count as a database.
      std::ofstream(d / ("db" + std::to_string(i) + ".qrn")) << "";
      out << d.string() << "\n";
    }
  }
  ::testing::internal::CaptureStdout();
  create_browser();
  ::testing::internal::GetCapturedStdout();
  // The extra item is the OtherODB... entry, which comes on top of the kLoadEntries databases.
  EXPECT_EQ(platform::MenuItemCount(popup_menu(29)), kLoadEntries + 1);
  ASSERT_TRUE(write_catalogue_back((dir_ / "zoo").string()));
  std::vector<std::string> lines;
  std::istringstream in(read_file(odb_catalogue_path()));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Zoo plus db0 to db47 make 49 lines, and the OtherODB... mark is the 50th. The databases after
  // db47 are not written.
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], (dir_ / "zoo").string());
  EXPECT_EQ(lines[1], (dir_ / "db0").string());
  EXPECT_EQ(lines[48], (dir_ / "db47").string());
  EXPECT_EQ(lines[49], kOtherOdb);
  // Read again, the mark is no database.
  ::testing::internal::CaptureStdout();
  // The platform keeps the pointer it was given, so replacing backend_ has to be followed by
  // another InstallBackend before the Browser is created again.
  backend_ = std::make_unique<platform::HeadlessBackend>();
  platform::InstallBackend(backend_.get());
  create_browser();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("OtherODB... is unaccessible"), std::string::npos) << out;
}

TEST_F(BrowserTest, WithoutACatalogueTheLoadMenuOffersOtherOdbAndClosingMakesOne) {
  fs::remove(odb_catalogue_path());
  ::testing::internal::CaptureStdout();
  create_browser();
  std::string out = ::testing::internal::GetCapturedStdout();
  // A missing catalogue is no error: nothing is printed, and the file is first made by the
  // write-back below.
  EXPECT_EQ(out, "");
  EXPECT_EQ(backend_->DumpMenu(popup_menu(29)), "menu\n  \"OtherODB...\" 41010\n");
  ASSERT_TRUE(write_catalogue_back((dir_ / "zoo").string()));
  EXPECT_EQ(read_file(odb_catalogue_path()), (dir_ / "zoo").string() + "\n");
}

TEST_F(BrowserTest, OtherOdbOpensTheDirectoryWhoseNameTheFileCarries) {
  open_browser();
  database_write_back(kSaveModeSave);
  { std::ofstream(dir_ / "zoo" / "other.qrn") << ""; }
  // The file lies in the directory zoo but is called other, so the names disagree and the choice
  // must not change the database path.
  backend_->QueueFileAnswer((dir_ / "zoo" / "other.qrn").string());
  ::testing::internal::CaptureStdout();
  run_command(kCmdOtherOdb);
  EXPECT_EQ(browser_state().database_path, (dir_ / "zoo").string()) << "unchanged";
  backend_->QueueFileAnswer((dir_ / "zoo" / "zoo.qrn").string());
  // Cleared so that the check below proves the second command set the path; otherwise the old
  // value would already match.
  browser_state().database_path.clear();
  run_command(kCmdOtherOdb);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(browser_state().database_path, (dir_ / "zoo").string());
  EXPECT_EQ(backend_->FileDialogLog().back().dialog.title, "Specify your ODB.qrn");
  // The four worlds are Big, Farm, TAVI and Zoo.
  EXPECT_EQ(platform::ListCount(list(kWorldColumn)), 4);
}

TEST_F(BrowserTest, SelectingAnObjectOfAnotherWorldUsesItsOwnWorld) {
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"s&ons", "Cow/Farm"}));
  // The row says only "Cow" while the Browser stands in world Zoo. The full name must still be
  // Cow/Farm, not Cow/Zoo.
  ASSERT_TRUE(click(kObjectColumn, "Cow"));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(browser_state().full_name, "Cow/Farm");
  EXPECT_EQ(platform::GetText(header(kObjectColumn)), "Cow/Farm -rwx");
  EXPECT_EQ(platform::ListRow(list(kSlotColumn), 0), "legs");
}

TEST_F(BrowserTest, TheSonsMenuShowsEightSonsAndAMark) {
  // Nine new sons join Bird, Cat and Cow/Farm, making twelve. The menu names the first eight, up
  // to s5, and the dotted mark stands for the other four.
  ASSERT_EQ(quiet("(Animal/Zoo new: `(s1 s2 s3 s4 s5 s6 s7 s8 s9))"), "(s1/Zoo s2/Zoo s3/Zoo s4/Zoo s5/Zoo s6/Zoo s7/Zoo s8/Zoo s9/Zoo)");
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"s&ons", "Bird"}));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(backend_->DumpMenu(popup_menu(7)),
            "menu\n  \"-- FIND --\" >\n    \"one met\" 2301\n    \"one slt\" 2302\n"
            "    \"all met\" 2303\n    \"all slt\" 2304\n  ---\n  \"Bird\" 600\n  \"Cat\" 600\n"
            "  \"Cow/Farm\" 600\n  \"s1\" 600\n  \"s2\" 600\n  \"s3\" 600\n  \"s4\" 600\n"
            "  \"s5\" 600\n  \". . . . . . . .\" 600\n");
  EXPECT_EQ(platform::ListCount(list(kObjectColumn)), 12) << "600 lists all the sons";
}

TEST_F(BrowserTest, RightsChangeWithThePasswordGivenAndAreRefusedWithout) {
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  // With the gate still closed the command is refused by a warning box, which needs its answer in
  // advance.
  backend_->QueueBoxAnswer(BoxAnswer::kOk);
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"&permit", "&write"}));
  EXPECT_EQ(last_box_text(), "Warning: Set passWord in Settings");
  set_password_gate(true);
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"&permit", "&exec"}));
  // Each rights command toggles one right: exec turns rwx into rw-.
  EXPECT_EQ(platform::GetText(header(kObjectColumn)), "Animal -rw-");
  ASSERT_TRUE(click(kSlotColumn, "legs"));
  ASSERT_TRUE(popup(kSlotColumn, "legs", {"&permit", "&priv"}));
  // For a slot, the character before the three rights shows P when private and a blank when
  // public, hence the two spaces in "legs  rwx".
  EXPECT_EQ(platform::GetText(header(kSlotColumn)), "legs Prwx");
  ASSERT_TRUE(popup(kSlotColumn, "legs", {"&permit", "&publ"}));
  EXPECT_EQ(platform::GetText(header(kSlotColumn)), "legs  rwx");
  ASSERT_TRUE(popup(kSlotColumn, "legs", {"&permit", "&read"}));
  EXPECT_EQ(platform::GetText(header(kSlotColumn)), "legs  -wx");
  // Toggling write on a world whose rights are r, w and x sends r-x.
  ASSERT_TRUE(popup(kWorldColumn, "Zoo", {"&permit", "&write"}));
  EXPECT_EQ(platform::GetText(header(kWorldColumn)), "Zoo -r-x");
  ::testing::internal::GetCapturedStdout();
  // Only the refusal before the gate was opened showed a box; the later changes went through
  // without one.
  EXPECT_EQ(backend_->BoxLog().size(), 1u) << last_box_text();
  // The rights are asked of the interpreter as well, so that a header showing a change that was
  // never made would not pass.
  EXPECT_EQ(run("(Animal/Zoo permit: sta)"), "rw-");
  EXPECT_EQ(run("(Animal/Zoo permit: sta slt legs)"), " -wx");
  EXPECT_EQ(run("(Zoo permit: sta)"), "r-x");
}

TEST_F(BrowserTest, ClosingWithNoLeavesTheDiskAsTheLastSaveLeftIt) {
  open_browser();
  ::testing::internal::CaptureStdout();
  // The save stands between the two creations: Saved reaches the disk, Dropped exists only in
  // memory when the Browser closes.
  ASSERT_EQ(run("(TAVI/TAVI new: Saved/Zoo) (- save:) (TAVI/TAVI new: Dropped/Zoo)"), "(Dropped/Zoo)");
  backend_->QueueBoxAnswer(BoxAnswer::kNo);
  ASSERT_TRUE(backend_->RequestClose(browser_windows().window));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(last_box_text(), "Bye QUARN: Update ODB [" + (dir_ / "zoo").string() + "]?");
  EXPECT_EQ(out.find("Object DataBase is updated!"), std::string::npos) << out;
  EXPECT_NE(out.find(kBridgeFarewell), std::string::npos) << out;
  EXPECT_FALSE(g.odb_open);
  // Closing left no database open, so loading it again makes the checks below see what is on disk.
  ASSERT_EQ(quiet("(\"zoo\" load: Zoo)"), "\"zoo\"");
  // The result is that of the last expression, so NIL speaks for Dropped alone; Saved is checked
  // separately on the next line.
  EXPECT_EQ(run("(Saved in: Zoo) (Dropped in: Zoo)"), "NIL");
  EXPECT_EQ(run("(Saved in: Zoo)"), "Saved/Zoo");
}

TEST_F(BrowserTest, CloseQuarnWithYesWritesTheDatabaseAndTheCatalogue) {
  open_browser();
  ::testing::internal::CaptureStdout();
  // Nothing is saved by hand here, so finding Kept after the reload proves that the Yes answer
  // wrote it.
  ASSERT_EQ(run("(TAVI/TAVI new: Kept/Zoo)"), "(Kept/Zoo)");
  backend_->QueueBoxAnswer(BoxAnswer::kYes);
  ASSERT_TRUE(backend_->ChooseMenuCommand(browser_windows().window, kCmdCloseQuarn));
  std::string out = ::testing::internal::GetCapturedStdout();
  // The menu command pads its caption with blanks, unlike the box shown when the window itself is
  // closed.
  EXPECT_EQ(last_box_text(), "    Bye QUARN    : Update ODB [" + (dir_ / "zoo").string() + "]?");
  EXPECT_NE(out.find("Object DataBase is updated!"), std::string::npos) << out;
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(read_file(odb_catalogue_path()), (dir_ / "zoo").string() + "\n");
  ASSERT_EQ(quiet("(\"zoo\" load: Zoo)"), "\"zoo\"");
  EXPECT_EQ(run("(Kept in: Zoo)"), "Kept/Zoo");
}

TEST_F(BrowserTest, PropertyMenusNeedAnObject) {
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  // The message is sent directly because ClickRow needs a row, and the menu must be tried here
  // with no object selected.
  browser_message(kMsgRightUp, list(kSlotColumn), platform::Event{});
  EXPECT_EQ(last_box_text(), "Error in creating a slot: Create or select an Object\n in the current world Zoo");
  browser_message(kMsgRightUp, list(kMethodColumn), platform::Event{});
  EXPECT_EQ(last_box_text(), "Error in creating a method: Create or select an Object\n in the current world Zoo");
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  backend_->QueuePopupChoice(PopupChoice{0, {"new &slt"}});
  browser_message(kMsgRightUp, list(kSlotColumn), platform::Event{});
  ::testing::internal::GetCapturedStdout();
  // The same message now opens the menu, and its choice opens a dialog titled with the object's
  // full name. It is left open for TearDown to destroy.
  EXPECT_EQ(platform::GetText(open_dialog_box()), "Animal/Zoo Add Slot");
}

TEST_F(BrowserTest, UserMenusHandOutTwentyCommandsEach) {
  std::string names;
  // Builds " e0 e1 ... e21", two names over the limit of twenty. The leading blank is cut off by
  // substr(1) in the expected echo.
  for (int i = 0; i < 22; ++i) names += " e" + std::to_string(i);
  ASSERT_EQ(quiet("(ObjMenu/TAVI pv: Entries `(" + names + "))"), "(" + names.substr(1) + ")");
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  backend_->QueueBoxAnswer(BoxAnswer::kYes);
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"&objMenu", "e19"}));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(last_box_text(), "QUARN Error: SORRY! There is no more place for callbacks in MakeMenuEntries");
  EXPECT_EQ(platform::MenuItemCount(popup_menu(13)), kUserEntryMax);
  // Entries count from 0, so e19 is the twentieth and last to get a command; e20 and e21 cause the
  // box.
  EXPECT_EQ(platform::MenuItemAt(popup_menu(13), 19)->command, kCmdObjMenuBase + 19);
}

TEST_F(BrowserTest, AUserEntryIsEvaluatedForTheCurrentObject) {
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  ASSERT_TRUE(popup(kObjectColumn, "Animal", {"&objMenu", "sons"}));
  ASSERT_TRUE(click(kSlotColumn, "legs"));
  ASSERT_TRUE(popup(kSlotColumn, "legs", {"&SltMenu", "value"}));
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("(Bird/Zoo Cat/Zoo Cow/Farm)\n"), std::string::npos) << out;
  // The newlines on both sides make sure the slot's value stands on a line of its own, not as a 4
  // inside other output.
  EXPECT_NE(out.find("\n4\n"), std::string::npos) << out;
}

TEST_F(BrowserTest, MyEdiSendsTheEditingMethodsOfTheLanguage) {
  // Only edit-tmp is defined by the test. It stores the method name it is given on the receiving
  // object, so the later gv: shows both that it was sent and to whom.
  ASSERT_EQ(quiet("(TAVI/TAVI am: edit-tmp `?k `?n => `(SELF pv: edited ?n))"), "edit-tmp");
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(click(kWorldColumn, "Zoo"));
  ASSERT_TRUE(click(kObjectColumn, "Animal"));
  ASSERT_TRUE(click(kMethodColumn, "steps:"));
  ASSERT_TRUE(popup(kMethodColumn, "steps:", {"&edit", "&My Edi =>"}));
  ASSERT_TRUE(popup(kMethodColumn, "steps:", {"&edit", "&My Edi <="}));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(run("(Animal/Zoo gv: edited)"), "steps:");
  // The second choice sends eval-tmp, whose NIL result is reported in a box.
  EXPECT_EQ(last_box_text(), "QUARN Error: met: eval-tmp returned NIL");
}

TEST_F(BrowserTest, WorldMenuListsAllOrTracedObjectsAndUpdateFollowsTheDefaultWorld) {
  open_browser();
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(popup(kWorldColumn, "Zoo", {"&all Objects"}));
  EXPECT_EQ(platform::ListCount(list(kObjectColumn)), 5);
  EXPECT_EQ(browser_state().mode, ObjectListMode::kAll);
  // Tracing is switched on through the interpreter, so the traced list must come from the object's
  // real state; only Cat qualifies.
  ASSERT_EQ(run("(Cat/Zoo trace_on:)"), "T");
  ASSERT_TRUE(popup(kWorldColumn, "Zoo", {"&traced Objs"}));
  EXPECT_EQ(platform::ListCount(list(kObjectColumn)), 1);
  EXPECT_EQ(platform::ListRow(list(kObjectColumn), 0), "Cat");
  // "filt next": a filter confirmed in the object header changes only the header.
  backend_->QueuePopupChoice(PopupChoice{0, {"filt next"}});
  backend_->Click(header(kObjectColumn), MouseButton::kRight);
  backend_->TypeText(header(kObjectColumn), "b*");
  backend_->PressKey(header(kObjectColumn), platform::kKeyReturn, '\r');
  EXPECT_EQ(platform::GetText(header(kObjectColumn)), "b*");
  // The list still shows the traced object, although Cat does not fit the filter b*.
  EXPECT_EQ(platform::ListRow(list(kObjectColumn), 0), "Cat");
  // The default world changed behind the Browser's back: Update follows it.
  ASSERT_EQ(run("(Farm chw:)"), "Farm");
  ASSERT_TRUE(backend_->ChooseMenuCommand(browser_windows().window, kCmdUpdate));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(browser_state().world, "Farm");
  EXPECT_EQ(platform::GetText(header(kWorldColumn)), "Farm -rwx");
  // Cow lives in Farm but is a son of Animal/Zoo, so it is not a top object and the list stays
  // empty.
  EXPECT_EQ(platform::ListCount(list(kObjectColumn)), 0) << "Farm has no top objects";
  EXPECT_EQ(platform::ListCount(list(kWorldColumn)), 4);
}

TEST_F(BrowserTest, DeletingAWorldAsksFirstAndReportsAWorldThatIsNotEmpty) {
  open_browser();
  ::testing::internal::CaptureStdout();
  // Answers are used in order: Yes for the question, then Ok for the report that follows.
  backend_->QueueBoxAnswer(BoxAnswer::kYes);
  backend_->QueueBoxAnswer(BoxAnswer::kOk);
  ASSERT_TRUE(popup(kWorldColumn, "Farm", {"&delete World"}));
  ::testing::internal::GetCapturedStdout();
  const auto& log = backend_->BoxLog();
  // A fatal check, because the next lines index the last two boxes and would run out of range with
  // fewer.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].box.text, "Do you really want to delete World Farm?");
  EXPECT_EQ(log.back().box.text, "The world may still contain objects");
  EXPECT_EQ(browser_state().world, "TAVI");
  // Farm still holds Cow, so the deletion fails and the world remains in the list.
  EXPECT_EQ(run("(- gw:)"), "(Big Farm TAVI Zoo)");
}

}  // namespace
}  // namespace quarn
