// The headless backend: every window, control, menu and box lives in memory, so that the layers
// above run and are tested without a display. Tests (and the event script, ui_script.h) drive
// it as a user would and read its state back.
//
// Invariants (besides those of platform.h):
//  1. Nothing blocks. A modal operation (box, file dialog, popup menu, RunModal, WaitForKey)
//     first takes the oldest queued answer of its kind; else, while an input source is set, it
//     calls the source for one more user action at a time until it is answered; else it takes
//     the escape answer and records a fault (Faults()).
//  2. Driving calls act only on visible, enabled windows, and while a modal dialog runs only
//     on that dialog and its controls (and on the box, file dialog or popup that is up). A call
//     that cannot act returns false, changes nothing, and leaves the reason in LastError().
//  3. Geometry is deterministic: a list row is 16 pixels high, a character 8 pixels wide,
//     row r of a list lies at client point (4, 16 r + 8); a top-level window's client origin
//     is its rectangle's origin.
//  4. Time is virtual: it starts at 0 and moves only by AdvanceTime, which fires due timers in
//     order of their due time (then of their start).
//  5. The dump (DumpWindow, DumpMenu, DumpUp) shows no handle, pointer, pixel or time: the
//     same session gives the same text on every machine.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/ui_driver.h"

namespace quarn::platform {

class HeadlessBackend final : public Backend, public UiDriver {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // --- driving: user actions (invariant 2) -------------------------------------------------
  bool Click(WindowHandle w, MouseButton button = MouseButton::kLeft, unsigned modifiers = 0) override;
  bool ClickRow(WindowHandle list, int row, MouseButton button = MouseButton::kLeft,
                unsigned modifiers = 0) override;
  bool DoubleClick(WindowHandle w) override;
  bool DoubleClickRow(WindowHandle list, int row) override;
  // Focuses the edit, replaces its whole text (as select-all and typing would), kTextChanged.
  bool TypeText(WindowHandle edit, std::string_view text) override;
  // A key to `w` (kNoHandle: the focused window, else the newest top-level window). When a
  // WaitForKey is waiting, the key answers it instead.
  bool PressKey(WindowHandle w, int key, char ch = 0) override;
  // Chooses a command of `w`'s menu bar: by number (searched as ChooseFromMenu does) or by a
  // path of item texts. kMenuOpening goes to `w` for every menu opened on the way.
  bool ChooseMenuCommand(WindowHandle w, int command) override;
  bool ChooseMenuPath(WindowHandle w, const std::vector<std::string>& path) override;
  bool RequestClose(WindowHandle w) override;  // the user clicks the close box: kCloseRequested
  void AdvanceTime(int milliseconds) override;

  // --- driving: answers ----------------------------------------------------------------------
  // Answers given ahead, taken by the next operations of their kind (invariant 1).
  void QueueBoxAnswer(BoxAnswer answer) override;
  void QueueFileAnswer(std::optional<std::string> path) override;
  void QueuePopupChoice(PopupChoice choice) override;
  void QueueKey(int key);
  std::size_t QueuedAnswers() const;  // all kinds together
  using AnswerKind = platform::AnswerKind;
  std::size_t QueuedAnswersOf(AnswerKind kind) const override;
  void ClearQueuedAnswers();

  // What is up now (innermost), for answering it while it waits.
  bool BoxIsUp() const override;
  bool FileDialogIsUp() const override;
  bool PopupIsUp() const override;
  bool WaitingForKey() const override;
  // Answer what is up; false (LastError) when nothing of that kind is up or the answer does
  // not fit (a button the box has not, an item the menu has not).
  bool AnswerBox(BoxAnswer answer) override;
  bool AnswerFileDialog(std::optional<std::string> path) override;
  bool AnswerPopup(const PopupChoice& choice) override;
  bool AnswerKey(int key) override;

  // The source of further user actions while something modal waits: performs one action and
  // returns true, or returns false when it has no more (then the escape answer is taken).
  void SetInputSource(InputSource source) override;

  // --- observing -------------------------------------------------------------------------------
  const std::vector<ShownBox>& BoxLog() const;
  const std::vector<ShownFileDialog>& FileDialogLog() const;
  // Called whenever a box or file dialog has been answered (the event script prints them).
  void SetAnswerObserver(AnswerObserver observer) override;
  int BeepCount() const;
  // The picture a Picture control shows (empty for any other window).
  Image PictureOf(WindowHandle picture) const;
  // Faults: boxes left unanswered, popup choices that matched no item. TakeFaults empties.
  std::vector<std::string> TakeFaults() override;
  const std::string& LastError() const override;
  int Now() const;  // the virtual clock, in milliseconds

  // --- finding and dumping (invariant 5) ------------------------------------------------------
  // The newest live top-level window whose class name or title equals `name`.
  WindowHandle FindTopWindow(std::string_view name) const override;
  // The live top-level windows from the bottom of the Z order to the top.
  std::vector<WindowHandle> ZOrder() const;
  std::string DumpWindow(WindowHandle w) const override;
  std::string DumpMenu(MenuHandle menu) const override;
  // What is up: the box, file dialog or popup menu (with its items), or "nothing up".
  std::string DumpUp() const override;

  // --- Backend ---------------------------------------------------------------------------------
  std::string_view Name() const override { return "headless"; }
  const WindowHandler* HandlerOf(WindowHandle w) const override;
  void SetHandler(WindowHandle w, WindowHandler handler) override;
  WindowHandle CreateWindow(const WindowSpec& desc) override;
  void DestroyWindow(WindowHandle w) override;
  bool IsWindow(WindowHandle w) override;
  void ShowWindow(WindowHandle w, bool show) override;
  bool IsVisible(WindowHandle w) override;
  void EnableWindow(WindowHandle w, bool enable) override;
  bool IsEnabled(WindowHandle w) override;
  void SetText(WindowHandle w, std::string_view text) override;
  std::string GetText(WindowHandle w) override;
  std::string GetClassName(WindowHandle w) override;
  ControlKind GetKind(WindowHandle w) override;
  unsigned GetStyle(WindowHandle w) override;
  int GetControlId(WindowHandle w) override;
  WindowHandle GetParent(WindowHandle w) override;
  WindowHandle GetOwner(WindowHandle w) override;
  WindowHandle GetTopWindow(WindowHandle w) override;
  WindowHandle GetControl(WindowHandle parent, int control_id) override;
  std::vector<WindowHandle> GetChildren(WindowHandle parent) override;
  std::vector<WindowHandle> GetTopWindows() override;
  void SetUserData(WindowHandle w, std::uintptr_t data) override;
  std::uintptr_t GetUserData(WindowHandle w) override;
  Rect GetWindowRect(WindowHandle w) override;
  Size GetClientSize(WindowHandle w) override;
  void MoveWindow(WindowHandle w, const Rect& rect, bool repaint) override;
  void LowerWindow(WindowHandle w) override;
  void RaiseWindow(WindowHandle w) override;
  Point ClientToScreen(WindowHandle w, Point p) override;
  Rect GetDesktopRect() override;
  Point GetPointerPosition() override;
  void Refresh(WindowHandle w) override;
  void SetFocus(WindowHandle w) override;
  WindowHandle GetFocus() override;
  void SetFont(WindowHandle w, const FontSpec& font) override;
  Size MeasureText(WindowHandle w, std::string_view line) override;
  void ListClear(WindowHandle list) override;
  int ListAppend(WindowHandle list, std::string_view row) override;
  int ListInsert(WindowHandle list, int index, std::string_view row) override;
  void ListDelete(WindowHandle list, int index) override;
  int ListCount(WindowHandle list) override;
  std::string ListRow(WindowHandle list, int index) override;
  int ListSelection(WindowHandle list) override;
  void ListSelect(WindowHandle list, int index) override;
  int ListRowAt(WindowHandle list, Point client) override;
  void ListSetHorizontalExtent(WindowHandle list, int pixels) override;
  void EditSetSelection(WindowHandle edit, TextRange range) override;
  TextRange EditGetSelection(WindowHandle edit) override;
  void EditReplaceSelection(WindowHandle edit, std::string_view text) override;
  void EditSetColour(WindowHandle edit, TextRange range, Rgb colour) override;
  Rgb EditGetColour(WindowHandle edit, int position) override;
  void EditSetFormat(WindowHandle edit, TextRange range, const CharFormat& format) override;
  CharFormat EditGetFormat(WindowHandle edit, int position) override;
  void EditSetModified(WindowHandle edit, bool modified) override;
  bool EditIsModified(WindowHandle edit) override;
  int EditPositionAt(WindowHandle edit, Point client) override;
  void SetChecked(WindowHandle check_box, bool checked) override;
  bool IsChecked(WindowHandle check_box) override;
  void SetPicture(WindowHandle picture, const Image& image) override;
  MenuHandle CreateMenuBar() override;
  MenuHandle CreatePopupMenu() override;
  void DestroyMenu(MenuHandle menu) override;
  bool IsMenu(MenuHandle menu) override;
  void MenuAppend(MenuHandle menu, std::string_view text, int command, unsigned flags) override;
  void MenuAppendSeparator(MenuHandle menu) override;
  void MenuAppendSubmenu(MenuHandle menu, std::string_view text, MenuHandle submenu,
                         unsigned flags) override;
  void MenuInsert(MenuHandle menu, int pos, const MenuItem& item) override;
  void MenuRemoveAt(MenuHandle menu, int pos) override;
  void MenuClear(MenuHandle menu) override;
  int MenuItemCount(MenuHandle menu) override;
  std::optional<MenuItem> MenuItemAt(MenuHandle menu, int pos) override;
  void MenuSetItem(MenuHandle menu, int pos, const MenuItem& item) override;
  bool MenuEnable(MenuHandle menu, int command, bool enable) override;
  bool MenuCheck(MenuHandle menu, int command, bool checked) override;
  void SetWindowMenu(WindowHandle w, MenuHandle bar) override;
  MenuHandle GetWindowMenu(WindowHandle w) override;
  int TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen) override;
  BoxAnswer ShowMessageBox(const MessageBoxSpec& box) override;
  std::optional<std::string> ShowFileOpenDialog(const FileDialogSpec& dialog) override;
  std::optional<std::string> ShowFileSaveDialog(const FileDialogSpec& dialog) override;
  void Beep() override;
  int RunModal(WindowHandle dialog) override;
  void EndModal(WindowHandle dialog, int code) override;
  WindowHandle GetModalWindow() override;
  int RunEventLoop() override;
  void QuitEventLoop(int code) override;
  int WaitForKey() override;
  void SetTimer(WindowHandle w, int timer_id, int milliseconds) override;
  void KillTimer(WindowHandle w, int timer_id) override;
  int DoubleClickTime() override;

  struct State;  // the in-memory windows, menus, queues (headless.cpp)

 private:
  std::unique_ptr<State> s_;
};

}  // namespace quarn::platform
