// quarn_screenshots: drives the desktop backend on a real display (Xvfb in the tests) through
// the platform interface as the Browser does, takes screenshots at named points, and checks
// that real clicks and keys come back as the documented events.
//
//   quarn_screenshots <folder>
//
// The Browser-like window is built twice by the same code: on the headless backend first, whose
// dump is what the logic meant, then on the desktop, whose real widgets must dump the same.
// Screenshots (the whole screen, with ImageMagick's `import`): welcome.png (a picture window),
// browser.png (four columns of headers and filled lists with a menu bar), popup.png (a popup
// menu open over the lists), objinput.png (the object-input dialog of query:), msginput.png
// (the message input box with a pretty-printed, coloured expression), settings.png (the
// Settings dialog with the tracer controls enabled by a real click). Then one event
// script runs on both backends and must give the same transcript; it takes
// session-popup.png while its popup menu is up. Exit status 0
// when every step worked, 1 otherwise (each failure is printed), 77 when no display answers.
#include <wx/uiaction.h>
#include <wx/wx.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/input_box_window.h"
#include "host/notice_dialogs.h"
#include "host/settings_dialog.h"
#include "host/settings_form.h"
#include "host/window_requests.h"
#include "platform/desktop/desktop_driver.h"
#include "platform/frontend.h"
#include "platform/headless/ui_script.h"
#include "platform/headless/headless.h"
#include "platform/window_dump.h"

namespace {

using namespace quarn::platform;

constexpr int kTick = 1;
constexpr int kTickMs = 400;
constexpr int kMaxTicks = 80;

std::string folder;
int failures = 0;
int step = 0;
int ticks = 0;
WindowHandle welcome = 0;
WindowHandle browser = 0;
WindowHandle msg_box = 0;
WindowHandle lists[4] = {};
MenuHandle popup = 0;
std::vector<std::string> list_events;
std::vector<std::string> sent;
std::string expected_browser;  // the dump of the same Browser built on the headless backend
Backend* desktop = nullptr;

std::string WithoutFocus(std::string dump) {
  for (std::size_t at; (at = dump.find(" focused")) != std::string::npos;) dump.erase(at, 8);
  return dump;
}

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

Image WelcomePicture() {
  Image img;
  img.width = 320;
  img.height = 200;
  img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 3;
      bool letter = (y > 70 && y < 130) && ((x / 20) % 2 == 0) && x > 40 && x < 280;
      img.rgb[i] = letter ? 250 : static_cast<std::uint8_t>(x * 255 / img.width);
      img.rgb[i + 1] = letter ? 220 : static_cast<std::uint8_t>(80 + y / 4);
      img.rgb[i + 2] = letter ? 40 : static_cast<std::uint8_t>(200 - y / 2);
    }
  return img;
}

WindowHandle Control(ControlKind kind, WindowHandle parent, int id, const std::string& text, Rect r,
                     unsigned style = 0) {
  WindowSpec s;
  s.kind = kind;
  s.parent = parent;
  s.control_id = id;
  s.text = text;
  s.rect = r;
  s.style = style;
  return CreateWindow(s);
}

void MakeWelcome() {
  WindowSpec s;
  s.class_name = "BildWindow";
  s.text = "Welcome to";
  s.rect = {100, 100, 328, 226};
  s.style = kStyleCaption | kStyleVisible;
  welcome = CreateWindow(s);
  WindowHandle pic = Control(ControlKind::kPicture, welcome, 1, "", {0, 0, 320, 200});
  SetPicture(pic, WelcomePicture());
}

void MakeBrowser() {
  WindowSpec s;
  s.class_name = "TaviWClass";
  s.text = "QUARN Browser -- ODB: [ demo ]";
  s.rect = {40, 40, 720, 420};
  s.style = kStyleTopWindow;
  browser = CreateWindow(s);
  MenuHandle bar = CreateMenuBar();
  MenuHandle file = CreatePopupMenu();
  MenuAppend(file, "&Update", 40010);
  MenuAppend(file, "&Save", 40011);
  MenuAppendSubmenu(bar, "&File", file);
  MenuHandle help = CreatePopupMenu();
  MenuAppend(help, "&About...", 10000);
  MenuAppendSubmenu(bar, "&Help", help);
  SetWindowMenu(browser, bar);
  const char* titles[4] = {"WORLD", "OBJECT", "SLOT", "METHOD"};
  const std::vector<std::vector<std::string>> rows = {
      {"TAVI", "Demo", "zoo", "SHOW", "MANUAL"},
      {"Counter", "cat", "dog", "   kitten", "   puppy", "bird"},
      {"count", "color", "legs", "name"},
      {"inc:", "dec:", "show_objtree", "makeObjMnEntry"}};
  Size client = GetClientSize(browser);
  for (int i = 0; i < 4; ++i) {
    int x = i * client.width / 4 + 1;
    int w = client.width / 4 - 1;
    WindowHandle header = Control(ControlKind::kEdit, browser, 10202 + i, titles[i], {x, 1, w, 26},
                                  kStyleBorder);
    SetFont(header, {"Arial Fett", -12, 6});
    lists[i] = Control(ControlKind::kListBox, browser, 9002 + i, "", {x, 30, w, client.height - 32},
                       kStyleBorder | kStyleVScroll);
    SetFont(lists[i], {"Arial", -11, 7});
    for (const std::string& r : rows[i]) ListAppend(lists[i], r);
  }
  ListSelect(lists[0], 1);
  popup = CreatePopupMenu();
  MenuAppend(popup, "&top Objects", 300);
  MenuAppend(popup, "&all Objects", 301);
  MenuAppend(popup, "&make World", 302);
  MenuAppendSeparator(popup);
  MenuHandle permit = CreatePopupMenu();
  MenuAppend(permit, "&read", 200);
  MenuAppendSubmenu(popup, "&permit", permit);
}

void ClickAt(WindowHandle w, Point client) {
  wxUIActionSimulator sim;
  Point p = ClientToScreen(w, client);
  sim.MouseMove(p.x, p.y);
  wxYield();
  sim.MouseClick();
}

void OnTick(const Event& e) {
  if (e.kind != EventKind::kTimer) return;
  if (++ticks > kMaxTicks) {
    std::printf("FAIL: timed out at step %d\n", step);
    std::fflush(stdout);
    std::_Exit(1);
  }
  switch (step++) {
    case 0: break;  // the welcome window paints
    case 1:
      Shot("welcome.png");
      DestroyWindow(welcome);
      ShowWindow(browser, true);
      break;
    case 2: break;
    case 3:
      Shot("browser.png");
      if (std::string seen = WithoutFocus(DumpWindowState(*desktop, browser)); seen != expected_browser)
        Fail("the desktop widgets differ from the headless state:\n" + seen + "expected:\n" +
             expected_browser);
      ClickAt(lists[1], {20, 8});  // the first row of the object list
      break;
    case 4: break;
    case 5:
      if (ListSelection(lists[1]) != 0) Fail("a click on the first object row did not select it");
      if (list_events.size() < 2 || list_events[0] != "select 0" || list_events[1] != "down 0")
        Fail("list click events: " + (list_events.empty() ? std::string("none") : list_events[0]));
      {
        list_events.clear();
        wxUIActionSimulator sim;
        Point p = ClientToScreen(lists[1], {20, 8});
        sim.MouseMove(p.x, p.y);
        sim.MouseDblClick();
        wxYield();
        wxMilliSleep(100);
        wxYield();
        std::string seen;
        for (const std::string& ev : list_events) seen += ev + "; ";
        std::printf("double click: %s\n", seen.c_str());
        if (seen != "down 0; up 0; double 0; up 0; ")
          Fail("a double click on the first object row gave: " + seen);
      }
      {
        int chosen = TrackPopupMenu(popup, browser, ClientToScreen(lists[0], {30, 40}));
        if (chosen != 0) Fail("the dismissed popup menu returned a command");
      }
      break;
    case 6:
      Shot("popup.png");  // while the popup menu is up
      break;
    case 7: {
      wxUIActionSimulator sim;
      sim.Char(WXK_ESCAPE);
      break;
    }
    case 8: {
      bool ok = quarn::run_object_input_dialog(browser, "Counter/Demo", "Start value?");
      if (!ok) Fail("the object-input dialog did not accept the input");
      if (sent.size() != 1 || sent[0] != "Counter/Demo \"12\"")
        Fail("the object-input dialog sent " + (sent.empty() ? std::string("nothing") : sent[0]));
      break;
    }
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
    case 12: break;  // the dialog returns into step 8
    case 13: {
      msg_box = quarn::open_message_input_box(browser);
      WindowHandle field = GetControl(msg_box, quarn::kEditControlBase);
      quarn::set_message_input_text("(Counter/Demo inc: 1) (cat/zoo legs: 4)");
      quarn::set_last_clicked_edit(field);
      SendCommand(msg_box, quarn::kInputPretty);  // re-indents, the first bracket pair red
      break;
    }
    case 14: {
      Shot("msginput.png");
      WindowHandle field = GetControl(msg_box, quarn::kEditControlBase);
      std::string text = GetText(field);
      std::size_t selector = text.find("inc:");
      if (selector == std::string::npos || EditGetColour(field, static_cast<int>(selector)) != Rgb{0, 128, 0})
        Fail("the selector inc: is not green in the message input box: " + text);
      if (EditGetColour(field, 0) != Rgb{255, 0, 0})
        Fail("the bracket at the caret is not red in the message input box");
      DestroyWindow(msg_box);
      break;
    }
    case 15:
      if (quarn::run_settings_dialog(browser)) Fail("the Settings dialog was not cancelled");
      if (quarn::own_settings_switches().world_prefix) Fail("Cancel changed the Settings");
      break;
    case 16: {
      WindowHandle dialog = GetModalWindow();
      WindowHandle tracer = GetControl(dialog, quarn::kSettingsTracer);
      Rect r = GetWindowRect(tracer);
      SetChecked(GetControl(dialog, quarn::kSettingsWorld), true);  // undone by Cancel below
      ClickAt(dialog, {r.x + 8, r.y + r.height / 2});
      break;
    }
    case 17: {
      WindowHandle dialog = GetModalWindow();
      if (!IsEnabled(GetControl(dialog, quarn::kSettingsDepth)))
        Fail("clicking &Tracer did not enable the depth field");
      Shot("settings.png");
      break;
    }
    case 18: {
      WindowHandle dialog = GetModalWindow();
      Rect r = GetWindowRect(GetControl(dialog, quarn::kSettingsCancel));
      ClickAt(dialog, {r.x + r.width / 2, r.y + r.height / 2});
      break;
    }
    case 19: break;  // the dialog returns into step 15
    default:
      QuitEventLoop(failures == 0 ? 0 : 1);
      break;
  }
}

// --- the same event script on both backends ----------------------------------------------------

// What the session's Browser does: a popup menu on a right click in the world list, a question
// on "&Save", a filter on Return in the object header; each shows its outcome in a header.
void SessionHandler(const Event& e) {
  WindowHandle world_header = GetControl(browser, 10202);
  if (e.kind == EventKind::kMouseUp && e.button == MouseButton::kRight && e.window == lists[0]) {
    int chosen = TrackPopupMenu(popup, browser, e.screen);
    SetText(world_header, "chose " + std::to_string(chosen));
  } else if (e.kind == EventKind::kCommand && e.command == 40011) {
    BoxAnswer a = ShowMessageBox({browser, "Save the database?", "QUARN", BoxButtons::kYesNo,
                                  BoxIcon::kQuestion});
    SetText(world_header, a == BoxAnswer::kYes ? "saved" : "not saved");
  } else if (e.kind == EventKind::kKeyDown && e.key == kKeyReturn && e.control_id == 10203) {
    SetText(e.window, "filter " + GetText(e.window));
  }
}

const std::vector<std::string> kSession = {
    "window TaviWClass",
    "click 9003 row cat",
    "right-click 9002 row 2",
    "show up",
    "shot session-popup",
    "pick \"&permit\" \"&read\"",
    "choose \"&File\" \"&Save\"",
    "answer no",
    "type 10203 \"a*\"",
    "key 10203 return",
    "show",
};

// Runs kSession on the installed backend through `driver`; its transcript.
std::string RunSession(UiDriver& driver) {
  MakeBrowser();
  ShowWindow(browser, true);
  SetHandler(browser, SessionHandler);
  std::FILE* out = std::tmpfile();
  UiScript script(driver, "session.ui", kSession);
  script.SetOutput(out);
  script.SetFaultHandler([](const std::string& m) { Fail("session: " + m); });
  bool on_desktop = desktop != nullptr;
  script.AddVerb("shot", [on_desktop, &driver](const std::vector<std::string>& words, std::string&) {
    if (on_desktop) {
      driver.AdvanceTime(500);
      Shot((words.at(0) + ".png").c_str());
    }
    return true;
  });
  script.Attach();
  RunEventLoop();
  script.Finish();
  DestroyWindow(browser);
  std::rewind(out);
  std::string text;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) text.append(buf, n);
  std::fclose(out);
  return WithoutFocus(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quarn_screenshots <folder>\n");
    return 2;
  }
  folder = argv[1];
  // The message input box keeps its record "QUARNProto" in the working directory.
  if (::chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "quarn_screenshots: cannot enter %s\n", folder.c_str());
    return 2;
  }
  std::string expected_session;
  {
    HeadlessBackend headless;
    InstallBackend(&headless);
    MakeBrowser();
    ShowWindow(browser, true);  // as step 1 shows it on the desktop
    expected_browser = WithoutFocus(headless.DumpWindow(browser));
    DestroyWindow(browser);
    expected_session = RunSession(headless);
    InstallBackend(nullptr);
  }
  std::string why;
  std::unique_ptr<Backend> backend = MakeDesktopBackend(why);
  if (backend == nullptr) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  InstallBackend(backend.get());
  desktop = backend.get();
  quarn::BrowserLink link;
  link.is_up = [] { return true; };
  link.window = [] { return browser; };
  link.str_to_value = [](const std::string& object, const std::string& quoted) {
    sent.push_back(object + " " + quoted);
    return true;
  };
  quarn::set_browser_link(link);
  // The windows' requests get a stand-in answer: the interpreter does not run here.
  quarn::set_window_request_sender([](const quarn::WindowRequest&) {
    return quarn::WindowReply{true, true, "0"};
  });
  MakeWelcome();
  MakeBrowser();
  SetHandler(browser, [](const Event& e) {
    if (e.window == lists[1] && e.kind == EventKind::kSelectionChanged)
      list_events.push_back("select " + std::to_string(e.row));
    if (e.window == lists[1] && e.kind == EventKind::kMouseDown)
      list_events.push_back("down " + std::to_string(e.row));
    if (e.window == lists[1] && e.kind == EventKind::kMouseUp)
      list_events.push_back("up " + std::to_string(e.row));
    if (e.window == lists[1] && e.kind == EventKind::kDoubleClick)
      list_events.push_back("double " + std::to_string(e.row));
  });
  WindowSpec clock;
  clock.class_name = "Clock";
  clock.handler = OnTick;
  WindowHandle ticker = CreateWindow(clock);
  SetTimer(ticker, kTick, kTickMs);
  int rc = RunEventLoop();
  DestroyWindow(ticker);
  if (browser != 0 && IsWindow(browser)) DestroyWindow(browser);
  // The same session on the real widgets must give the same transcript.
  if (std::unique_ptr<UiDriver> driver = MakeDesktopDriver(*backend)) {
    std::string seen = RunSession(*driver);
    if (seen != expected_session)
      Fail("the session on the desktop differs:\n" + seen + "headless:\n" + expected_session);
    else
      std::printf("the session gave the same transcript on both backends\n");
  } else {
    Fail("no desktop driver");
  }
  quarn::set_browser_link({});
  quarn::set_window_request_sender(nullptr);
  InstallBackend(nullptr);
  backend.reset();
  std::printf("%d failure(s)\n", failures);
  return rc != 0 || failures != 0 ? 1 : 0;
}
