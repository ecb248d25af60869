// The Browser's menus and commands: the menu bar, the numbered popup menus (context menus of
// the columns, header filter menus and their submenus), the menus filled from the database
// (fathers, sons, the user entries of ObjMenu/TAVI, SltMenu/TAVI and MetMenu/TAVI), the Load
// menu from the database catalogue "ODB.qrn", and what every command does.
//
// Invariants:
//  1. The popup table is built once per Browser; every number of the table names one menu.
//  2. The user-entry menus hand out at most kUserEntryMax command numbers each, from their own
//     base, so that the three ranges never overlap.
//  3. The Load menu holds at most kLoadEntries database commands (41000 upwards), then
//     "OtherODB..." (41010); its items are the catalogue lines whose database file exists.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quarn {

inline constexpr int kPopupCount = 42;
inline constexpr int kUserEntryMax = 20;
inline constexpr int kLoadEntries = 10;
inline constexpr int kCatalogueLinesMax = 49;
inline constexpr char kOtherOdb[] = "OtherODB...";
inline constexpr char kCatalogueBroken[] = "ODB.qrn registry is not correctly installed.";

// Command numbers the window logic refers to.
enum BrowserCommand : int {
  kCmdUpdate = 40010,
  kCmdSave = 40011,
  kCmdMsgInputBox = 40007,
  kCmdMsgInputObject = 2401,
  kCmdOutputFile = 40006,
  kCmdConsoleOutput = 40014,
  kCmdSettings = 40012,
  kCmdCloseQuarn = 40008,
  kCmdExitBrowser = 399,
  kCmdAbout = 10000,
  kCmdLoadFirst = 41000,
  kCmdOtherOdb = 41010,
  kCmdTopObjects = 300,
  kCmdAllObjects = 301,
  kCmdMakeWorld = 302,
  kCmdDeleteWorld = 303,
  kCmdWorldTrace = 304,
  kCmdTracedObjects = 305,
  kCmdFather = 500,
  kCmdSon = 600,
  kCmdPrivate = 1403,
  kCmdPublic = 1404,
  kCmdObjMenuBase = 2510,
  kCmdSltMenuBase = 2530,
  kCmdMetMenuBase = 2550,
  kCmdFilterCurrent = 2703,
  kCmdFilterNext = 2704,
  kCmdFilterReset = 2705,
};

// Builds the popup table (and fills the Load menu from the catalogue).
void build_popup_menus();
void destroy_popup_menus();
platform::MenuHandle popup_menu(int number);
// The menu bar of the Browser (File and Help).
platform::MenuHandle build_menu_bar();

// A menu is about to open: the dynamic ones fill themselves.
void on_menu_opening(platform::MenuHandle menu);
// The context menu of a column (right button released over its list) at `screen`.
void open_context_menu(int column, platform::Point screen);
// The filter menu of a column's header.
void open_header_menu(int column, platform::Point screen);
// Carries out a command of the menu bar or a popup menu.
void run_command(int command);
// Shows the right priv/publ item in the slot-and-method permit menu.
void set_privacy_item(bool is_private);

// --- the database catalogue ----------------------------------------------------------------------

// Where the Browser reads "ODB.qrn": the catalogue of init: when that file exists, else
// "ODB.qrn" in the current directory. The write-back goes to the same file, or, when neither
// exists, to the catalogue of init:.
std::string catalogue_path();
// The database file a catalogue line D names: D/<last component of D>.qrn.
std::string database_file_of(const std::string& dir);
// The Load menu's database paths, in order.
const std::vector<std::string>& load_menu_paths();
// Rewrites the catalogue: `current` first, then the Load menu's paths, skipping any equal
// (ignoring case) to a line already written; after kCatalogueLinesMax lines, "OtherODB...".
// Nothing when `current` is "OtherODB...". False (message on the error stream, program ended
// with status 1) when the file cannot be written.
bool write_catalogue_back(const std::string& current);

}  // namespace quarn
