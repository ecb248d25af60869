// The Browser main window: four columns (worlds, objects, slots, methods), each a header edit
// over a list box, the welcome screen, the routing of the program's events, navigation,
// filters typed into the headers, sons expanded and collapsed in the object list, and the
// closing question. Everything here runs on the platform interface, so the headless backend
// exercises the same logic as the desktop.
//
// Invariants:
//  1. Every request to the interpreter goes through sy_funcall (bridge.h).
//  2. The object list box shows one row per entry of `object_rows` (same order): the row text
//     is the entry without its world part, or indented sons; `object_rows` keeps the full
//     name name/world of every row (or the pseudo-entry text), so that selecting a row always
//     names the object that the row shows.
//  3. The Browser window exists at most once per process (xwin: refuses a second one).
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quarn {

inline constexpr char kBrowserClass[] = "TaviWClass";
inline constexpr char kBrowserTitle[] = "QUARN Browser";
inline constexpr char kLogoClass[] = "QuarnLogo";
inline constexpr int kColumnCount = 4;
inline constexpr int kHeaderIdBase = 10202;  // 10202 to 10205
inline constexpr int kListIdBase = 9002;     // 9002 to 9005
inline constexpr int kBrowserWidth = 500;
inline constexpr int kBrowserHeight = 200;

enum BrowserColumn : int { kWorldColumn = 0, kObjectColumn = 1, kSlotColumn = 2, kMethodColumn = 3 };

// The messages the event routing sends to the Browser.
enum BrowserMessage : int {
  kMsgShiftClick = 1123,
  kMsgRightUp = 1124,
  kMsgRightDown = 1125,
  kMsgLeftUp = 1126,
  kMsgLeftDown = 1127,
  kMsgReturn = 1128,
  kMsgSpace = 1132,
  kMsgDoubleClick = 1133,
};

struct BrowserWindows {
  platform::WindowHandle window = platform::kNoHandle;
  platform::WindowHandle headers[kColumnCount] = {};
  platform::WindowHandle lists[kColumnCount] = {};
  platform::WindowHandle logo = platform::kNoHandle;
  std::vector<std::string> object_rows;  // invariant 2
  int start_mode = 0;
  std::string start_database;  // start mode 2: the database named on the command line
  int text_height = 16;
};

BrowserWindows& browser_windows();

// Creates the Browser window with its columns and menus (hidden); kNoHandle when it cannot.
platform::WindowHandle create_browser();
// Start (mode 0, or 2 with `database` named on the command line): creates the Browser, shows
// the welcome screen and runs the event loop until the program ends. 0 when there is no Browser.
int run_browser(int start_mode, const std::string& database);
// The welcome screen over the Browser; removed by the first left click.
void show_welcome_screen();
void remove_welcome_screen();
// The message-loop body (installed as the event router): turns user events into Browser
// messages.
void route_event(const platform::Event& event);
// One Browser message for `control`.
void browser_message(int message, platform::WindowHandle control, const platform::Event& event);

// The column of a header or list control, or -1.
int column_of_header(platform::WindowHandle control);
int column_of_list(platform::WindowHandle control);

// Navigation: makes the row current in its column and loads the columns to its right.
void navigate(int column, int row);
// Reloads a column from the interpreter (the loading table of the Browser).
void load_column(int column);
// Refills a column's list box from its display list.
void refill_column(int column);
// Return in a header: its text becomes the column's filter.
void take_filter(int column);
// Double click on the object list: expands or collapses the sons of the row.
void toggle_sons(int row);
// Lists the fathers (with their trees from show_objtree) or the sons of the current object.
void list_fathers();
void list_sons();
// Resets a column's header to its title (or filter) and empties its list.
void reset_column(int column);
// The title of a column ("WORLD", "OBJECT", "SLOT", "METHOD").
const char* column_title(int column);
// Writes the header texts of the current world, object, slot and method.
void write_world_header();
void write_object_header();
void write_property_header(int column);
// Opens a database (the Load menu, start mode 2): saves an open one first, resets the
// columns, loads the database with TAVI current and fills the world list.
bool open_database(const std::string& path);
// The window title for the open database.
std::string browser_title();

// Closing: the question "Update ODB [%s]?" in a box titled `caption`; Yes writes the database
// back, No leaves the disk as it was; then close: ends the program.
void close_browser_database(const std::string& caption);

// A warning box titled "QUARN Error" (or `caption`) over the Browser.
void warn(const std::string& text, const std::string& caption = "QUARN Error");

}  // namespace quarn
