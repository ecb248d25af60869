// The interface every platform backend implements (headless in memory, desktop on wxWidgets).
// The free functions of platform.h forward to the installed backend; the layers above never
// see this class. Backends report user events through Deliver (below), which applies the
// routing rules of platform.h point 7.
//
// Invariants:
//  1. At most one backend is installed at a time; installing replaces the previous one (the
//     caller owns both). With none installed, every operation returns its empty value.
//  2. A backend keeps the handler of each window and answers HandlerOf with it; DispatchEvent
//     walks GetParent from the event's window to the first handler.
#pragma once

#include "platform/platform.h"

namespace quarn::platform {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string_view Name() const = 0;
  // The handler of `w`, or null when it has none (or `w` is not a window).
  virtual const WindowHandler* HandlerOf(WindowHandle w) const = 0;
  virtual void SetHandler(WindowHandle w, WindowHandler handler) = 0;
  virtual WindowHandle CreateWindow(const WindowSpec& desc) = 0;
  virtual void DestroyWindow(WindowHandle w) = 0;
  virtual bool IsWindow(WindowHandle w) = 0;
  virtual void ShowWindow(WindowHandle w, bool show) = 0;
  virtual bool IsVisible(WindowHandle w) = 0;
  virtual void EnableWindow(WindowHandle w, bool enable) = 0;
  virtual bool IsEnabled(WindowHandle w) = 0;
  virtual void SetText(WindowHandle w, std::string_view text) = 0;
  virtual std::string GetText(WindowHandle w) = 0;
  virtual std::string GetClassName(WindowHandle w) = 0;
  virtual ControlKind GetKind(WindowHandle w) = 0;
  virtual unsigned GetStyle(WindowHandle w) = 0;
  virtual int GetControlId(WindowHandle w) = 0;
  virtual WindowHandle GetParent(WindowHandle w) = 0;
  virtual WindowHandle GetOwner(WindowHandle w) = 0;
  virtual WindowHandle GetTopWindow(WindowHandle w) = 0;
  virtual WindowHandle GetControl(WindowHandle parent, int control_id) = 0;
  virtual std::vector<WindowHandle> GetChildren(WindowHandle parent) = 0;
  virtual std::vector<WindowHandle> GetTopWindows() = 0;
  virtual void SetUserData(WindowHandle w, std::uintptr_t data) = 0;
  virtual std::uintptr_t GetUserData(WindowHandle w) = 0;
  virtual Rect GetWindowRect(WindowHandle w) = 0;
  virtual Size GetClientSize(WindowHandle w) = 0;
  virtual void MoveWindow(WindowHandle w, const Rect& rect, bool repaint) = 0;
  virtual void LowerWindow(WindowHandle w) = 0;
  virtual void RaiseWindow(WindowHandle w) = 0;
  virtual Point ClientToScreen(WindowHandle w, Point p) = 0;
  virtual Rect GetDesktopRect() = 0;
  virtual Point GetPointerPosition() = 0;
  virtual void Refresh(WindowHandle w) = 0;
  virtual void SetFocus(WindowHandle w) = 0;
  virtual WindowHandle GetFocus() = 0;
  virtual void SetFont(WindowHandle w, const FontSpec& font) = 0;
  virtual Size MeasureText(WindowHandle w, std::string_view line) = 0;
  virtual void ListClear(WindowHandle list) = 0;
  virtual int ListAppend(WindowHandle list, std::string_view row) = 0;
  virtual int ListInsert(WindowHandle list, int index, std::string_view row) = 0;
  virtual void ListDelete(WindowHandle list, int index) = 0;
  virtual int ListCount(WindowHandle list) = 0;
  virtual std::string ListRow(WindowHandle list, int index) = 0;
  virtual int ListSelection(WindowHandle list) = 0;
  virtual void ListSelect(WindowHandle list, int index) = 0;
  virtual int ListRowAt(WindowHandle list, Point client) = 0;
  virtual void ListSetHorizontalExtent(WindowHandle list, int pixels) = 0;
  virtual void EditSetSelection(WindowHandle edit, TextRange range) = 0;
  virtual TextRange EditGetSelection(WindowHandle edit) = 0;
  virtual void EditReplaceSelection(WindowHandle edit, std::string_view text) = 0;
  virtual void EditSetColour(WindowHandle edit, TextRange range, Rgb colour) = 0;
  virtual Rgb EditGetColour(WindowHandle edit, int position) = 0;
  virtual void EditSetFormat(WindowHandle edit, TextRange range, const CharFormat& format) = 0;
  virtual CharFormat EditGetFormat(WindowHandle edit, int position) = 0;
  virtual void EditSetModified(WindowHandle edit, bool modified) = 0;
  virtual bool EditIsModified(WindowHandle edit) = 0;
  virtual int EditPositionAt(WindowHandle edit, Point client) = 0;
  virtual void SetChecked(WindowHandle check_box, bool checked) = 0;
  virtual bool IsChecked(WindowHandle check_box) = 0;
  virtual void SetPicture(WindowHandle picture, const Image& image) = 0;
  virtual MenuHandle CreateMenuBar() = 0;
  virtual MenuHandle CreatePopupMenu() = 0;
  virtual void DestroyMenu(MenuHandle menu) = 0;
  virtual bool IsMenu(MenuHandle menu) = 0;
  virtual void MenuAppend(MenuHandle menu, std::string_view text, int command, unsigned flags) = 0;
  virtual void MenuAppendSeparator(MenuHandle menu) = 0;
  virtual void MenuAppendSubmenu(MenuHandle menu, std::string_view text, MenuHandle submenu, unsigned flags) = 0;
  virtual void MenuInsert(MenuHandle menu, int pos, const MenuItem& item) = 0;
  virtual void MenuRemoveAt(MenuHandle menu, int pos) = 0;
  virtual void MenuClear(MenuHandle menu) = 0;
  virtual int MenuItemCount(MenuHandle menu) = 0;
  virtual std::optional<MenuItem> MenuItemAt(MenuHandle menu, int pos) = 0;
  virtual void MenuSetItem(MenuHandle menu, int pos, const MenuItem& item) = 0;
  virtual bool MenuEnable(MenuHandle menu, int command, bool enable) = 0;
  virtual bool MenuCheck(MenuHandle menu, int command, bool checked) = 0;
  virtual void SetWindowMenu(WindowHandle w, MenuHandle bar) = 0;
  virtual MenuHandle GetWindowMenu(WindowHandle w) = 0;
  virtual int TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen) = 0;
  virtual BoxAnswer ShowMessageBox(const MessageBoxSpec& box) = 0;
  virtual std::optional<std::string> ShowFileOpenDialog(const FileDialogSpec& dialog) = 0;
  virtual std::optional<std::string> ShowFileSaveDialog(const FileDialogSpec& dialog) = 0;
  virtual void Beep() = 0;
  virtual int RunModal(WindowHandle dialog) = 0;
  virtual void EndModal(WindowHandle dialog, int code) = 0;
  virtual WindowHandle GetModalWindow() = 0;
  virtual int RunEventLoop() = 0;
  virtual void QuitEventLoop(int code) = 0;
  virtual int WaitForKey() = 0;
  virtual void SetTimer(WindowHandle w, int timer_id, int milliseconds) = 0;
  virtual void KillTimer(WindowHandle w, int timer_id) = 0;
  virtual int DoubleClickTime() = 0;
};

// Installs `backend` (null: none). The caller keeps ownership; it must outlive its use.
void InstallBackend(Backend* backend);
Backend* InstalledBackend();

// A user event from the backend: to the router unless a modal dialog runs or `bypass_router`,
// else to DispatchEvent (platform.h point 7).
void Deliver(const Event& event, bool bypass_router = false);

}  // namespace quarn::platform
