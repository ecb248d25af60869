// The platform layer: every window operation of the host, Browser, show-window and GUI layers,
// behind one narrow interface with two backends (headless in memory, desktop on wxWidgets).
//
// What crosses this interface: handles (plain numbers), command numbers, control ids, texts,
// rectangles and plain event records. No toolkit type, pointer or id ever crosses it; the
// desktop backend maps command numbers to toolkit ids through its own table.
//
// Contract (numbered; both backends keep every point, the headless tests check them):
//  1. Handles. Windows, controls and menus get handles from one counter that starts at 1 and
//     is never reused within a process; 0 (kNoHandle) means "none". A handle of a destroyed
//     window or menu stays invalid: every operation on it is a harmless no-op that returns the
//     empty value of its type (0, "", false, -1 for rows, nullopt).
//  2. Windows and controls. A top-level window has a class name (e.g. "TaviWClass"), a title,
//     an optional owner and an optional menu bar. A control is a child window of a kind
//     (ControlKind) with a control id, unique among its parent's controls by convention of the
//     caller; GetControl(parent, id) finds the first with that id. Its class name defaults to
//     the kind's name ("Static", "Button", "Edit", "RichEdit", "ListBox", "ComboBox",
//     "Picture"). A window is created hidden unless kStyleVisible is given; controls are
//     created visible unless kStyleHidden is given. Destroying a window destroys its controls
//     first, then delivers kDestroyed for the window itself (controls get none), then
//     forgets its handler.
//  3. Coordinates are pixels. A top-level window's rectangle is in screen coordinates, a
//     control's is relative to its parent's client area. kDefault in a WindowSpec rectangle
//     lets the backend choose (cascade of the toolkit; headless: 0, 0, 300 by 200).
//  4. Lists (ListBox and ComboBox) hold rows of text in insertion order (never sorted) and at
//     most one selected row; -1 means none. Inserting or deleting rows before the selection
//     moves the selection with its row; deleting the selected row clears it. Setting texts,
//     rows or selections from code delivers no event (as a native control does); only user
//     actions deliver events.
//  5. Edits hold plain text with "\n" line ends (never "\r"); positions are character
//     offsets, 0 <= start <= end <= length. Rich edits also keep a colour (black by default)
//     and a character format (CharFormat, the control's own font by default) per character;
//     setting the text resets both. The text of an edit is its "window text".
//  6. Menus. A menu bar or popup menu is a list of items: commands (text and command number),
//     separators and submenus (text and menu handle). A menu may be a submenu of several
//     menus. Removing an item never destroys its submenu; DestroyMenu destroys a menu and,
//     recursively, the submenus that hang in it. Command numbers are the system's own
//     (1 to 65535); a toolkit's reserved ranges are the desktop backend's business.
//  7. Event delivery. Every event that a user action causes is handed to the event router
//     (SetEventRouter) when one is installed, else straight to DispatchEvent. The router is
//     the application's message loop body: it may route, rewrite or drop events, and calls
//     DispatchEvent for those that go to their window. DispatchEvent calls the handler of the
//     event's window, or, when that window has none, of its nearest ancestor that has one
//     (controls without a handler report to their top-level window). While RunModal runs, the
//     router is bypassed (a modal dialog's loop is its own), and user events to windows
//     outside the modal dialog are refused (headless: a script error; desktop: the toolkit
//     disables them). kMenuOpening always goes straight to DispatchEvent, past the router,
//     because the menu waits for its handler before it shows.
//  8. Order of the events of one user gesture (both backends, so that logic above can rely on
//     it):
//       left click on a list row:   kSelectionChanged (only when the selection changed),
//                                   kMouseDown (left, row), kMouseUp (left, row)
//       left click on a button:     kMouseDown, kMouseUp, kCommand (command = the button's id)
//       check box click:            the check state toggles first, then as for a button
//       double click on a list row: the events of a left click, then kDoubleClick (row),
//                                   kMouseUp
//       right click:                kMouseDown (right), kMouseUp (right); the selection of a
//                                   list does not change
//       typing a text into an edit: focus moves there (kFocusLost, kFocusGained), the text
//                                   changes, kTextChanged
//       a key:                      kKeyDown to the focused control (or the given window);
//                                   then a printable character typed into an edit (and
//                                   Return into a multi-line edit that wants it) is inserted
//                                   at the caret, Backspace deletes before it, and
//                                   kTextChanged follows; Left, Right, Home and End
//                                   move the caret of an edit (Home and End within its
//                                   line) and change no text
//       choosing from a menu bar:   kMenuOpening for each menu along the path that is opened
//                                   (the bar's submenu first), then kCommand (control 0)
//     Mouse events carry the position in the client coordinates of the window they happened
//     in and in screen coordinates; on a list, `row` is the row under the pointer (-1 when
//     none).
//  9. Synchronous modal operations. ShowMessageBox, ShowFileOpenDialog, ShowFileSaveDialog,
//     TrackPopupMenu, RunModal and WaitForKey return only when answered. The desktop backend
//     runs a nested toolkit loop. The headless backend never blocks: it takes an answer that
//     the test queued beforehand, else asks its input source (the event script) for more
//     actions while the box is up, else answers with the box's escape answer (Cancel when
//     the box has one, else No, else OK; a dismissed popup menu: 0; a file dialog: nullopt;
//     RunModal: kModalAborted) and records the unanswered box as a fault that tests can read.
// 10. Timers. SetTimer(window, id, ms) (re)starts a repeating timer that delivers kTimer with
//     `command` = id to the window; KillTimer stops it. Destroying a window kills its timers.
//     The headless backend runs timers on a virtual clock that only its driver advances.
// 11. Nothing here prints on standard output; the console stays the terminal the program was
//     started from (standard output), in every backend.
// 12. Single thread: every operation and every event happens on the thread that installed
//     the backend. Handlers may call any operation, including modal ones (nested loops).
//
// Using it (the shape the layers above follow):
//  - A window is made with CreateWindow and a handler; its controls report to that handler
//    unless they get their own. A layer keeps its state in plain code and reads and writes the
//    widgets only through these calls (the humble-dialog rule), so both backends run it alike.
//  - The application's message loop is an event router (SetEventRouter) followed by
//    RunEventLoop; modal dialogs are windows run with RunModal and ended with EndModal.
//  - Tests install the headless backend (headless/headless.h), drive it like a user and read
//    the state back; whole sessions run from an event script (headless/ui_script.h, README).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::platform {

// --- handles, geometry ------------------------------------------------------------------------

using WindowHandle = std::uint32_t;  // a top-level window or a control
using MenuHandle = std::uint32_t;    // a menu bar or popup menu
inline constexpr std::uint32_t kNoHandle = 0;

inline constexpr int kDefault = INT32_MIN;  // "backend's choice" in a rectangle field

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// --- windows and controls ---------------------------------------------------------------------

enum class ControlKind : int {
  kTopWindow = 0,  // a top-level window (frame or dialog)
  kStatic,         // a label
  kButton,         // a push button
  kDefaultButton,  // the push button that Return presses
  kCheckBox,
  kGroupBox,
  kEdit,      // single- or multi-line plain edit (kStyleMultiLine, kStylePassword ...)
  kRichEdit,  // multi-line edit with per-character colours
  kListBox,
  kComboBox,  // drop-down list of rows (no free text)
  kPicture,   // shows an Image
};

// Style bits of a WindowSpec; bits that do not apply to a kind are ignored.
enum StyleBits : unsigned {
  kStyleVisible = 1u << 0,     // top-level windows: shown at creation
  kStyleHidden = 1u << 1,      // controls: hidden at creation
  kStyleCaption = 1u << 2,     // title bar
  kStyleSysMenu = 1u << 3,     // close box
  kStyleSizable = 1u << 4,     // sizing border
  kStyleMinMax = 1u << 5,      // minimise and maximise boxes
  kStyleBorderOnly = 1u << 6,  // a thin border, no title bar
  kStyleDialog = 1u << 7,      // a dialog frame (may be run with RunModal)
  kStyleBorder = 1u << 8,      // controls: a border
  kStyleVScroll = 1u << 9,
  kStyleHScroll = 1u << 10,
  kStyleMultiLine = 1u << 11,  // edits
  kStyleWantReturn = 1u << 12, // multi-line edits: Return inserts a line
  kStylePassword = 1u << 13,   // edits: characters hidden
  kStyleReadOnly = 1u << 14,   // edits
  kStyleAutoHScroll = 1u << 15,
  kStyleTopWindow = kStyleCaption | kStyleSysMenu | kStyleSizable | kStyleMinMax,
};

struct Event;
using WindowHandler = std::function<void(const Event&)>;

struct WindowSpec {
  ControlKind kind = ControlKind::kTopWindow;
  std::string class_name;  // top-level windows: the window class; controls: empty = the kind's
  std::string text;        // the title of a top-level window, the text of a control
  WindowHandle parent = kNoHandle;  // controls: the parent; top-level windows: the owner
  int control_id = 0;               // controls
  Rect rect{kDefault, kDefault, kDefault, kDefault};
  unsigned style = 0;      // StyleBits
  WindowHandler handler;   // optional; see contract point 7
};

// Null handle when the window cannot be made (unknown parent, a control without a parent).
WindowHandle CreateWindow(const WindowSpec& desc);
void DestroyWindow(WindowHandle w);
bool IsWindow(WindowHandle w);
void SetHandler(WindowHandle w, WindowHandler handler);

void ShowWindow(WindowHandle w, bool show);
bool IsVisible(WindowHandle w);
void EnableWindow(WindowHandle w, bool enable);
bool IsEnabled(WindowHandle w);

// The title of a top-level window, the text of a control (edits: the whole text).
void SetText(WindowHandle w, std::string_view text);
std::string GetText(WindowHandle w);
std::string GetClassName(WindowHandle w);
ControlKind GetKind(WindowHandle w);
unsigned GetStyle(WindowHandle w);  // the StyleBits it was created with
int GetControlId(WindowHandle w);
WindowHandle GetParent(WindowHandle w);   // controls: the parent; top-level: kNoHandle
WindowHandle GetOwner(WindowHandle w);    // top-level windows: the owner
WindowHandle GetTopWindow(WindowHandle w);  // the top-level window a control belongs to
WindowHandle GetControl(WindowHandle parent, int control_id);
std::vector<WindowHandle> GetChildren(WindowHandle parent);  // in creation order
std::vector<WindowHandle> GetTopWindows();                   // in creation order
// A word of the caller's own, kept with the window (0 at creation).
void SetUserData(WindowHandle w, std::uintptr_t data);
std::uintptr_t GetUserData(WindowHandle w);

// --- geometry, placement, focus ---------------------------------------------------------------

Rect GetWindowRect(WindowHandle w);  // point 3
Size GetClientSize(WindowHandle w);
// Moves and sizes; `repaint` false moves without repainting (placement modes 1 to 3).
void MoveWindow(WindowHandle w, const Rect& rect, bool repaint);
void LowerWindow(WindowHandle w);  // bottom of the Z order, frame redrawn (cascade placement)
void RaiseWindow(WindowHandle w);
Point ClientToScreen(WindowHandle w, Point p);
Rect GetDesktopRect();
Point GetPointerPosition();  // screen coordinates
void Refresh(WindowHandle w);  // repaint soon

void SetFocus(WindowHandle w);
WindowHandle GetFocus();

// Fonts: the face names the layers ask for ("Arial", "Arial Fett", "Fixedsys", "MS Sans Serif")
// are mapped to the toolkit's fonts by the desktop backend. Height in pixels (a negative height
// is the character height, as the layers give it), width 0 = the face's own.
struct FontSpec {
  std::string face;
  int height = 0;
  int width = 0;
  int points = 0;  // when not 0, the size in points instead of height
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
void SetFont(WindowHandle w, const FontSpec& font);
// The extent of one line of text in the window's font (headless: width x 8, height 16 or the
// font's |height|, deterministic).
Size MeasureText(WindowHandle w, std::string_view line);

// --- lists (ListBox, ComboBox) -------------------------------------------------------------

void ListClear(WindowHandle list);
int ListAppend(WindowHandle list, std::string_view row);  // its index
int ListInsert(WindowHandle list, int index, std::string_view row);  // index -1: at the end
void ListDelete(WindowHandle list, int index);
int ListCount(WindowHandle list);
std::string ListRow(WindowHandle list, int index);
int ListSelection(WindowHandle list);           // -1: none
void ListSelect(WindowHandle list, int index);  // -1: none
int ListRowAt(WindowHandle list, Point client);  // -1: none
void ListSetHorizontalExtent(WindowHandle list, int pixels);  // 0: no horizontal scrolling

// --- edits (Edit, RichEdit) -----------------------------------------------------------------

struct TextRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};
void EditSetSelection(WindowHandle edit, TextRange range);  // the caret is at range.end
TextRange EditGetSelection(WindowHandle edit);
void EditReplaceSelection(WindowHandle edit, std::string_view text);
void EditSetColour(WindowHandle edit, TextRange range, Rgb colour);  // rich edits
Rgb EditGetColour(WindowHandle edit, int position);
// Character formats of rich edits besides the colour: a face name (empty: the control's font;
// mapped by the desktop backend as SetFont does) and a size in points (0: the control's).
struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int points = 0;
  std::string face;
  friend bool operator==(const CharFormat&, const CharFormat&) = default;
};
void EditSetFormat(WindowHandle edit, TextRange range, const CharFormat& format);
CharFormat EditGetFormat(WindowHandle edit, int position);
void EditSetModified(WindowHandle edit, bool modified);
bool EditIsModified(WindowHandle edit);
int EditPositionAt(WindowHandle edit, Point client);  // -1: none

// --- buttons, pictures ------------------------------------------------------------------------

void SetChecked(WindowHandle check_box, bool checked);
bool IsChecked(WindowHandle check_box);

// A picture in 24-bit RGB, rows top to bottom, 3 bytes a pixel, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
void SetPicture(WindowHandle picture, const Image& image);

// --- menus ------------------------------------------------------------------------------------

enum MenuItemFlags : unsigned {
  kMenuGrey = 1u << 0,     // shown disabled
  kMenuChecked = 1u << 1,
  kMenuSeparator = 1u << 2,
};
struct MenuItem {
  std::string text;
  int command = 0;           // 0 for separators and submenus
  MenuHandle submenu = kNoHandle;
  unsigned flags = 0;        // MenuItemFlags
};

MenuHandle CreateMenuBar();
MenuHandle CreatePopupMenu();
void DestroyMenu(MenuHandle menu);  // point 6
bool IsMenu(MenuHandle menu);
void MenuAppend(MenuHandle menu, std::string_view text, int command, unsigned flags = 0);
void MenuAppendSeparator(MenuHandle menu);
void MenuAppendSubmenu(MenuHandle menu, std::string_view text, MenuHandle submenu,
                       unsigned flags = 0);
// Inserts before position `pos` (a position past the end appends).
void MenuInsert(MenuHandle menu, int pos, const MenuItem& item);
void MenuRemoveAt(MenuHandle menu, int pos);
void MenuClear(MenuHandle menu);
int MenuItemCount(MenuHandle menu);
std::optional<MenuItem> MenuItemAt(MenuHandle menu, int pos);
void MenuSetItem(MenuHandle menu, int pos, const MenuItem& item);
// By command number, searched through the submenus too; false when no item has it.
bool MenuEnable(MenuHandle menu, int command, bool enable);
bool MenuCheck(MenuHandle menu, int command, bool checked);
void SetWindowMenu(WindowHandle w, MenuHandle bar);
MenuHandle GetWindowMenu(WindowHandle w);
// Shows `menu` at `screen` for `owner` and waits (point 9); kMenuOpening goes to the owner
// for the menu and for each submenu as it opens. The chosen command, or 0 when dismissed.
// The command is returned, not delivered as an event.
int TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen);

// --- message boxes and file dialogs -------------------------------------------------------------

enum class BoxButtons : int { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class BoxIcon : int { kNone, kInformation, kWarning, kError, kQuestion };
enum class BoxModality : int { kApplication, kTask, kSystem };
enum class BoxAnswer : int { kNone = 0, kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

struct MessageBoxSpec {
  WindowHandle owner = kNoHandle;
  std::string text;
  std::string caption;
  BoxButtons buttons = BoxButtons::kOk;
  BoxIcon icon = BoxIcon::kNone;
  BoxModality modality = BoxModality::kApplication;
};
BoxAnswer ShowMessageBox(const MessageBoxSpec& box);
// The answer a box gets when it is dismissed without a choice (point 9).
BoxAnswer EscapeAnswer(BoxButtons buttons);

struct FileDialogSpec {
  WindowHandle owner = kNoHandle;
  std::string title;
  // Pairs of description and pattern separated by "|", as "Text (*.TXT)|*.txt|All|*.*|".
  std::string filters;
  std::string default_extension;  // without the dot; added to a typed name that has none
  std::string initial_directory;  // empty: the current directory
  bool must_exist = true;         // open dialogs: the chosen file must exist
};
// The chosen path, or nullopt when the user cancelled.
std::optional<std::string> ShowFileOpenDialog(const FileDialogSpec& dialog);
std::optional<std::string> ShowFileSaveDialog(const FileDialogSpec& dialog);

void Beep();

// --- modal dialogs, the event loop, timers ------------------------------------------------------

inline constexpr int kModalAborted = -1;
// Shows `dialog` (a top-level window) modally over its owner and runs until EndModal; returns
// the code given to EndModal (point 9). The dialog is hidden, not destroyed, afterwards.
int RunModal(WindowHandle dialog);
void EndModal(WindowHandle dialog, int code);
// The window whose RunModal is innermost, or kNoHandle.
WindowHandle GetModalWindow();

// Runs the application's event loop until QuitEventLoop; returns its code.
int RunEventLoop();
void QuitEventLoop(int code);

using EventRouter = std::function<void(const Event&)>;
void SetEventRouter(EventRouter router);  // an empty router: events go to DispatchEvent
void DispatchEvent(const Event& event);   // point 7
// Delivers a kCommand event synchronously to `w`'s handler (as a menu choice would, but
// without the router): how one layer sends a numbered command to another's window.
void SendCommand(WindowHandle w, int command);

// Waits for the next key press (any window) and returns its key code; the events that come
// meanwhile are dropped. The stepping display of the evaluator waits with it.
int WaitForKey();

void SetTimer(WindowHandle w, int timer_id, int milliseconds);
void KillTimer(WindowHandle w, int timer_id);
int DoubleClickTime();  // milliseconds

// --- the console ------------------------------------------------------------------------------

// The console is the terminal (point 11); its title is kept here so that every backend can
// report it, and the terminal's own title is set by the host layer.
void SetConsoleTitle(std::string_view title);
std::string GetConsoleTitle();

// --- events -------------------------------------------------------------------------------------

enum class EventKind : int {
  kCommand = 1,       // menu item chosen (control 0) or button pressed (its id)
  kMouseDown,
  kMouseUp,
  kDoubleClick,
  kKeyDown,
  kSelectionChanged,  // a list's selection changed by the user; `row` the new one
  kTextChanged,       // an edit's text changed by the user
  kFocusGained,
  kFocusLost,
  kCloseRequested,    // the user asked to close a top-level window; it stays until destroyed
  kDestroyed,
  kResized,           // `size` the new client size
  kTimer,             // `command` the timer id
  kMenuOpening,       // `menu` is about to open; dynamic menus fill themselves now
};

enum class MouseButton : int { kNone = 0, kLeft, kRight, kMiddle };

enum Modifiers : unsigned {
  kModShift = 1u << 0,
  kModControl = 1u << 1,
  kModAlt = 1u << 2,
  kModBothButtons = 1u << 3,  // left and right button down together
};

// Key codes: letters and digits are their upper-case ASCII codes; the rest as below.
enum KeyCode : int {
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyDelete = 46,
  kKeyF1 = 112,  // F1 to F12 are 112 to 123
  kKeyF12 = 123,
};

struct Event {
  EventKind kind = EventKind::kCommand;
  WindowHandle window = kNoHandle;  // where it happened: the control, or the top-level window
  WindowHandle top = kNoHandle;     // the top-level window of `window`
  int control_id = 0;               // `window`'s control id (0 for top-level windows)
  int command = 0;                  // kCommand: the command number; kTimer: the timer id
  MouseButton button = MouseButton::kNone;
  unsigned modifiers = 0;  // Modifiers
  Point pos;               // mouse: client coordinates of `window`
  Point screen;            // mouse: screen coordinates
  int row = -1;            // lists: the row under the pointer, or the new selection
  int key = 0;             // kKeyDown: the key code
  char ch = 0;             // kKeyDown: the character typed, 0 when none
  MenuHandle menu = kNoHandle;  // kMenuOpening
  Size size;                    // kResized
};

// --- the backend --------------------------------------------------------------------------------

// "headless" or "desktop"; "none" before a backend is installed (every operation is then a
// no-op returning the empty value).
std::string_view BackendName();

}  // namespace quarn::platform
