/*
 * Builds the Browser's menu bar and its numbered popup menus, fills the changing ones, and carries
 * out the command numbers that the menus yield. build_popup_menus() must run before the File menu
 * first opens, because on_menu_opening() then links popups 29 and 41 into it. A context or header
 * menu hands its chosen number to run_command(), which tries user entries, Load entries and
 * input-box dialogs in turn before its own switch. The command helpers read the current world,
 * object and property from browser_state(), send messages through bridge_call() and then bring the
 * columns up to date. Menu positions double as indexes into load_paths and user_entries, so a menu
 * and its vector are cleared and filled together.
 */
#include "browser/browser_menus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "browser/bridge.h"
#include "browser/bridge_call.h"
#include "browser/browser.h"
#include "browser/browser_dialogs.h"
#include "browser/browser_state.h"
#include "browser/display_list.h"
#include "core/interp.h"
#include "core/printer.h"
#include "core/request_codes.h"
#include "host/input_box_window.h"
#include "host/message_eval.h"
#include "host/message_record.h"
#include "host/notice_dialogs.h"
#include "host/output_dialog.h"
#include "host/settings_dialog.h"
#include "odb/db/odb_catalogue.h"
#include "odb/tree/tree_request.h"
#include "showwin/show_windows.h"

namespace quarn {

using namespace platform;

namespace {

// A longer catalogue line is cut to this length before its database is looked for, so the cut form
// is what gets listed and written back.
constexpr std::size_t kCatalogueLineMax = 79;
// The fathers and sons menus show this many names; a further one becomes a row of dots. Exactly
// eight names give no dots.
constexpr int kMenuShownMax = 8;

// A submenu number of 0 or more wins over the command, so entries that open a submenu carry
// command 0. Popup 0 is a valid submenu, which is why "none" is -1.
struct ItemDef {
  const char* text;
  int command = 0;
  int submenu = -1;  // a number of the popup table
  unsigned flags = 0;
};

// The number is an index into menus, so it must stay below kPopupCount. Numbers may have gaps; a
// gap keeps kNoHandle.
struct PopupDef {
  int number;
  std::vector<ItemDef> items;
};

// The item that the user-entry menus hold until they first open: shown empty (one blank,
// since a toolkit may refuse a menu item without any label) and greyed.
constexpr ItemDef kPlaceholder{" ", 0, -1, kMenuGrey};

// The popup table (invariant 1). Dynamic menus (6, 7, 13, 29, 38, 39) are filled when they
// open (29 once, when the table is built).
const std::vector<PopupDef>& popup_table() {
  // Two places are used by position elsewhere: "c&ard" must stay item 9 (counted from 0) of popup
  // 1, because open_context_menu() replaces it there, and "&priv" must stay last in popup 15 for
  // set_privacy_item(). A command may appear in several popups, such as 1000 in 11 and 30, and
  // then does the same in both.
  static const std::vector<PopupDef> table = {
      {0, {{"&top Objects", 300}, {"&all Objects", 301}, {"&make World", 302},
           {"&delete World", 303}, {"m&ark T", 304}, {"&traced Objs", 305},
           {"&permit", 0, 4}, {"-- FIND --", 0, 23}}},
      {1, {{"s&ups", 0, 6}, {"s&ons", 0, 7}, {"i&nput", 0, 26}, {"&show", 0, 5},
           {"&mark T", 1301}, {"&permit", 0, 9}, {"&new", 0, 11}, {"&del", 0, 12},
           {"&objMenu", 0, 13}, {"c&ard", 0, 14}}},
      {4, {{"&read", 200}, {"&write", 201}, {"&exec", 202}}},
      {5, {{"&met", 400}, {"slt", 401}, {"all", 402}, {"crd", 403}, {"tree", 404}}},
      {6, {}},
      {7, {}},
      {9, {{"&read", 800}, {"&write", 801}, {"&exec", 802}}},
      {11, {{"&object", 1000}, {"&arc", 1001}, {"&ref obj", 1002}, {"&set VAS", 1003},
            {"&met", 1006}, {"s&lt", 1007}, {"&card", 1004}, {"&textfile", 1005}}},
      {12, {{"&shows", 1100}, {"&arc", 1101}, {"&object", 1102}, {"&card", 1103}}},
      {13, {kPlaceholder}},
      {14, {{"&show", 1200}, {"&new", 1201}, {"&edit", 0, 27}, {"&del", 1204},
            {"&txtFile", 1205, -1, kMenuGrey}}},
      {15, {{"&read", 1400}, {"&write", 1401}, {"&exec", 1402}, {"&priv", 1403}}},
      {16, {{"&show", 1500}, {"&permit", 0, 15}, {"&edit", 0, 21}, {"&compile", 1503},
            {"&del met", 1504}, {"&ref met", 1505}, {"&man", 1506}, {"&MetMenu", 0, 39}}},
      {17, {{"&show", 1600}, {"&permit", 0, 15}, {"&edit", 0, 22}, {"&compile", 1603},
            {"&del slt", 1604}, {"&ref slt", 1605}, {"&eval slt", 1606}, {"&man", 1607},
            {"&SltMenu", 0, 38}}},
      {21, {{"&Simpl Edi", 1900}, {"&My Edi =>", 1901}, {"&My Edi <=", 1902}}},
      {22, {{"&Simpl Edi", 2001}, {"&My Edi =>", 2002}, {"&My Edi <=", 2003}}},
      {23, {{"met-one", 2101}, {"slt-one", 2102}, {"met-all", 2103}, {"slt-all", 2104}}},
      {24, {{"met-one", 2201}, {"slt-one", 2202}, {"met-all", 2203}, {"slt-all", 2204}}},
      {25, {{"met-one", 2301}, {"slt-one", 2302}, {"met-all", 2303}, {"slt-all", 2304}}},
      {26, {{"&Msg Input", 2401}, {"&input:", 2402}}},
      {27, {{"&Simpl Edi", 2501}, {"&My Edi =>", 2502}, {"&My Edi <=", 2503}}},
      {29, {}},
      {30, {{"new &obj", 1000}, {"&ref obj", 1002}}},
      {31, {{"new &met", 1006}, {"&ref met", 1505}}},
      {32, {{"new &slt", 1007}, {"&ref slt", 1605}}},
      {33, {{"filt curr", 2703}, {"filt next", 2704}, {"filt reset", 2705}}},
      {34, {{"filt on", 2706}, {"filt off", 2707}}},
      {35, {{"filt on", 2709}, {"filt off", 2710}}},
      {36, {{"filt on", 2711}, {"filt off", 2712}}},
      {37, {{"(<---->)", 2750}, {"Break", 2751}, {"UnBreak", 2752}}},
      {38, {kPlaceholder}},
      {39, {kPlaceholder}},
      {40, {{"setRegion", 2753}, {"findRegion", 2754}, {"closeRegion", 2755}}},
      {41, {{"&OpenFile", 40006}, {"&CloseFile", 40014}}},
  };
  return table;
}

// Indexed by popup number and owned here from build_popup_menus() until destroy_popup_menus().
MenuHandle menus[kPopupCount] = {};
MenuHandle file_menu = kNoHandle;
// Makes the first opening of the File menu add its two submenus once; build_menu_bar() resets it
// along with the new menu.
bool file_menu_extended = false;
// Entry i belongs to command kCmdLoadFirst + i. Paths beyond kLoadEntries are kept too, since
// write_catalogue_back() writes the catalogue from this vector.
std::vector<std::string> load_paths;
// The texts of the user entries now in menus 13, 38 and 39.
std::vector<std::string> user_entries[3];

// A user-entry menu's entries come from a method of the named object; base is the command number
// of its first entry.
struct UserMenu {
  int number;
  const char* object;
  int base;
  const char* property_slot;  // the slot set to the current property first, or null
};
// The order matters: 0 is the object menu, 1 the slot menu and 2 the method menu, as in
// user_entries. run_user_entry() compares a command with the bases from the last to the first, so
// the bases must rise in this order.
constexpr UserMenu kUserMenus[3] = {
    {13, "ObjMenu/TAVI", kCmdObjMenuBase, nullptr},
    {38, "SltMenu/TAVI", kCmdSltMenuBase, "Slot"},
    {39, "MetMenu/TAVI", kCmdMetMenuBase, "Method"},
};

// A submenu's handle is copied from menus at this moment, so that popup must already have been
// created.
void append_item(MenuHandle m, const ItemDef& item) {
  if (item.submenu >= 0) MenuAppendSubmenu(m, item.text, menus[item.submenu], item.flags);
  else MenuAppend(m, item.text, item.command, item.flags);
}

// The answer matters in fill_user_menu(), where Yes stops the filling; other callers use the box
// as a plain error message.
bool yes_no_error(const std::string& text, const std::string& caption) {
  MessageBoxSpec box;
  box.owner = browser_windows().window;
  box.text = text;
  box.caption = caption;
  box.buttons = BoxButtons::kYesNo;
  box.icon = BoxIcon::kError;
  return ShowMessageBox(box) == BoxAnswer::kYes;
}

bool confirm(const std::string& text, const std::string& caption, BoxIcon icon = BoxIcon::kQuestion) {
  MessageBoxSpec box;
  box.owner = browser_windows().window;
  box.text = text;
  box.caption = caption;
  box.buttons = BoxButtons::kYesNo;
  box.icon = icon;
  return ShowMessageBox(box) == BoxAnswer::kYes;
}

void error_box(const std::string& text) {
  MessageBoxSpec box;
  box.owner = browser_windows().window;
  box.text = text;
  box.caption = "QUARN Error";
  box.icon = BoxIcon::kError;
  ShowMessageBox(box);
}

// "&Msg Input": the message input box gets "(object " (or "(object/world " while "./&WORLD"
// is set) to go on typing a message to the current object.
void put_object_into_message_input() {
  const BrowserState& st = browser_state();
  if (st.object.empty()) return;
  // With the world prefix on, object joe in world HOME gives "(joe/HOME "; with it off, "(joe ".
  std::string text = "(" + st.object + (st.settings.world_prefix ? "/" + st.world : std::string()) + " ";
  open_message_input_box(browser_windows().window);
  set_message_input_text(text);
}

std::string lower(std::string s) {
  // The cast keeps characters above 127 from reaching tolower() as negative values, for which its
  // behaviour is undefined.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool file_exists(const std::string& path) {
  // A directory of that name does not count, and neither does a path that stat() cannot reach.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "joe/HOME" gives "joe"; a name without a slash comes back whole, because find() then yields
// npos.
std::string name_of(const std::string& full) { return full.substr(0, full.find('/')); }
std::string world_of(const std::string& full) {
  // "joe/HOME" gives "HOME"; a name without a slash has an empty world.
  std::size_t s = full.find('/');
  return s == std::string::npos ? std::string() : full.substr(s + 1);
}

// --- the Load menu and the catalogue -------------------------------------------------------------

void fill_load_menu() {
  // Menu and path list are emptied together so that command numbers and positions in load_paths
  // agree.
  MenuHandle m = menus[29];
  MenuClear(m);
  load_paths.clear();
  std::string path = catalogue_path();
  if (!file_exists(path)) {
    // A fresh installation has no catalogue until init: makes a database: the Load menu then
    // offers "OtherODB..." alone.
    MenuAppend(m, kOtherOdb, kCmdOtherOdb);
    return;
  }
  // The file is known to exist here, so failing to open it is treated as fatal; the message is
  // flushed before bridge_exit() is called.
  std::ifstream in(path);
  if (!in) {
    std::printf("%s\n", kCatalogueBroken);
    std::fflush(stdout);
    bridge_exit(1);
    return;
  }
  for (std::string line; std::getline(in, line);) {
    // getline() leaves the carriage return of a CR LF line end in place, and it would otherwise
    // become part of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() > kCatalogueLineMax) line.resize(kCatalogueLineMax);
    if (line == kOtherOdb) continue;  // the mark of a catalogue cut at its last line
    // For "/db/demo" the file looked for is "/db/demo/demo.qrn". A path that fails is left out of
    // load_paths, and therefore also out of the catalogue when it is next written, unless it is
    // the current database.
    if (!file_exists(database_file_of(line))) {
      std::printf("ODB %s is unaccessible!\n", line.c_str());
      continue;
    }
    load_paths.push_back(line);
  }
  // Paths beyond kLoadEntries get no menu row, which keeps their numbers from running out of the
  // Load command range.
  for (int i = 0; i < static_cast<int>(load_paths.size()) && i < kLoadEntries; ++i)
    MenuAppend(m, load_paths[i], kCmdLoadFirst + i);
  MenuAppend(m, kOtherOdb, kCmdOtherOdb);
}

// --- dynamic menus -------------------------------------------------------------------------------

// The object that the fathers and sons menus are about: the selected row of the object list,
// else the object header up to its first blank.
std::string menu_object() {
  // A selected row wins over the header, so the menus can be about an object other than the one
  // the header names.
  const BrowserWindows& w = browser_windows();
  int row = ListSelection(w.lists[kObjectColumn]);
  if (row >= 0 && row < static_cast<int>(w.object_rows.size())) {
    std::string e = w.object_rows[row];
    // On a row of blanks find_first_not_of() gives npos; min() turns that into the row's length,
    // so the result is empty where substr() would otherwise throw.
    return e.substr(std::min(e.size(), e.find_first_not_of(' ')));
  }
  std::string h = GetText(w.headers[kObjectColumn]);
  return h.substr(0, h.find(' '));
}

void rebuild_find_menu(int number) {
  // Expects 24 (fathers) or 25 (sons). The four commands run from 2201 or 2301 in the same order;
  // just the labels differ for the sons.
  MenuHandle m = menus[number];
  MenuClear(m);
  bool sons = number == 25;
  const int base = sons ? 2301 : 2201;
  const char* texts[4] = {"met-one", "slt-one", "met-all", "slt-all"};
  const char* son_texts[4] = {"one met", "one slt", "all met", "all slt"};
  for (int i = 0; i < 4; ++i) MenuAppend(m, sons ? son_texts[i] : texts[i], base + i);
}

void fill_relatives_menu(int number) {
  // Popup 6 lists fathers and popup 7 sons. The menu is emptied before the query, so a failed
  // query leaves it empty and does not show another object's relatives.
  bool sups = number == 6;
  MenuHandle m = menus[number];
  MenuClear(m);
  std::string object = menu_object();
  BridgeOutcome o = bridge_call(kPrimObidx, 1, object, "obidx:", std::string(sups ? "sup" : "son"),
                                std::string("MN"));
  if (!o.ok) {
    yes_no_error(object, sups ? "Browser-error in loading sups" : "Browser-error in loading sons");
    return;
  }
  // The names are taken from the menu display list and not from the outcome's text, so this must
  // directly follow the obidx: call.
  const DisplayList& list = display_list(kMenuList);
  if (list.entries.empty()) {
    MenuAppend(m, sups ? "No sups" : "No sons", 0, kMenuGrey);
    return;
  }
  // The find menu is filled before it is hung into the relatives menu, and both happen again at
  // each opening that finds relatives.
  rebuild_find_menu(sups ? 24 : 25);
  MenuAppendSubmenu(m, "-- FIND --", menus[sups ? 24 : 25]);
  MenuAppendSeparator(m);
  // All names and the dots share one command: choosing any of them lists all fathers or all sons
  // in the object column, not the single name.
  int command = sups ? kCmdFather : kCmdSon;
  for (int i = 0; i < list.count(); ++i) {
    if (i == kMenuShownMax) {
      MenuAppend(m, ". . . . . . . .", command);
      break;
    }
    const std::string& e = list.entries[i];
    // A relative in the current world is shown by its bare name: with HOME current, "joe/HOME"
    // becomes "joe", while "joe/WORK" keeps its world.
    MenuAppend(m, world_of(e) == tree_current_world() ? name_of(e) : e, command);
  }
}

void fill_user_menu(int index) {
  const UserMenu& um = kUserMenus[index];
  const BrowserState& st = browser_state();
  MenuHandle m = menus[um.number];
  MenuClear(m);
  // Emptied before the messages are sent, so that after a failure no old entry text can be run
  // from this menu.
  user_entries[index].clear();
  // The slot and method menus first tell the menu object which property is current; if that fails,
  // the menu stays empty. The object menu has no such slot and goes straight on.
  if (um.property_slot != nullptr) {
    const std::string& property = index == 1 ? st.slot : st.method;
    if (!bridge_call(kPrimPv, 1, um.object, "pv:", std::string(um.property_slot), property).ok)
      return;
  }
  // Stored before makeObjMnEntry is sent, and read back by run_user_entry() when an entry is
  // chosen.
  bridge_call(kPrimPv, 1, um.object, "pv:", std::string("Object"), st.full_name);
  BridgeOutcome o = bridge_call(kBridgeMethodCode, 0, um.object, "makeObjMnEntry");
  if (!o.ok || o.status != 0) {
    yes_no_error(st.full_name, std::string("No ") + st.full_name + " ObjectMenuEntry");
    return;
  }
  // The reply is a printed list: "(copy print)" loses its outer parentheses and yields the two
  // entries "copy" and "print". Entries are split at white space, so a label cannot contain a
  // blank.
  std::string text = o.text;
  if (!text.empty() && text.front() == '(') text.erase(0, 1);
  if (!text.empty() && text.back() == ')') text.pop_back();
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    // The question comes up for each word beyond the limit: Yes ends the filling, No drops this
    // word and goes on to the next. The entries already added stay usable either way.
    if (static_cast<int>(user_entries[index].size()) == kUserEntryMax) {
      if (yes_no_error("SORRY! There is no more place for callbacks in MakeMenuEntries",
                       "QUARN Error"))
        return;
      continue;
    }
    // The vector's size before the push is the new entry's position, so the command number leads
    // back to its text. Swapping the two statements would shift the numbers by one.
    MenuAppend(m, word, um.base + static_cast<int>(user_entries[index].size()));
    user_entries[index].push_back(word);
  }
}

void run_user_entry(int command) {
  // Tests the highest base first; a command below the slot and method bases belongs to the object
  // menu.
  int index = command >= kCmdMetMenuBase ? 2 : command >= kCmdSltMenuBase ? 1 : 0;
  const UserMenu& um = kUserMenus[index];
  std::size_t i = static_cast<std::size_t>(command - um.base);
  // Drops a number that lies between two menus' ranges or beyond the entries last filled in.
  if (i >= user_entries[index].size()) return;
  // The object comes from the slot set when the menu was filled, not from the Browser's state, so
  // the entry acts on the object the menu was made for.
  BridgeOutcome o = bridge_call(kPrimGv, 1, um.object, "gv:", std::string("Object"));
  if (!o.value()) {
    warn("Text object can not be found");
    return;
  }
  std::string object = o.text;
  BridgeOutcome r = bridge_call(72, 2, um.object, "gev:", user_entries[index][i], object, stdout);
  if (!r.ok) {
    warn(std::string("No ") + um.object + " Entry");
    return;
  }
  // The entry's result goes to the console, as a typed message's would.
  if (sy_result != nullptr) print_value(sy_result, 0, nullptr, kModeReadable, false, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// --- commands ------------------------------------------------------------------------------------

std::string rights_text(int bits, int invert) {
  // bits holds denials, not grants, and invert (0 read, 1 write, 2 execute) picks the one letter
  // to flip. With write denied the text is "r-x"; invert 1 makes it "rwx", and invert 0 makes it
  // "--x".
  std::string t = "rwx";
  if (bits & kRightReadDenied) t[0] = '-';
  if (bits & kRightWriteDenied) t[1] = '-';
  if (bits & kRightExecDenied) t[2] = '-';
  const char on[3] = {'r', 'w', 'x'};
  t[invert] = t[invert] == '-' ? on[invert] : '-';
  return t;
}

void refresh_world() {
  const BrowserState& st = browser_state();
  WindowHandle list = browser_windows().lists[kWorldColumn];
  // Selects the current world's row and navigates to it as if it had been picked; when the list
  // has no such row, just the header is rewritten.
  for (int r = 0; r < ListCount(list); ++r)
    if (ListRow(list, r) == st.world) {
      ListSelect(list, r);
      navigate(kWorldColumn, r);
      return;
    }
  write_world_header();
}

void refresh_object() {
  write_object_header();
  load_column(kMethodColumn);
  load_column(kSlotColumn);
}

// Popup 15 serves both slots and methods, and its commands 1400 to 1403 do not say which is meant.
// open_context_menu() records the column here before it shows the menu.
int last_property_column = kSlotColumn;

void world_permit(int invert) {
  // Starts from the rights kept in the Browser's state. The world is refreshed after a refusal
  // too, so the display does not depend on the flip having worked.
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.world, "permit:",
                                rights_text(st.world_rights, invert));
  if (o.status != 0 || !o.ok) warn("Set passWord in Settings", "Warning");
  refresh_world();
}

void object_permit(int invert) {
  BrowserState& st = browser_state();
  // An object's rights are first asked for with "sta", where a world's or property's are taken
  // from the Browser's state. A reply of "rw-" sets the execute denial alone.
  BridgeOutcome r = bridge_call(kPrimPermit, 0, st.full_name, "permit:", std::string("sta"));
  int bits = 0;
  // Without a usable reply of at least three characters, bits stays 0, which rights_text() reads
  // as nothing denied.
  if (r.value() && r.text.size() >= 3) {
    if (r.text[0] != 'r') bits |= kRightReadDenied;
    if (r.text[1] != 'w') bits |= kRightWriteDenied;
    if (r.text[2] != 'x') bits |= kRightExecDenied;
  }
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.full_name, "permit:", rights_text(bits, invert));
  if (o.status != 0 || !o.ok) warn("Set passWord in Settings", "Warning");
  refresh_object();
}

void property_permit(int invert) {
  BrowserState& st = browser_state();
  bool slot = last_property_column == kSlotColumn;
  const std::string& name = slot ? st.slot_arg : st.method_arg;
  int bits = slot ? st.slot_rights : st.method_rights;
  // The kind is glued to the rights: taking write from a slot that has all three sends "r-xslt",
  // and for a method "r-xmet".
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.full_name, "permit:",
                                rights_text(bits, invert) + (slot ? "slt" : "met"), name);
  if (o.status != 0 || !o.ok) warn("Set passWord in Settings", "Warning");
  write_property_header(last_property_column);
  load_column(last_property_column);
}

void property_privacy(bool make_private) {
  BrowserState& st = browser_state();
  bool slot = last_property_column == kSlotColumn;
  const std::string& name = slot ? st.slot_arg : st.method_arg;
  // Making private and making public are separate messages with their own codes. Just the header
  // is rewritten afterwards; the column is not reloaded.
  BridgeOutcome o = bridge_call(make_private ? 148 : 149, make_private ? 1 : 2, st.full_name,
                                make_private ? "priv:" : "publ:", std::string(slot ? "slt" : "met"),
                                name);
  if (o.status != 0 || !o.ok) warn("Set passWord in Settings", "Warning");
  write_property_header(last_property_column);
}

void toggle_trace(const std::string& receiver) {
  // The present state is asked for first. Only the result "T" switches tracing off; any other
  // result, a failed query included, sends trace_on:.
  BridgeOutcome t = bridge_call(kPrimGettrace, 5, receiver, "gettrace:");
  if (t.value() && t.result == "T") bridge_call(kPrimTraceOff, 1, receiver, "trace_off:");
  else bridge_call(kPrimTraceOn, 2, receiver, "trace_on:");
}

void other_database() {
  FileDialogSpec d;
  d.owner = browser_windows().window;
  d.title = "Specify your ODB.qrn";
  d.filters = "Log Files (*.qrn)|*.qrn|Log Files (*.TXT)|*.txt|All Files (*.*)|*.*|";
  d.default_extension = "qrn";
  std::optional<std::string> chosen = ShowFileOpenDialog(d);
  if (!chosen) return;
  // The directory's own name is needed below, so the path is made absolute before it is taken
  // apart.
  std::string file = absolute_path(*chosen);
  std::size_t slash = file.find_last_of('/');
  // A file directly under the root is turned down, because its directory part would be empty.
  if (slash == std::string::npos || slash == 0) return;
  std::string dir = file.substr(0, slash);
  std::string base = file.substr(slash + 1);
  // The length test leaves a file named just ".qrn" as it is, so the base name cannot become empty
  // here.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".qrn") == 0) base.resize(base.size() - 4);
  std::string dir_name = dir.substr(dir.find_last_of('/') + 1);
  // A database file must bear its directory's name: "/db/demo/demo.qrn" opens "/db/demo", while
  // "/db/demo/other.qrn" ends the command without opening anything.
  if (base != dir_name) return;
  open_database(dir);
}

void update_all() {
  BrowserState& st = browser_state();
  for (int c = 0; c < kColumnCount; ++c) ListClear(browser_windows().lists[c]);
  std::string current = tree_current_world();
  // The interpreter's current world may have moved away from the one the Browser shows. The
  // Browser then follows it and starts afresh with the top objects, since its object, slot and
  // method belong to the old world.
  if (!current.empty() && current != st.world) {
    st.world = cut_state_name(current);
    write_world_header();
    st.mode = ObjectListMode::kTop;
    for (int c = kObjectColumn; c < kColumnCount; ++c) reset_column(c);
    load_column(kWorldColumn);
    load_column(kObjectColumn);
    return;
  }
  load_column(kWorldColumn);
  if (st.mode != ObjectListMode::kTop) load_column(kObjectColumn);
  else refill_column(kObjectColumn);
  load_column(kSlotColumn);
  load_column(kMethodColumn);
}

void all_objects() {
  BrowserState& st = browser_state();
  WindowHandle list = browser_windows().lists[kWorldColumn];
  int row = ListSelection(list);
  // A world selected in the list takes precedence over the one in the state, and becomes the
  // current world before its objects are asked for.
  if (row >= 0) st.world = cut_state_name(ListRow(list, row));
  bridge_call(5, 0, st.world, "chw:");
  // The pattern is cleared before the list is fetched, unless the settings ask to hold it.
  if (!st.settings.hold_pattern) set_filter(display_list(kObjectList), "");
  st.mode = ObjectListMode::kAll;
  BridgeOutcome o = bridge_call(74, 3, st.world, "gow:");
  // After a failure the list is emptied, so the column does not show the previous objects as if
  // they were all of this world.
  if (!o.ok) display_list(kObjectList).clear();
  refill_column(kObjectColumn);
  reset_column(kSlotColumn);
}

void traced_objects() {
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(74, 5, st.world, "tracedobjects:");
  // Returning here leaves the object column showing what it did before.
  if (!o.ok) {
    warn("QUARN returned NIL on tracedobjects:");
    return;
  }
  refill_column(kObjectColumn);
  reset_column(kSlotColumn);
}

void remove_selected_row(int column) {
  BrowserWindows& w = browser_windows();
  int row = ListSelection(w.lists[column]);
  if (row < 0) return;
  ListDelete(w.lists[column], row);
  // object_rows runs parallel to the list's rows, and menu_object() looks up a selected row in it,
  // so both must lose the same row.
  if (column == kObjectColumn && row < static_cast<int>(w.object_rows.size()))
    w.object_rows.erase(w.object_rows.begin() + row);
}

void delete_world() {
  BrowserState& st = browser_state();
  if (!confirm("Do you really want to delete World " + st.world + "?", "Delete World",
               BoxIcon::kError))
    return;
  // The interpreter leaves the doomed world first; if that fails, nothing has been deleted and the
  // Browser stays where it was.
  if (!bridge_call(5, 0, "TAVI", "chw:").value()) {
    error_box("QUARN returned NIL on ChangeWorld");
    return;
  }
  BridgeOutcome o = bridge_call(6, 0, st.world, "delw:");
  // Neither error returns: the interpreter has already changed to TAVI, so the Browser must follow
  // it whether or not the world was deleted.
  if (!o.ok) error_box("QUARN returned NIL on DeleteWorld");
  else if (o.status == kStatusNil) error_box("The world may still contain objects");
  st.world = "TAVI";
  remove_selected_row(kWorldColumn);
  for (int c = kObjectColumn; c < kColumnCount; ++c) reset_column(c);
  reset_column(kWorldColumn);
  load_column(kWorldColumn);
}

void reset_object_columns() {
  BrowserState& st = browser_state();
  st.object.clear();
  st.full_name.clear();
  st.slot.clear();
  st.method.clear();
  // Sets the filter the list already has, so the user's pattern outlives the deleted object.
  set_filter(display_list(kObjectList), display_list(kObjectList).filter);
  BrowserWindows& w = browser_windows();
  SetText(w.headers[kObjectColumn], "OBJECT");
  reset_column(kSlotColumn);
  reset_column(kMethodColumn);
}

void delete_object(bool card) {
  BrowserState& st = browser_state();
  std::string what = card ? "card" : "object";
  if (!confirm("Really delete the " + what + " " + st.object + "?",
               card ? "Delete Card" : "Delete Object"))
    return;
  BridgeOutcome o = card ? bridge_call(161, 0, st.full_name, "delcard:")
                         : bridge_call(13, 0, st.full_name, "delob:");
  if (!o.value()) {
    warn(card ? "QUARN returned NIL on DeleteCard" : "QUARN returned NIL on DeleteObject");
    st.object = "OBJECT";
    return;
  }
  // The row is taken out of the list in place, without fetching the column again. This comes
  // before the state is cleared for the object that is now gone.
  remove_selected_row(kObjectColumn);
  reset_object_columns();
}

void delete_property(bool slot) {
  BrowserState& st = browser_state();
  // The message uses the property's argument form from the state, not the text of the selected
  // row.
  const std::string& name = slot ? st.slot_arg : st.method_arg;
  if (!confirm(std::string("Really delete the ") + (slot ? "slot " : "method ") + name + "?",
               slot ? "Delete Slot" : "Delete Method"))
    return;
  BridgeOutcome o = slot ? bridge_call(19, 2, st.full_name, "ds:", name)
                         : bridge_call(18, 1, st.full_name, "dm:", name);
  if (!o.value()) {
    warn(slot ? "QUARN returned NIL on Delete Slot" : "QUARN returned NIL on Delete Method");
    if (slot) st.slot = "OBIDX";
    return;
  }
  int column = slot ? kSlotColumn : kMethodColumn;
  remove_selected_row(column);
  SetText(browser_windows().headers[column], slot ? "SLOT" : "METHOD");
  (slot ? st.slot : st.method).clear();
}

void filter_off(int column) {
  BrowserState& st = browser_state();
  // Meant for the world, slot and method columns; the object column would fall through to the
  // method list, and its filter is reset by kCmdFilterReset in run_command(). The filter must be
  // cleared before the column is loaded again.
  set_filter(display_list(column == kWorldColumn ? kWorldList
                          : column == kSlotColumn ? kSlotList : kMethodList), "");
  reset_column(column);
  // With a database open, a load: message for its path goes out before the world column is loaded.
  if (column == kWorldColumn && !st.database_path.empty())
    bridge_call(1, 1, st.database_path, "load:", std::string("TAVI"));
  load_column(column);
  SetText(browser_windows().headers[column], column_title(column));
}

// getcard: writes the card's text to "shtmp"; a show window titled "<card> card" shows it
// (and reads it again on a refresh). Without show windows it goes to the console.
void show_card() {
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(kPrimGetcard, 0, st.full_name, "getcard:");
  if (!o.value()) return;
  if (showwin::show_windows_enabled()) {
    showwin::show_text_or_picture(st.full_name, "card", "");
    return;
  }
  std::ifstream in("shtmp");
  std::stringstream s;
  s << in.rdbuf();
  std::fputs(s.str().c_str(), stdout);
  std::fflush(stdout);
}

void show_tree() {
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(kBridgeMethodCode, 0, st.full_name, "show_objtree");
  if (!o.value()) warn(st.full_name + " show_tree", "met:show_objtree or objtree defect");
}

// "&My Edi =>" and "&My Edi <=": the editing is done by methods written in the language, sent
// as typed input.
void edit_by_method(int command) {
  BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  auto sent = [](const std::string& expression) {
    // Success needs both: the typed text was accepted, and its result was not nil.
    TypedTextResult r = evaluate_typed_text(expression);
    return r.accepted() && !r.nil;
  };
  switch (command) {
    case 1901:
      // For method run of joe/HOME the typed text is "(joe/HOME edit-tmp met run)"; the slot case
      // differs in the word slt.
      if (!sent("(" + st.full_name + " edit-tmp met " + st.method + ")"))
        warn("met:edit-tmp returned NIL");
      break;
    case 2002:
      if (!sent("(" + st.full_name + " edit-tmp slt " + st.slot + ")"))
        warn("met:edit-tmp returned NIL");
      break;
    case 1902:
    case 2003:
      // One case serves methods and slots, because eval-tmp is sent without a kind or a property
      // name.
      if (!sent("(" + st.full_name + " eval-tmp)")) warn("met: eval-tmp returned NIL");
      break;
    case 2502: {
      std::string text = "(" + st.full_name + " edit-card)";
      if (!sent(text)) {
        warn("met:edit-card returned NIL");
        break;
      }
      // Shown only after edit-card succeeded: the caption names the file to edit and the command
      // that takes it back.
      MessageBoxSpec box;
      box.owner = browser_windows().window;
      box.text = text;
      box.caption = "edit tmpcard, then My Edi <=";
      box.icon = BoxIcon::kInformation;
      ShowMessageBox(box);
      break;
    }
    case 2503:
      if (!sent("(" + st.full_name + " eval-card)")) warn("met: eval-card returned NIL");
      break;
    default:
      break;
  }
}

constexpr char kAboutHelpFile[] = "c:\\quarn\\man\\b-browhlp.rtf";

void show_about() { showwin::open_show_window(kAboutHelpFile, kAboutHelpFile, false); }

}  // namespace

// --- public --------------------------------------------------------------------------------------

std::string catalogue_path() {
  std::string path = odb_catalogue_path();
  // The result need not exist: when the regular catalogue is absent, the plain file name is
  // returned unchecked, so callers test it themselves.
  if (!path.empty() && file_exists(path)) return path;
  return kCatalogueFileName;
}

std::string database_file_of(const std::string& dir) {
  // Trailing separators go first, or the last component would be empty: "/db/demo/" gives
  // "/db/demo/demo.qrn". A lone "/" is left as it is.
  std::string d = dir;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  // The colon counts as a separator so that a drive prefix stays out of the file name: "c:demo"
  // gives "c:demo/demo.qrn".
  std::size_t cut = d.find_last_of("/\\:");
  std::string last = cut == std::string::npos ? d : d.substr(cut + 1);
  return d + "/" + last + ".qrn";
}

const std::vector<std::string>& load_menu_paths() { return load_paths; }

bool write_catalogue_back(const std::string& current) {
  // The "OtherODB..." label is not a path, so the catalogue is left untouched.
  if (current == kOtherOdb) return true;
  std::string path = catalogue_path();
  if (!file_exists(path) && !odb_catalogue_path().empty()) {
    // No catalogue yet: it is made where init: keeps it, not in the working directory.
    path = odb_catalogue_path();
    // fopen() can create the file but not its directories.
    make_directories(odb_catalogue_dir());
  }
  // Opening for writing empties the file, so the older paths must already be in load_paths;
  // fill_load_menu() puts them there.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "%s %s\n", kCatalogueBroken, std::strerror(errno));
    bridge_exit(1);
    return false;
  }
  std::vector<std::string> written;
  bool full = false;
  auto write_line = [&](const std::string& line) {
    if (line.empty() || full) return;
    // Paths that differ only in case count as one, and the spelling that came first is kept.
    for (const std::string& w : written)
      if (lower(w) == lower(line)) return;
    // A new path beyond the limit is replaced by the mark and ends the list, so a full file has
    // kCatalogueLinesMax paths plus one mark line. Exactly that many paths are written without a
    // mark, and fill_load_menu() skips the mark on reading.
    if (static_cast<int>(written.size()) == kCatalogueLinesMax) {
      written.push_back(kOtherOdb);
      full = true;
      return;
    }
    written.push_back(line);
  };
  // The current database goes first and so heads the Load menu next time; its older entry in
  // load_paths is then dropped as a duplicate.
  write_line(current);
  for (const std::string& p : load_paths) write_line(p);
  for (const std::string& w : written) std::fprintf(f, "%s\n", w.c_str());
  // Buffered lines may reach the disk only in fclose(), so its failure counts as a failed write.
  bool ok = std::fclose(f) == 0;
  return ok;
}

void build_popup_menus() {
  // Handles are overwritten, not destroyed, so destroy_popup_menus() has to come before a second
  // build.
  for (MenuHandle& m : menus) m = kNoHandle;
  // All popups are created before any is filled, because items refer to popups further down the
  // table: popup 0 already needs 4 and 23.
  for (const PopupDef& def : popup_table()) menus[def.number] = CreatePopupMenu();
  for (const PopupDef& def : popup_table())
    for (const ItemDef& item : def.items) append_item(menus[def.number], item);
  fill_load_menu();
}

void destroy_popup_menus() {
  for (MenuHandle& m : menus) {
    if (m != kNoHandle) DestroyMenu(m);
    // Clearing the handle makes a second call do nothing and lets popup_menu() report that the
    // menu is gone.
    m = kNoHandle;
  }
}

MenuHandle popup_menu(int number) {
  // An unused number within the range also gives kNoHandle, so callers need to check for it.
  return number >= 0 && number < kPopupCount ? menus[number] : kNoHandle;
}

MenuHandle build_menu_bar() {
  MenuHandle bar = CreateMenuBar();
  file_menu = CreatePopupMenu();
  // The new File menu lacks Load and Out File until it first opens, so bar and popups can be built
  // in either order.
  file_menu_extended = false;
  MenuAppend(file_menu, "&Update", kCmdUpdate);
  MenuAppend(file_menu, "&Save", kCmdSave);
  MenuAppendSeparator(file_menu);
  MenuAppend(file_menu, "&MsgInputBox", kCmdMsgInputBox);
  MenuAppend(file_menu, "&Password...", kCmdOutputFile);
  MenuAppendSeparator(file_menu);
  MenuAppend(file_menu, "&Exit Browser", kCmdExitBrowser);
  MenuAppend(file_menu, "&Close QUARN", kCmdCloseQuarn);
  MenuAppend(file_menu, "&Settings...", kCmdSettings);
  MenuHandle help = CreatePopupMenu();
  MenuAppend(help, "&About...", kCmdAbout);
  MenuAppendSubmenu(bar, "&File", file_menu);
  MenuAppendSubmenu(bar, "&Help", help);
  return bar;
}

void on_menu_opening(MenuHandle menu) {
  // Unused popup numbers hold kNoHandle too, so without this test an empty handle could match one
  // of the comparisons below.
  if (menu == kNoHandle) return;
  if (menu == file_menu && !file_menu_extended) {
    file_menu_extended = true;
    MenuInsert(file_menu, 0, MenuItem{"&Load", 0, menus[29], 0});
    // Position 4 counts the Load entry just inserted: Load, Update, Save and the separator take 0
    // to 3, so Out File lands right before MsgInputBox.
    MenuInsert(file_menu, 4, MenuItem{"&Out File", 0, menus[41], 0});
    return;
  }
  if (menu == menus[6]) fill_relatives_menu(6);
  else if (menu == menus[7]) fill_relatives_menu(7);
  // These menus are refilled at every opening, because their entries depend on the object and
  // property current at that moment.
  for (int i = 0; i < 3; ++i)
    if (menu == menus[kUserMenus[i].number]) fill_user_menu(i);
}

void set_privacy_item(bool is_private) {
  MenuHandle m = menus[15];
  if (m == kNoHandle) return;
  // The item is replaced by position, since its command number changes between kCmdPrivate and
  // kCmdPublic. The label names the change on offer, so a private property gets "&publ".
  int last = MenuItemCount(m) - 1;
  if (last < 0) return;
  MenuSetItem(m, last, is_private ? MenuItem{"&publ", kCmdPublic, kNoHandle, 0}
                                  : MenuItem{"&priv", kCmdPrivate, kNoHandle, 0});
}

void open_context_menu(int column, Point screen) {
  const BrowserState& st = browser_state();
  int number = -1;
  switch (column) {
    case kWorldColumn: number = 0; break;
    case kObjectColumn:
      // Without a current object the short popup 30 is used, which offers just making or referring
      // to one.
      number = st.full_name.empty() ? 30 : 1;
      if (number == 1) {
        // Item 9 is the card submenu; it is greyed unless the object's name contains ".crd", as in
        // "joe.crd".
        MenuSetItem(menus[1], 9, MenuItem{"c&ard", 0, menus[14],
                                          st.object.find(".crd") != std::string::npos
                                              ? 0u : static_cast<unsigned>(kMenuGrey)});
      }
      break;
    case kSlotColumn:
    case kMethodColumn: {
      bool slot = column == kSlotColumn;
      const std::string& current = slot ? st.slot : st.method;
      // With a current property its own menu opens; with just an object, the one for making or
      // referring to a property; with neither there is nothing to act on, so a warning replaces
      // the menu.
      if (!current.empty()) number = slot ? 17 : 16;
      else if (!st.full_name.empty()) number = slot ? 32 : 31;
      else {
        warn("Create or select an Object\n in the current world " + st.world,
             slot ? "Error in creating a slot" : "Error in creating a method");
        return;
      }
      // Must be set before the menu is shown, since the permit and privacy commands chosen from it
      // read this column.
      last_property_column = column;
      break;
    }
    default: return;
  }
  int command = TrackPopupMenu(menus[number], browser_windows().window, {screen.x - 10, screen.y});
  if (command != 0) run_command(command);
}

void open_header_menu(int column, Point screen) {
  // Indexed by column, in the order world, object, slot, method. It must match the filter
  // commands: popup 34, for instance, holds 2707, which switches off the world filter.
  static constexpr int kHeaderMenus[kColumnCount] = {34, 33, 35, 36};
  int command = TrackPopupMenu(menus[kHeaderMenus[column]], browser_windows().window,
                               {screen.x - 5, screen.y - 5});
  if (command != 0) run_command(command);
}

// The long dispatch of the Browser's commands.
void run_command(int command) {
  BrowserState& st = browser_state();
  // One test spans all three user menus, from the object base to the end of the method range;
  // run_user_entry() finds the menu and ignores numbers without an entry.
  if (command >= kCmdObjMenuBase && command < kCmdMetMenuBase + kUserEntryMax) {
    run_user_entry(command);
    return;
  }
  if (command >= kCmdLoadFirst && command < kCmdLoadFirst + kLoadEntries) {
    std::size_t i = static_cast<std::size_t>(command - kCmdLoadFirst);
    // A number inside the Load range but beyond the listed paths does nothing.
    if (i < load_paths.size()) open_database(load_paths[i]);
    return;
  }
  // The dialogs get the command first; the switch sees just those for which no input-box dialog
  // exists.
  if (open_browser_dialog(command)) return;
  switch (command) {
    case kCmdUpdate: update_all(); break;
    case kCmdAbout: show_about(); break;
    case kCmdSave: bridge_call(2, 0, "-", "save:"); break;
    case kCmdOutputFile: choose_output_file_from_dialog(browser_windows().window); break;
    case kCmdConsoleOutput: output_back_to_console(); break;
    case kCmdMsgInputBox: open_message_input_box(browser_windows().window); break;
    case kCmdMsgInputObject: put_object_into_message_input(); break;
    case kCmdSettings: run_settings_dialog(browser_windows().window); break;
    // The catalogue is written while the state still holds the database's path, before the
    // database is closed.
    case kCmdCloseQuarn:
      close_message_record();
      write_catalogue_back(st.database_path);
      close_browser_database("    Bye QUARN    ");
      break;
    case kCmdOtherOdb: other_database(); break;
    case kCmdTopObjects: refresh_world(); break;
    case kCmdAllObjects: all_objects(); break;
    case kCmdDeleteWorld: delete_world(); break;
    case kCmdWorldTrace: toggle_trace(st.world); refresh_world(); break;
    case kCmdTracedObjects: traced_objects(); break;
    // The offset from the first number is the letter to flip: 201 gives 1, the write right. The
    // 800 and 1400 groups work the same way.
    case 200: case 201: case 202: world_permit(command - 200); break;
    case 400: bridge_call(kPrimShow, 2, st.object, "show:", std::string("met")); break;
    case 401: bridge_call(kPrimShow, 2, st.object, "show:", std::string("slt")); break;
    case 402: bridge_call(kPrimShow, 2, st.object, "show:"); break;
    case 403: case 1200: show_card(); break;
    case 404: show_tree(); break;
    case 1301: toggle_trace(st.full_name); refresh_object(); break;
    case 800: case 801: case 802: object_permit(command - 800); break;
    case 1400: case 1401: case 1402: property_permit(command - 1400); break;
    case kCmdPrivate: property_privacy(true); break;
    case kCmdPublic: property_privacy(false); break;
    case 1100: showwin::destroy_all_show_windows(); break;  // "&shows"
    case 1102: delete_object(false); break;
    case 1103: case 1204: delete_object(true); break;
    case 1504: delete_property(false); break;
    case 1604: delete_property(true); break;
    case 2402:
      if (!st.full_name.empty())
        run_object_input_dialog(browser_windows().window, st.full_name,
                                object_input_prompt(st.object));
      break;
    case 1901: case 1902: case 2002: case 2003: case 2502: case 2503:
      edit_by_method(command);
      break;
    case kCmdFather: list_fathers(); break;
    case kCmdSon: list_sons(); break;
    case 1500: bridge_call(kPrimShow, 2, st.object, "show:", std::string("met"), st.method); break;
    case 1600: bridge_call(kPrimShow, 2, st.object, "show:", std::string("slt"), st.slot); break;
    // Evaluates the current slot with no further argument and sends the output to the console; a
    // nil result brings a warning.
    case 1606: {
      BridgeOutcome o = bridge_call(72, 2, st.full_name, "gev:", st.slot, std::nullopt, stdout);
      if (!o.value()) warn("QUARN returned NIL on eval slt");
      break;
    }
    // After the reload the header shows the active filter pattern, or the plain column title when
    // there is none; 701 does the same for slots.
    case 700: load_column(kMethodColumn);
      SetText(browser_windows().headers[kMethodColumn],
              display_list(kMethodList).filter.empty() ? "METHOD" : display_list(kMethodList).filter);
      break;
    case 701: load_column(kSlotColumn);
      SetText(browser_windows().headers[kSlotColumn],
              display_list(kSlotList).filter.empty() ? "SLOT" : display_list(kSlotList).filter);
      break;
    // The "filt on" entries of the world, slot and method headers act just like "filt curr": they
    // clear the flag that "filt next" sets.
    case kCmdFilterCurrent: case 2706: case 2709: case 2711: st.filter_next_only = false; break;
    case kCmdFilterNext: st.filter_next_only = true; break;
    // The object column's counterpart of filter_off(): the pattern is cleared first, so the reload
    // brings the unfiltered list.
    case kCmdFilterReset:
      set_filter(display_list(kObjectList), "");
      reset_column(kObjectColumn);
      load_column(kObjectColumn);
      SetText(browser_windows().headers[kObjectColumn], "OBJECT");
      break;
    case 2707: filter_off(kWorldColumn); break;
    case 2710: filter_off(kSlotColumn); break;
    case 2712: filter_off(kMethodColumn); break;
    case 900: case 901: case 902: handle_notice_command(browser_windows().window, command); break;
    default: break;  // 399, 1503, 1506, 1603, 1607, the GUI's popup commands: nothing
  }
}

}  // namespace quarn
