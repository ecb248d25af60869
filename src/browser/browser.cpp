/*
 * Runs a window of four columns (worlds, objects, slots, methods), each an edit field as header
 * above a list box. route_event turns mouse and key events on these controls into browser_message
 * calls, which lead to navigation, filtering or the expanding of objects. These send requests over
 * the bridge; listing requests fill the display lists, and refill_column copies those into the
 * list boxes. The current selection is kept in browser_state(), the control handles and the full
 * names behind the object rows in `windows`. create_browser has to run first, because the other
 * functions work on the controls it makes.
 */
#include "browser/browser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "browser/bridge.h"
#include "browser/bridge_call.h"
#include "browser/browser_dialogs.h"
#include "browser/browser_menus.h"
#include "browser/browser_state.h"
#include "browser/display_list.h"
#include "browser/welcome_picture.h"
#include "core/interp.h"
#include "core/request_codes.h"
#include "host/input_box_window.h"
#include "host/notice_dialogs.h"
#include "host/placement.h"
#include "host/window_placement.h"
#include "odb/db/database.h"
#include "odb/tree/tree_request.h"

namespace quarn {

using namespace platform;

namespace {

// Depth in the object list is held only as leading blanks in the row text: toggle_sons adds this
// many for sons and later counts blanks to find them again.
constexpr int kSonIndent = 3;
constexpr std::size_t kTreeLinesMax = 100;
constexpr std::size_t kTreeLineMax = 127;

const char* const kTitles[kColumnCount] = {"WORLD", "OBJECT", "SLOT", "METHOD"};
constexpr DisplayListId kListOf[kColumnCount] = {kWorldList, kObjectList, kSlotList, kMethodList};

BrowserWindows windows;
bool suppress_right_down = false;

std::string strip_leading_blanks(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A row of blanks alone counts its whole length as indentation.
int indentation(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(i);
}

// Without a slash, find gives npos and substr returns the whole text, so "part/TAVI" and "part"
// both yield "part".
std::string name_part(const std::string& full) { return full.substr(0, full.find('/')); }
std::string world_part(const std::string& full) {
  std::size_t slash = full.find('/');
  return slash == std::string::npos ? std::string() : full.substr(slash + 1);
}

bool is_pseudo_entry(const std::string& e) { return e == kMoreEntry || e == kBackEntry; }

// The rights text of permit: (" rwx", "Prwx", "rwx", "-w-" ...) as Browser rights bits.
int rights_of(const std::string& text) {
  // The read, write and execute bits record what is denied, so a text too short to judge leaves
  // these three permitted. "Prw-" sets the private bit, is shortened to "rw-" and then adds the
  // execute-denied bit.
  int bits = 0;
  std::string t = text;
  if (t.size() == 4 || (t.size() > 3 && (t[0] == ' ' || t[0] == 'P'))) {
    if (t[0] == 'P') bits |= kRightPrivate;
    t = t.substr(1);
  }
  if (t.size() < 3) return bits;
  if (t[0] != 'r') bits |= kRightReadDenied;
  if (t[1] != 'w') bits |= kRightWriteDenied;
  if (t[2] != 'x') bits |= kRightExecDenied;
  return bits;
}

// A failed call, or one without a value, counts as not traced.
bool traced(const std::string& receiver) {
  BridgeOutcome o = bridge_call(kPrimGettrace, 5, receiver, "gettrace:");
  return o.value() && o.result == "T";
}

void set_header(int column, const std::string& text) { SetText(windows.headers[column], text); }

// The header's title or, when a filter is set, the filter.
std::string title_or_filter(int column) {
  const std::string& f = display_list(kListOf[column]).filter;
  return f.empty() ? kTitles[column] : f;
}

void set_extent_for(int column) {
  WindowHandle list = windows.lists[column];
  // The extent follows the longest row: with more than 16 characters the list can be scrolled
  // sideways, with 16 or fewer the extent goes back to 0.
  std::size_t longest = 0;
  for (int i = 0; i < ListCount(list); ++i) longest = std::max(longest, ListRow(list, i).size());
  ListSetHorizontalExtent(list, longest > 16 ? 256 : 0);
}

// Only a failed call counts here. A request that succeeds with NIL or no value has `ok` set, so an
// empty list prints no message.
bool load_failed(const BridgeOutcome& o, const char* message) {
  if (o.ok) return false;
  std::fputs(message, stdout);
  return true;
}

}  // namespace

BrowserWindows& browser_windows() { return windows; }

const char* column_title(int column) {
  return column >= 0 && column < kColumnCount ? kTitles[column] : "";
}

// The comparison with kNoHandle keeps an empty handle from matching a column that has no control.
int column_of_header(WindowHandle control) {
  for (int c = 0; c < kColumnCount; ++c)
    if (windows.headers[c] == control && control != kNoHandle) return c;
  return -1;
}

int column_of_list(WindowHandle control) {
  for (int c = 0; c < kColumnCount; ++c)
    if (windows.lists[c] == control && control != kNoHandle) return c;
  return -1;
}

void warn(const std::string& text, const std::string& caption) {
  MessageBoxSpec box;
  box.owner = windows.window;
  box.text = text;
  box.caption = caption;
  box.icon = BoxIcon::kWarning;
  ShowMessageBox(box);
}

std::string browser_title() {
  const std::string& path = browser_state().database_path;
  if (path.empty()) return kBrowserTitle;
  return std::string(kBrowserTitle) + " -- ODB: [ " + path + " ]";
}

// --- the columns ---------------------------------------------------------------------------------

void refill_column(int column) {
  WindowHandle list = windows.lists[column];
  ListClear(list);
  const DisplayList& d = display_list(kListOf[column]);
  // object_rows runs parallel to the list box: row i shows the bare name, object_rows[i] keeps the
  // full entry. Paging entries are in both, so the indexes agree. Code that inserts or deletes
  // object rows must change both.
  if (column == kObjectColumn) windows.object_rows = d.entries;
  for (const std::string& e : d.entries)
    ListAppend(list, column == kObjectColumn && !is_pseudo_entry(e) ? name_part(e) : e);
}

// Empties a column without asking the bridge. It is used when the selection that the column
// depended on is gone.
void reset_column(int column) {
  display_list(kListOf[column]).clear();
  if (column == kObjectColumn) windows.object_rows.clear();
  ListClear(windows.lists[column]);
  set_header(column, title_or_filter(column));
}

void load_column(int column) {
  BrowserState& st = browser_state();
  ListClear(windows.lists[column]);
  DisplayList& list = display_list(kListOf[column]);
  list.clear();
  BridgeOutcome o;
  switch (column) {
    case kWorldColumn:
      o = bridge_call(74, 2, "-", "gw:");
      load_failed(o, "Browser-error for loading worlds\n");
      break;
    case kObjectColumn:
      // kTop and kAll list objects of the selected world; the other modes list relatives of
      // mode_object, which must therefore be set before the column is loaded.
      if (st.mode == ObjectListMode::kTop || st.mode == ObjectListMode::kAll) {
        bool top = st.mode == ObjectListMode::kTop;
        o = bridge_call(74, top ? 6 : 3, st.world, top ? "topobj:" : "gow:");
        load_failed(o, "Browser-error for loading objects\n");
      } else {
        const char* kind = st.mode == ObjectListMode::kSup ? "sup" : "son";
        o = bridge_call(kPrimObidx, 1, st.mode_object, "obidx:", std::string(kind));
        load_failed(o, "Browser-error for loading objekts\n");
      }
      break;
    case kSlotColumn:
      o = bridge_call(kPrimObidx, 1, st.full_name, "obidx:", std::string("slt"));
      load_failed(o, "Browser-error for loading slots\n");
      break;
    case kMethodColumn:
      o = bridge_call(kPrimObidx, 1, st.full_name, "obidx:", std::string("met"));
      load_failed(o, "Browser-error for loading methods\n");
      break;
    default:
      std::fputs("No User Update\n", stdout);
      return;
  }
  // A failing request may have left entries behind; clearing again makes the column empty instead
  // of partly filled.
  if (!o.ok) list.clear();
  refill_column(column);
}

// --- headers -------------------------------------------------------------------------------------

void write_world_header() {
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.world, "permit:", std::string("sta"));
  // The permit: text was copied into `o`, so the further bridge call made by traced() cannot
  // disturb it. Without a value no right is shown as denied.
  st.world_rights = (o.value() ? rights_of(o.text) : 0) | (traced(st.world) ? kRightTraced : 0);
  // An untraced world TAVI with writing denied gives "TAVI -r-x".
  std::string h = st.world + " ";
  h += (st.world_rights & kRightTraced) ? 'T' : '-';
  h += (st.world_rights & kRightReadDenied) ? '-' : 'r';
  h += (st.world_rights & kRightWriteDenied) ? '-' : 'w';
  h += (st.world_rights & kRightExecDenied) ? '-' : 'x';
  set_header(kWorldColumn, h);
}

void write_object_header() {
  BrowserState& st = browser_state();
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.full_name, "permit:", std::string("sta"));
  std::string rights = o.value() ? o.text : "";
  bool t = traced(st.full_name);
  st.object_rights = rights_of(rights) | (t ? kRightTraced : 0);
  // The world is shown only for an object outside the current one. With rights " rwx" an untraced
  // object reads "part - rwx" or "part/OTHER - rwx".
  std::string shown = world_part(st.full_name) == tree_current_world() ? st.object : st.full_name;
  set_header(kObjectColumn, shown + (t ? " T" : " -") + rights);
}

void write_property_header(int column) {
  BrowserState& st = browser_state();
  bool slot = column == kSlotColumn;
  const std::string& name = slot ? st.slot : st.method;
  // Slots and methods share the request; the first argument tells which kind the name in the
  // second belongs to.
  BridgeOutcome o = bridge_call(kPrimPermit, 0, st.full_name, "permit:",
                                std::string(slot ? "staslt" : "stamet"), name);
  std::string rights = o.value() ? o.text : "";
  int bits = rights_of(rights);
  (slot ? st.slot_rights : st.method_rights) = bits;
  set_header(column, name + " " + rights);
  set_privacy_item((bits & kRightPrivate) != 0);
}

// --- navigation ----------------------------------------------------------------------------------

namespace {

void select_world(const std::string& world) {
  BrowserState& st = browser_state();
  st.world = cut_state_name(world);
  bridge_call(kPrimChw, 0, st.world, "chw:");
  // Back to the top objects before loading: a mode left from a list of sons or fathers would make
  // load_column ask for the relatives of an object chosen earlier.
  st.mode = ObjectListMode::kTop;
  // With full_name empty, list_sons and list_fathers return at once until an object has been
  // selected in the new world.
  st.object.clear();
  st.full_name.clear();
  st.slot.clear();
  st.method.clear();
  load_column(kObjectColumn);
  write_world_header();
  set_header(kObjectColumn, title_or_filter(kObjectColumn));
  reset_column(kSlotColumn);
  reset_column(kMethodColumn);
}

void select_object(const std::string& entry) {
  BrowserState& st = browser_state();
  // An entry without a world belongs to the selected one: "part" becomes "part/TAVI" while TAVI is
  // selected.
  std::string full = entry.find('/') != std::string::npos ? entry : entry + "/" + st.world;
  st.full_name = cut_state_full_name(full);
  st.object = cut_state_name(name_part(full));
  st.slot.clear();
  st.method.clear();
  // The header and both loads read st.full_name, so the state has to be set before this point.
  write_object_header();
  load_column(kMethodColumn);
  load_column(kSlotColumn);
  set_header(kSlotColumn, title_or_filter(kSlotColumn));
  set_header(kMethodColumn, title_or_filter(kMethodColumn));
  // While a dialog waits for an object, the selection is handed to it as well; the columns have
  // been updated by then.
  if (st.pick == PickMode::kObject) pick_into_dialog(st.full_name);
}

void select_property(int column, const std::string& name) {
  BrowserState& st = browser_state();
  if (column == kSlotColumn) {
    st.slot = st.slot_arg = cut_state_name(name);
  } else {
    st.method = st.method_arg = cut_state_name(name);
  }
  write_property_header(column);
  // Only the matching kind is handed over: a click on a method while a slot is being picked just
  // selects the method.
  if (st.pick == (column == kSlotColumn ? PickMode::kSlot : PickMode::kMethod))
    pick_into_dialog(st.full_name, name);
}

}  // namespace

void navigate(int column, int row) {
  if (column < 0 || column >= kColumnCount) {
    std::fputs("No User Update\n", stdout);
    return;
  }
  WindowHandle list = windows.lists[column];
  // Events can carry row -1 or a row past the end; both are ignored and the selection stays.
  if (row < 0 || row >= ListCount(list)) return;
  std::string e = strip_leading_blanks(ListRow(list, row));
  // Paging entries are handled before the switch, since they name no object: the display list
  // moves by a page and the selection in the browser state is unchanged.
  if (is_pseudo_entry(e)) {
    scanFromRidorid(e == kMoreEntry ? kNextPage : kPreviousPage, display_list(kListOf[column]));
    refill_column(column);
    return;
  }
  switch (column) {
    case kWorldColumn: select_world(e); break;
    case kObjectColumn: {
      // The row text may lack the world, so the full entry is taken from object_rows; the shown
      // text serves only when no entry exists for the row.
      std::string full = row < static_cast<int>(windows.object_rows.size())
                             ? strip_leading_blanks(windows.object_rows[row]) : e;
      select_object(full);
      break;
    }
    default: select_property(column, e); break;
  }
}

// --- filters -------------------------------------------------------------------------------------

void take_filter(int column) {
  BrowserState& st = browser_state();
  DisplayList& list = display_list(kListOf[column]);
  // The header doubles as the input field: whatever text stands in it becomes the filter of the
  // column's list.
  set_filter(list, GetText(windows.headers[column]));
  switch (column) {
    case kWorldColumn:
      // With a database path known, the load: request is repeated before the worlds are listed
      // under the new filter.
      if (!st.database_path.empty())
        bridge_call(kPrimLoad, 1, st.database_path, "load:", std::string("TAVI"));
      load_column(kWorldColumn);
      // The reloaded world list has no selection yet, so the columns to its right are emptied.
      for (int c = kObjectColumn; c < kColumnCount; ++c) reset_column(c);
      set_header(kWorldColumn, title_or_filter(kWorldColumn));
      break;
    case kObjectColumn:
      reset_column(kSlotColumn);
      reset_column(kMethodColumn);
      // In a list of relatives the header names the object they belong to, which replaces the
      // filter text just typed.
      if (st.mode == ObjectListMode::kSup || st.mode == ObjectListMode::kSon)
        set_header(kObjectColumn, (st.mode == ObjectListMode::kSup ? "son:" : "sup:") +
                                      name_part(st.mode_object));
      else
        set_header(kObjectColumn, title_or_filter(kObjectColumn));
      // With filter_next_only set, the filter is only stored and the rows stay as they are; a
      // later load finds it in the display list.
      if (!st.filter_next_only) load_column(kObjectColumn);
      break;
    default:
      load_column(column);
      break;
  }
}

// --- sons and fathers ----------------------------------------------------------------------------

void toggle_sons(int row) {
  BrowserState& st = browser_state();
  WindowHandle list = windows.lists[kObjectColumn];
  if (row < 0 || row >= ListCount(list)) return;
  std::string text = ListRow(list, row);
  std::string entry = strip_leading_blanks(text);
  if (is_pseudo_entry(entry)) return;
  std::string full = row < static_cast<int>(windows.object_rows.size())
                         ? strip_leading_blanks(windows.object_rows[row]) : entry;
  if (full.find('/') == std::string::npos) full += "/" + st.world;
  int indent = indentation(text);
  // A deeper row directly below means that the object is already expanded, so this call collapses
  // it. Everything deeper goes, down to the first row at the same or a smaller depth: with rows
  // "a", "   b", "      c", "d", toggling "a" removes b and c.
  if (row + 1 < ListCount(list) && indentation(ListRow(list, row + 1)) > indent) {
    while (row + 1 < ListCount(list) && indentation(ListRow(list, row + 1)) > indent) {
      // The index does not advance, because the next row moves up into the deleted place.
      ListDelete(list, row + 1);
      windows.object_rows.erase(windows.object_rows.begin() + row + 1);
    }
    set_header(kObjectColumn, entry);
    set_extent_for(kObjectColumn);
    return;
  }
  BridgeOutcome o = bridge_call(kPrimObidx, 1, full, "obidx:", std::string("son"), std::string("--"));
  (void)o;
  // The sons go into the list box only; the display list keeps the page that was loaded.
  std::vector<std::string> sons;
  if (sy_result != nullptr) {
    // A list is walked from its first element; a result that is not a list is walked from the
    // value itself.
    const Val* first = sy_result->Typ == T_LIST ? sub_of(sy_result) : sy_result;
    for (const Val* e = first; e != nullptr && !is_one(e); e = e->next) {
      std::string t = element_text(e);
      if (!t.empty()) sons.push_back(t);
    }
  }
  // An object three blanks deep gets its sons at six blanks.
  std::string pad(static_cast<std::size_t>(indent + kSonIndent), ' ');
  int at = row + 1;
  for (const std::string& son : sons) {
    // The world is left out of the shown text only for sons in the selected world; object_rows
    // receives the name as returned, so a later click still finds the right object.
    std::string shown = world_part(son) == st.world ? name_part(son) : son;
    ListInsert(list, at, pad + shown);
    windows.object_rows.insert(windows.object_rows.begin() + at, pad + son);
    ++at;
  }
  // From here on, a reload of the object column lists the sons of this object and no longer the
  // earlier selection.
  st.mode = ObjectListMode::kSon;
  st.mode_object = full;
  set_header(kObjectColumn, "sup:" + name_part(full));
  set_extent_for(kObjectColumn);
}

void list_sons() {
  BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  // Unless the settings hold the pattern, a filter typed for the previous list is dropped before
  // the sons are loaded.
  if (!st.settings.hold_pattern) set_filter(display_list(kObjectList), "");
  st.mode = ObjectListMode::kSon;
  st.mode_object = st.full_name;
  load_column(kObjectColumn);
  set_header(kObjectColumn, "sup:" + st.object);
  reset_column(kSlotColumn);
  reset_column(kMethodColumn);
}

// Works in two stages: obidx: yields the names of the fathers, then show_objtree is evaluated for
// each and the tree is read from the file "shtree" in the working directory. The collected lines
// replace the object rows directly; the display list is not refilled.
void list_fathers() {
  BrowserState& st = browser_state();
  if (st.full_name.empty()) return;
  BridgeOutcome o = bridge_call(kPrimObidx, 1, st.full_name, "obidx:", std::string("sup"),
                                std::string("--"));
  if (!o.ok) {
    std::fputs("Browser error in loading sups\n", stdout);
    return;
  }
  // The names are copied out of sy_result first, because each show_objtree call below replaces it.
  std::vector<std::string> fathers;
  if (sy_result != nullptr) {
    const Val* first = sy_result->Typ == T_LIST ? sub_of(sy_result) : sy_result;
    for (const Val* e = first; e != nullptr && !is_one(e); e = e->next)
      if (std::string t = element_text(e); !t.empty()) fathers.push_back(t);
  }
  std::vector<std::string> lines;
  for (const std::string& father : fathers) {
    BridgeOutcome t = bridge_call(kBridgeMethodCode, 0, father, "show_objtree");
    if (!t.ok) {
      std::fputs("Browser-error in loading fathers\n", stdout);
      // One father that fails is skipped; the trees of the others are still listed.
      continue;
    }
    std::ifstream in("shtree");
    if (!in) {
      std::fputs("shtree open error\n", stdout);
      continue;
    }
    // `lines` collects over all fathers, so the limit of 100 holds for the whole list and not for
    // each tree.
    for (std::string line; std::getline(in, line) && lines.size() < kTreeLinesMax;) {
      if (line.size() > kTreeLineMax) line.resize(kTreeLineMax);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      if (!strip_leading_blanks(line).empty()) lines.push_back(line);
    }
  }
  st.mode = ObjectListMode::kSup;
  st.mode_object = st.full_name;
  WindowHandle list = windows.lists[kObjectColumn];
  ListClear(list);
  windows.object_rows.clear();
  for (const std::string& line : lines) {
    std::string entry = strip_leading_blanks(line);
    // The blanks before the name carry the shape of the tree, so they are kept in the row and in
    // object_rows.
    std::string pad = line.substr(0, line.size() - entry.size());
    std::string shown = world_part(entry) == st.world ? name_part(entry) : entry;
    ListAppend(list, pad + shown);
    windows.object_rows.push_back(pad + (entry.find('/') == std::string::npos
                                             ? entry + "/" + st.world : entry));
  }
  set_extent_for(kObjectColumn);
  set_header(kObjectColumn, "son:" + st.object);
  reset_column(kSlotColumn);
  reset_column(kMethodColumn);
}

// --- databases and closing -------------------------------------------------------------------

bool open_database(const std::string& path) {
  BrowserState& st = browser_state();
  // The open database is saved before the columns are cleared and another one is loaded.
  if (g.odb_open) bridge_call(2, 0, "-", "save:");
  for (int c = 0; c < kColumnCount; ++c) {
    set_filter(display_list(kListOf[c]), "");
    reset_column(c);
  }
  // Selection, mode and rights return to their defaults. Settings, `running` and `up` describe the
  // session and not the database, so they are carried over.
  BrowserState fresh;
  fresh.settings = st.settings;
  fresh.running = st.running;
  fresh.up = st.up;
  st = fresh;
  // A database named by its file (on the command line) is kept as its directory, the form
  // that the catalogue lists.
  std::string dir = path;
  // "/db/parts/parts.qrn" becomes "/db/parts". A file without a directory, or directly under the
  // root, keeps its full text. The length test also keeps the subtraction in compare from wrapping
  // around.
  if (dir.size() > 4 && dir.compare(dir.size() - 4, 4, ".qrn") == 0) {
    std::size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) dir.resize(slash);
  }
  st.database_path = cut_state_full_name(dir);
  // browser_title reads database_path, so the path has to be set before the title.
  SetText(windows.window, browser_title());
  BridgeOutcome o = bridge_call(kPrimLoad, 1, st.database_path, "load:", std::string("TAVI"));
  st.world = "TAVI";
  // The world list is loaded whether or not the database opened; the return value alone tells the
  // caller of a failure.
  load_column(kWorldColumn);
  return o.value();
}

void close_browser_database(const std::string& caption) {
  BrowserState& st = browser_state();
  if (g.odb_open) {
    MessageBoxSpec box;
    box.owner = windows.window;
    box.text = "Update ODB [" + (st.database_path.empty() ? database_dir() : st.database_path) + "]?";
    box.caption = caption;
    box.buttons = BoxButtons::kYesNo;
    box.icon = BoxIcon::kQuestion;
    // Any answer but Yes discards the changes. This is settled before the close: request below,
    // which ends the program.
    if (ShowMessageBox(box) == BoxAnswer::kYes) {
      database_write_back(kSaveModeSave);
    } else {
      database_discard();
    }
  }
  // Cleared before the request, since the installed exit may end the process and close: then never
  // returns.
  st.running = false;
  bridge_call(kPrimClose, 0, "-", "close:");
}

// --- window and events ----------------------------------------------------------------------

namespace {

void layout_columns(Size client) {
  int w = client.width / kColumnCount;
  int header_h = windows.text_height + 9;
  int list_y = windows.text_height + 11;
  // A window lower than the header row would give a negative height; the list then gets 0.
  int list_h = std::max(0, client.height - windows.text_height - 11);
  for (int c = 0; c < kColumnCount; ++c) {
    // Multiplying before dividing spreads the remainder over the columns: a width of 403 puts them
    // at x = 1, 101, 202 and 303.
    int x = c * client.width / kColumnCount + 1;
    MoveWindow(windows.headers[c], {x, 1, w - 1, header_h}, false);
    MoveWindow(windows.lists[c], {x, list_y, w - 1, list_h}, false);
  }
}

void on_browser_event(const Event& e) {
  switch (e.kind) {
    case EventKind::kCommand:
      if (e.control_id == 0) run_command(e.command);
      else handle_notice_command(windows.window, e.command);
      break;
    case EventKind::kMenuOpening:
      on_menu_opening(e.menu);
      break;
    case EventKind::kResized:
      layout_columns(e.size);
      break;
    case EventKind::kCloseRequested:
      // Only destroys the window; the question about saving follows when the kDestroyed event
      // arrives.
      DestroyWindow(windows.window);
      break;
    case EventKind::kDestroyed:
      // The test leaves out destroyed windows other than the main one. The handle is cleared
      // first, so that the message box does not take a destroyed window as its owner.
      if (e.window == windows.window) {
        windows.window = kNoHandle;
        close_browser_database("Bye QUARN");
      }
      break;
    case EventKind::kFocusLost:
      // Only the highlight goes when a list loses the focus; the selection in the browser state
      // remains.
      if (column_of_list(e.window) >= 0) ListSelect(e.window, -1);
      break;
    case EventKind::kFocusGained:
      // An empty world list of an open database invites the user to make a world.
      if (e.window == windows.lists[kWorldColumn] && g.odb_open &&
          ListCount(e.window) == 0 && !browser_state().database_path.empty())
        run_command(302);
      break;
    default:
      break;
  }
}

WindowHandle make_control(ControlKind kind, int id, unsigned style, const char* text) {
  WindowSpec spec;
  spec.kind = kind;
  spec.parent = windows.window;
  spec.control_id = id;
  spec.style = style;
  spec.text = text;
  // A provisional size: create_browser calls layout_columns once all controls exist.
  spec.rect = {0, 0, 10, 10};
  return CreateWindow(spec);
}

}  // namespace

WindowHandle create_browser() {
  // There is one Browser at a time. A second request gets kNoHandle, just as a failed creation
  // does.
  if (windows.window != kNoHandle && IsWindow(windows.window)) return kNoHandle;
  windows = BrowserWindows{};
  WindowSpec spec;
  spec.class_name = kBrowserClass;
  spec.text = kBrowserTitle;
  spec.rect = {kDefault, kDefault, kBrowserWidth, kBrowserHeight};
  spec.style = kStyleTopWindow;
  spec.handler = on_browser_event;
  windows.window = CreateWindow(spec);
  if (windows.window == kNoHandle) return kNoHandle;
  reset_display_lists();
  // layout_columns derives the header height and the list position from this value, so it is
  // measured before the layout.
  windows.text_height = MeasureText(windows.window, "M").height;
  FontSpec header_font{"Arial Fett", -12, 6};
  FontSpec list_font{"Arial", -11, 7};
  for (int c = 0; c < kColumnCount; ++c) {
    windows.headers[c] = make_control(ControlKind::kEdit, kHeaderIdBase + c,
                                      kStyleBorder | kStyleAutoHScroll, kTitles[c]);
    windows.lists[c] = make_control(ControlKind::kListBox, kListIdBase + c,
                                    kStyleBorder | kStyleVScroll | kStyleHScroll, "");
    SetFont(windows.headers[c], header_font);
    SetFont(windows.lists[c], list_font);
  }
  layout_columns(GetClientSize(windows.window));
  build_popup_menus();
  SetWindowMenu(windows.window, build_menu_bar());
  ListSelect(windows.lists[kWorldColumn], 0);
  place_window(kNoHandle, windows.window, -110, kPlaceRight);
  // The link gives other modules access through callbacks. They read the state when they are
  // called, so they follow later changes of the window and of `up` and `running`.
  BrowserLink link;
  link.is_up = [] { return browser_state().up != 0; };
  link.is_running = [] { return browser_state().running; };
  link.window = [] { return windows.window; };
  link.str_to_value = [](const std::string& object, const std::string& quoted) {
    BridgeOutcome o = bridge_call(kBridgeMethodCode, 0, object, "StrToValue",
                                  std::string("input:"), quoted);
    return o.value();
  };
  set_browser_link(link);
  return windows.window;
}

void show_welcome_screen() {
  WindowSpec spec;
  spec.class_name = kLogoClass;
  spec.text = std::string(42, ' ') + "Welcome to" + std::string(24, ' ');
  spec.parent = windows.window;
  Image picture = welcome_picture();
  spec.rect = {kDefault, kDefault, picture.width, picture.height};
  spec.style = kStyleVisible | kStyleCaption;
  windows.logo = CreateWindow(spec);
  WindowSpec pic;
  pic.kind = ControlKind::kPicture;
  pic.parent = windows.logo;
  pic.rect = {0, 0, picture.width, picture.height};
  WindowHandle p = CreateWindow(pic);
  SetPicture(p, picture);
  BrowserState& st = browser_state();
  // From here the link reports the Browser as running and, with `up` nonzero, as up, although the
  // main window is shown only after the welcome window is gone.
  st.running = true;
  st.up = 2;
}

void remove_welcome_screen() {
  // A repeated call does nothing, so the start database cannot be opened twice this way.
  if (windows.logo == kNoHandle) return;
  DestroyWindow(windows.logo);
  windows.logo = kNoHandle;
  place_window(kNoHandle, windows.window, 0, kPlaceRight);
  // The main window becomes visible only now, followed by the message input box that it owns.
  ShowWindow(windows.window, true);
  open_message_input_box(windows.window);
  if (windows.start_mode == 2 && !windows.start_database.empty())
    open_database(windows.start_database);
}

void browser_message(int message, WindowHandle control, const Event& e) {
  int list_col = column_of_list(control);
  int header_col = column_of_header(control);
  switch (message) {
    case kMsgRightUp:
      if (list_col >= 0) open_context_menu(list_col, e.screen);
      break;
    case kMsgRightDown:
      if (list_col >= 0) {
        if (e.row >= 0) {
          // The press already selects the row, so the context menu opened on release finds the
          // browser state set to the entry under the pointer.
          ListSelect(control, e.row);
          navigate(list_col, e.row);
        }
      } else if (header_col >= 0) {
        open_header_menu(header_col, e.screen);
        // The old title or filter is removed and the field gets the focus, ready for a new filter;
        // Return then hands the text to take_filter.
        SetText(control, "");
        SetFocus(control);
      }
      break;
    case kMsgLeftDown:
      if (list_col >= 0 && e.row >= 0) navigate(list_col, e.row);
      break;
    case kMsgReturn:
      if (header_col >= 0) take_filter(header_col);
      break;
    case kMsgDoubleClick:
      // Double clicks count only in the object column, where they expand or collapse a row.
      if (list_col == kObjectColumn && e.row >= 0) toggle_sons(e.row);
      break;
    default:
      break;
  }
}

void route_event(const Event& e) {
  if (e.kind == EventKind::kCloseRequested) {
    std::printf("CLOSE msg.hwnd=%u logohwnd=%u\n", e.window, windows.logo);
    std::fflush(stdout);
  }
  // True for controls inside the main window, not for the window itself nor for other top-level
  // windows.
  bool on_browser_child = windows.window != kNoHandle && e.top == windows.window &&
                          e.window != windows.window;
  // A case that returns has consumed the event; one that breaks passes it on to DispatchEvent for
  // normal handling.
  switch (e.kind) {
    case EventKind::kKeyDown:
      if (e.key == kKeyReturn && on_browser_child) {
        browser_message(kMsgReturn, e.window, e);
        return;
      }
      break;
    case EventKind::kDoubleClick:
      if (on_browser_child) {
        browser_message(kMsgDoubleClick, e.window, e);
        return;
      }
      break;
    case EventKind::kMouseUp:
      if (e.button == MouseButton::kRight && on_browser_child) {
        browser_message(kMsgRightUp, e.window, e);
        return;
      }
      break;
    case EventKind::kMouseDown:
      if (e.button == MouseButton::kLeft) {
        // A left press in any window ends the welcome screen, and a press on a Browser control is
        // still handled afterwards.
        if (windows.logo != kNoHandle) remove_welcome_screen();
        if (on_browser_child) {
          browser_message(kMsgLeftDown, e.window, e);
          return;
        }
      } else if (e.button == MouseButton::kRight && on_browser_child) {
        if (suppress_right_down) {
          suppress_right_down = false;
          return;
        }
        browser_message(kMsgRightDown, e.window, e);
        return;
      }
      break;
    default:
      break;
  }
  DispatchEvent(e);
}

int run_browser(int start_mode, const std::string& database) {
  if (create_browser() == kNoHandle) return 0;
  // Stored after create_browser, which resets `windows` and would wipe the start values. They are
  // used when the welcome window is removed.
  windows.start_mode = start_mode;
  windows.start_database = database;
  SetEventRouter(route_event);
  show_welcome_screen();
  return RunEventLoop();
}

}  // namespace quarn
