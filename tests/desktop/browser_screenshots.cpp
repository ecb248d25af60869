// quarn_browser_screenshots: the Browser itself on the desktop backend and a real display
// (Xvfb in the tests), with a database made for the run: a real click removes the welcome
// screen, the database is opened from the Load menu, a real click selects an object, a popup
// menu opens, the object-input dialog takes typed text. Screenshots at those points (the same
// four names as quarn_screenshots; browser_screenshots.sh checks them).
//
//   quarn_browser_screenshots <folder>
//
// Exit status 0 when every step worked, 1 otherwise (each failure printed), 77 when no display
// answers.
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browser/bridge.h"
#include "browser/browser.h"
#include "browser/browser_menus.h"
#include "browser/browser_state.h"
#include "core/driver.h"
#include "core/interp.h"
#include "core/prims.h"
#include "core/varnames.h"
#include "host/notice_dialogs.h"
#include "odb/db/database.h"
#include "platform/frontend.h"

namespace {

using namespace quarn::platform;

constexpr int kTick = 1;
constexpr int kTickMs = 400;
constexpr int kMaxTicks = 80;

std::string folder;
int failures = 0;
int step = 0;
int ticks = 0;

void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

void Shot(const char* name) {
  std::fflush(stdout);
  std::string cmd = "import -window root '" + folder + "/" + name + "'";
  if (std::system(cmd.c_str()) != 0) Fail(std::string("screenshot ") + name);
  else std::printf("screenshot %s\n", name);
}

void ClickAt(WindowHandle w, Point client) {
  wxUIActionSimulator sim;
  Point p = ClientToScreen(w, client);
  sim.MouseMove(p.x, p.y);
  wxYield();
  sim.MouseClick();
}

WindowHandle List(int column) { return quarn::browser_windows().lists[column]; }

void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

void OnTick(const Event& e) {
  if (e.kind != EventKind::kTimer) return;
  if (++ticks > kMaxTicks) {
    std::printf("FAIL: timed out at step %d\n", step);
    std::fflush(stdout);
    std::_Exit(1);
  }
  const quarn::BrowserWindows& w = quarn::browser_windows();
  switch (step++) {
    case 0: break;  // the welcome screen paints
    case 1:
      Shot("welcome.png");
      ClickAt(w.logo, {40, 40});
      break;
    case 2:
      Expect(w.logo == kNoHandle, "the first click did not remove the welcome screen");
      Expect(IsVisible(w.window), "the Browser is not shown after the first click");
      SendCommand(w.window, quarn::kCmdLoadFirst);
      break;
    case 3:
      Expect(ListCount(List(0)) == 2 && ListRow(List(0), 1) == "Zoo",
             "the world list does not show TAVI and Zoo");
      quarn::navigate(quarn::kWorldColumn, 1);
      break;
    case 4:
      ClickAt(List(1), {20, 8});  // the first object row: Animal
      break;
    case 5:
      Expect(quarn::browser_state().full_name == "Animal/Zoo",
             "a click on the first object row did not select Animal/Zoo");
      Expect(ListCount(List(2)) == 1 && ListCount(List(3)) == 2,
             "the slot and method lists of Animal/Zoo are not filled");
      Shot("browser.png");
      quarn::open_context_menu(quarn::kObjectColumn, ClientToScreen(List(1), {60, 30}));
      break;  // returns after step 7 dismissed the menu
    case 6:
      Shot("popup.png");  // while the popup menu is up
      break;
    case 7: {
      wxUIActionSimulator sim;
      sim.Char(WXK_ESCAPE);
      break;
    }
    case 8:
      quarn::run_command(2402);  // "&input:" for Animal/Zoo; returns after step 11
      break;
    case 9: Shot("objinput.png"); break;
    case 10: {
      WindowHandle dialog = GetModalWindow();
      SetFocus(GetControl(dialog, quarn::kObjInputEdit));
      wxUIActionSimulator sim;
      sim.Text("12");
      break;
    }
    case 11: {
      WindowHandle dialog = GetModalWindow();
      WindowHandle ok = GetControl(dialog, quarn::kObjInputOk);
      Rect r = GetWindowRect(ok);
      ClickAt(dialog, {r.x + r.width / 2, r.y + r.height / 2});
      break;
    }
    case 12: {
      char slot[] = "input";
      bool got = quarn::sy_funcall(nullptr, 1, 1, 11, "Animal/Zoo", "gv:", slot, nullptr) == 0 &&
                 quarn::sy_status == quarn::kStatusValue;
      Expect(got, "the typed input did not reach Animal/Zoo");
      break;
    }
    default:
      QuitEventLoop(failures == 0 ? 0 : 1);
      break;
  }
}

// A database "zoo" in a fresh directory, listed in a catalogue of its own.
bool MakeDatabase() {
  char templ[] = "/tmp/quarn-browser-shots-XXXXXX";
  if (::mkdtemp(templ) == nullptr) return false;
  std::filesystem::current_path(templ);
  ::setenv("QUARNODB", (std::string(templ) + "/catalogue").c_str(), 1);
  quarn::init_var_table();
  quarn::build_prim_index();
  quarn::install_database_hooks();
  const char* lines[] = {
      "(zoo init:)", "(Zoo mkw:)", "(TAVI/TAVI new: `(Animal/Zoo Counter/Zoo))",
      "(Animal/Zoo as: legs : 4)", "(Animal/Zoo am: run: => fast)",
      "(Animal/Zoo am: StrToValue input: `?t => `(SELF pv: input ?t))",
      "(Animal/Zoo new: `(Cat/Zoo Bird/Zoo))", "(- save:)"};
  for (const char* line : lines) quarn::eval_one_shot(line);
  std::printf("\n");
  return quarn::g.odb_open;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quarn_browser_screenshots <folder>\n");
    return 2;
  }
  folder = std::filesystem::absolute(argv[1]).string();
  std::string why;
  std::unique_ptr<Backend> backend = MakeDesktopBackend(why);
  if (backend == nullptr) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  InstallBackend(backend.get());
  if (!MakeDatabase()) {
    std::printf("FAIL: the database could not be made\n");
    return 1;
  }
  quarn::set_bridge_exit([](int) {});
  if (quarn::create_browser() == kNoHandle) {
    std::printf("FAIL: no Browser\n");
    return 1;
  }
  SetEventRouter(quarn::route_event);
  quarn::show_welcome_screen();
  WindowSpec clock;
  clock.class_name = "Clock";
  clock.handler = OnTick;
  WindowHandle ticker = CreateWindow(clock);
  SetTimer(ticker, kTick, kTickMs);
  int rc = RunEventLoop();
  quarn::set_browser_link({});
  quarn::database_discard();
  InstallBackend(nullptr);
  backend.reset();
  std::printf("%d failure(s)\n", failures);
  return rc != 0 || failures != 0 ? 1 : 0;
}
