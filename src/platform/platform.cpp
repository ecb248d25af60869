/*
 * Gives the program one set of free functions for windows, controls, menus and dialogs, and hands
 * the calls to whichever Backend is installed. With none installed, the forwarding functions do
 * nothing or return a neutral value, so callers need no check of their own. Events come in through
 * Deliver, which passes them either to the router or to DispatchEvent, and the latter looks for a
 * handler from the window upwards. The installed backend, the router and the console title are
 * shared state without a lock, so calls from several threads need their own ordering.
 */
#include "platform/backend.h"

#include <utility>

namespace quarn::platform {
namespace {

// Not owned: nothing here deletes it, so whoever installs a backend must keep it alive until
// another one or null is installed.
Backend* installed = nullptr;
EventRouter router;
std::string console_title;

}  // namespace

void InstallBackend(Backend* backend) {
  installed = backend;
  // A router belongs to the time of one backend, so it has to be set after the installation, not
  // before. The console title is kept.
  router = nullptr;
}
Backend* InstalledBackend() { return installed; }

void Deliver(const Event& event, bool bypass_router) {
  // The router is passed over while a modal window is up, so events then go straight to the window
  // handlers. Code that must reach a handler whatever the router does passes true.
  if (router && !bypass_router && GetModalWindow() == kNoHandle) {
    EventRouter keep = router;  // the router may replace itself while it runs
    keep(event);
    // The event ends here: a router that wants the window's handler to see it has to call
    // DispatchEvent itself.
    return;
  }
  DispatchEvent(event);
}

std::string_view BackendName() { return installed != nullptr ? installed->Name() : "none"; }

void SetHandler(WindowHandle w, WindowHandler handler) {
  // Without a backend the handler is dropped, not kept for one installed later.
  if (installed != nullptr) installed->SetHandler(w, std::move(handler));
}

// An empty function switches routing off. The router is stored here, so this works without a
// backend too, but InstallBackend clears it again.
void SetEventRouter(EventRouter r) { router = std::move(r); }

void DispatchEvent(const Event& event) {
  if (installed == nullptr) return;
  // The first window with a handler takes the event and the walk ends. For a button without a
  // handler in a dialog that has one, the dialog's handler runs, and event.window still names the
  // button. An event for no window is dropped.
  for (WindowHandle w = event.window; w != kNoHandle; w = installed->GetParent(w)) {
    // Both a missing handler and an empty function make the walk go on to the parent.
    if (const WindowHandler* h = installed->HandlerOf(w); h != nullptr && *h) {
      WindowHandler keep = *h;  // the handler may destroy its window while it runs
      keep(event);
      // Return at once: after the handler has run, w may no longer exist and must not be asked for
      // its parent.
      return;
    }
  }
}

void SendCommand(WindowHandle w, int command) {
  // A window that is already gone gets no command, so callers may pass a handle they have kept for
  // a while.
  if (installed == nullptr || !installed->IsWindow(w)) return;
  Event e;
  e.kind = EventKind::kCommand;
  e.window = w;
  e.top = installed->GetTopWindow(w);
  e.control_id = installed->GetControlId(w);
  e.command = command;
  // The command is handled before SendCommand returns, and it never passes through the router.
  DispatchEvent(e);
}

// Gives the answer for a box that is dismissed without a choice: Cancel where there is such a
// button, No for a plain yes-or-no question.
BoxAnswer EscapeAnswer(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kOkCancel:
    case BoxButtons::kYesNoCancel:
      return BoxAnswer::kCancel;
    case BoxButtons::kYesNo:
      return BoxAnswer::kNo;
    case BoxButtons::kOk:
      break;
  }
  // A box with only OK ends here, as does a value outside the listed ones, so the function always
  // returns an answer.
  return BoxAnswer::kOk;
}

// The title is kept in this file rather than in the backend, so setting and reading it work even
// when none is installed.
void SetConsoleTitle(std::string_view title) { console_title.assign(title); }
std::string GetConsoleTitle() { return console_title; }

// --- forwarding -------------------------------------------------------------------------------
WindowHandle CreateWindow(const WindowSpec& desc) {
  // Without a backend the result is kNoHandle, which callers have to expect before they use the
  // window.
  return installed != nullptr ? installed->CreateWindow(desc) : kNoHandle;
}
void DestroyWindow(WindowHandle w) {
  if (installed != nullptr) installed->DestroyWindow(w);
}
bool IsWindow(WindowHandle w) {
  // False without a backend, so code that checks a handle first takes the same path as for a
  // destroyed window.
  return installed != nullptr ? installed->IsWindow(w) : false;
}
void ShowWindow(WindowHandle w, bool show) {
  if (installed != nullptr) installed->ShowWindow(w, show);
}
bool IsVisible(WindowHandle w) {
  return installed != nullptr ? installed->IsVisible(w) : false;
}
void EnableWindow(WindowHandle w, bool enable) {
  if (installed != nullptr) installed->EnableWindow(w, enable);
}
bool IsEnabled(WindowHandle w) {
  return installed != nullptr ? installed->IsEnabled(w) : false;
}
void SetText(WindowHandle w, std::string_view text) {
  if (installed != nullptr) installed->SetText(w, text);
}
std::string GetText(WindowHandle w) {
  return installed != nullptr ? installed->GetText(w) : std::string{};
}
std::string GetClassName(WindowHandle w) {
  return installed != nullptr ? installed->GetClassName(w) : std::string{};
}
ControlKind GetKind(WindowHandle w) {
  // The fallback is an ordinary kind, so this result does not prove that the window exists;
  // IsWindow does.
  return installed != nullptr ? installed->GetKind(w) : ControlKind::kTopWindow;
}
unsigned GetStyle(WindowHandle w) {
  return installed != nullptr ? installed->GetStyle(w) : 0u;
}
int GetControlId(WindowHandle w) {
  return installed != nullptr ? installed->GetControlId(w) : 0;
}
WindowHandle GetParent(WindowHandle w) {
  // kNoHandle also ends any loop that climbs from parent to parent, so such a loop stops at once
  // here.
  return installed != nullptr ? installed->GetParent(w) : kNoHandle;
}
WindowHandle GetOwner(WindowHandle w) {
  return installed != nullptr ? installed->GetOwner(w) : kNoHandle;
}
WindowHandle GetTopWindow(WindowHandle w) {
  return installed != nullptr ? installed->GetTopWindow(w) : kNoHandle;
}
WindowHandle GetControl(WindowHandle parent, int control_id) {
  return installed != nullptr ? installed->GetControl(parent, control_id) : kNoHandle;
}
std::vector<WindowHandle> GetChildren(WindowHandle parent) {
  // The list is returned by value, so a caller can go through it while windows are created or
  // destroyed, but a handle in it may have gone stale by then.
  return installed != nullptr ? installed->GetChildren(parent) : std::vector<WindowHandle>{};
}
std::vector<WindowHandle> GetTopWindows() {
  return installed != nullptr ? installed->GetTopWindows() : std::vector<WindowHandle>{};
}
void SetUserData(WindowHandle w, std::uintptr_t data) {
  if (installed != nullptr) installed->SetUserData(w, data);
}
std::uintptr_t GetUserData(WindowHandle w) {
  return installed != nullptr ? installed->GetUserData(w) : 0;
}
Rect GetWindowRect(WindowHandle w) {
  // An empty rectangle is returned here, so code that divides by a width or height must be ready
  // for zero.
  return installed != nullptr ? installed->GetWindowRect(w) : Rect{};
}
Size GetClientSize(WindowHandle w) {
  return installed != nullptr ? installed->GetClientSize(w) : Size{};
}
void MoveWindow(WindowHandle w, const Rect& rect, bool repaint) {
  if (installed != nullptr) installed->MoveWindow(w, rect, repaint);
}
void LowerWindow(WindowHandle w) {
  if (installed != nullptr) installed->LowerWindow(w);
}
void RaiseWindow(WindowHandle w) {
  if (installed != nullptr) installed->RaiseWindow(w);
}
Point ClientToScreen(WindowHandle w, Point p) {
  return installed != nullptr ? installed->ClientToScreen(w, p) : Point{};
}
Rect GetDesktopRect() {
  return installed != nullptr ? installed->GetDesktopRect() : Rect{};
}
Point GetPointerPosition() {
  return installed != nullptr ? installed->GetPointerPosition() : Point{};
}
void Refresh(WindowHandle w) {
  if (installed != nullptr) installed->Refresh(w);
}
void SetFocus(WindowHandle w) {
  if (installed != nullptr) installed->SetFocus(w);
}
WindowHandle GetFocus() {
  return installed != nullptr ? installed->GetFocus() : kNoHandle;
}
void SetFont(WindowHandle w, const FontSpec& font) {
  if (installed != nullptr) installed->SetFont(w, font);
}
Size MeasureText(WindowHandle w, std::string_view line) {
  return installed != nullptr ? installed->MeasureText(w, line) : Size{};
}
void ListClear(WindowHandle list) {
  if (installed != nullptr) installed->ListClear(list);
}
int ListAppend(WindowHandle list, std::string_view row) {
  // The 0 returned without a backend does not mean that a row was stored; ListCount also stays 0
  // then.
  return installed != nullptr ? installed->ListAppend(list, row) : 0;
}
int ListInsert(WindowHandle list, int index, std::string_view row) {
  return installed != nullptr ? installed->ListInsert(list, index, row) : 0;
}
void ListDelete(WindowHandle list, int index) {
  if (installed != nullptr) installed->ListDelete(list, index);
}
int ListCount(WindowHandle list) {
  // Zero rows means that a loop over the list ends before it reads any row.
  return installed != nullptr ? installed->ListCount(list) : 0;
}
std::string ListRow(WindowHandle list, int index) {
  return installed != nullptr ? installed->ListRow(list, index) : std::string{};
}
int ListSelection(WindowHandle list) {
  // The fallback is -1 and not 0, because 0 is the first row and would look like a real selection.
  return installed != nullptr ? installed->ListSelection(list) : -1;
}
void ListSelect(WindowHandle list, int index) {
  if (installed != nullptr) installed->ListSelect(list, index);
}
int ListRowAt(WindowHandle list, Point client) {
  return installed != nullptr ? installed->ListRowAt(list, client) : -1;
}
void ListSetHorizontalExtent(WindowHandle list, int pixels) {
  if (installed != nullptr) installed->ListSetHorizontalExtent(list, pixels);
}
void EditSetSelection(WindowHandle edit, TextRange range) {
  if (installed != nullptr) installed->EditSetSelection(edit, range);
}
TextRange EditGetSelection(WindowHandle edit) {
  // The default range says nothing about a real caret here.
  return installed != nullptr ? installed->EditGetSelection(edit) : TextRange{};
}
void EditReplaceSelection(WindowHandle edit, std::string_view text) {
  if (installed != nullptr) installed->EditReplaceSelection(edit, text);
}
void EditSetColour(WindowHandle edit, TextRange range, Rgb colour) {
  if (installed != nullptr) installed->EditSetColour(edit, range, colour);
}
Rgb EditGetColour(WindowHandle edit, int position) {
  return installed != nullptr ? installed->EditGetColour(edit, position) : Rgb{};
}
void EditSetFormat(WindowHandle edit, TextRange range, const CharFormat& format) {
  if (installed != nullptr) installed->EditSetFormat(edit, range, format);
}
CharFormat EditGetFormat(WindowHandle edit, int position) {
  return installed != nullptr ? installed->EditGetFormat(edit, position) : CharFormat{};
}
void EditSetModified(WindowHandle edit, bool modified) {
  if (installed != nullptr) installed->EditSetModified(edit, modified);
}
bool EditIsModified(WindowHandle edit) {
  return installed != nullptr ? installed->EditIsModified(edit) : false;
}
int EditPositionAt(WindowHandle edit, Point client) {
  // As with rows, -1 lies outside the valid positions, since 0 is the start of the text.
  return installed != nullptr ? installed->EditPositionAt(edit, client) : -1;
}
void SetChecked(WindowHandle check_box, bool checked) {
  if (installed != nullptr) installed->SetChecked(check_box, checked);
}
bool IsChecked(WindowHandle check_box) {
  return installed != nullptr ? installed->IsChecked(check_box) : false;
}
void SetPicture(WindowHandle picture, const Image& image) {
  if (installed != nullptr) installed->SetPicture(picture, image);
}
MenuHandle CreateMenuBar() {
  // Menus share kNoHandle with windows as the value for none.
  return installed != nullptr ? installed->CreateMenuBar() : kNoHandle;
}
MenuHandle CreatePopupMenu() {
  return installed != nullptr ? installed->CreatePopupMenu() : kNoHandle;
}
void DestroyMenu(MenuHandle menu) {
  if (installed != nullptr) installed->DestroyMenu(menu);
}
bool IsMenu(MenuHandle menu) {
  return installed != nullptr ? installed->IsMenu(menu) : false;
}
void MenuAppend(MenuHandle menu, std::string_view text, int command, unsigned flags) {
  if (installed != nullptr) installed->MenuAppend(menu, text, command, flags);
}
void MenuAppendSeparator(MenuHandle menu) {
  if (installed != nullptr) installed->MenuAppendSeparator(menu);
}
void MenuAppendSubmenu(MenuHandle menu, std::string_view text, MenuHandle submenu, unsigned flags) {
  if (installed != nullptr) installed->MenuAppendSubmenu(menu, text, submenu, flags);
}
void MenuInsert(MenuHandle menu, int pos, const MenuItem& item) {
  if (installed != nullptr) installed->MenuInsert(menu, pos, item);
}
void MenuRemoveAt(MenuHandle menu, int pos) {
  if (installed != nullptr) installed->MenuRemoveAt(menu, pos);
}
void MenuClear(MenuHandle menu) {
  if (installed != nullptr) installed->MenuClear(menu);
}
int MenuItemCount(MenuHandle menu) {
  // With 0 items the walks in menu_choice.cpp end without reading anything.
  return installed != nullptr ? installed->MenuItemCount(menu) : 0;
}
std::optional<MenuItem> MenuItemAt(MenuHandle menu, int pos) {
  // An empty result has to be expected even for a position below the count, because a handler may
  // change the menu between two calls. Test it before use.
  return installed != nullptr ? installed->MenuItemAt(menu, pos) : std::nullopt;
}
void MenuSetItem(MenuHandle menu, int pos, const MenuItem& item) {
  if (installed != nullptr) installed->MenuSetItem(menu, pos, item);
}
bool MenuEnable(MenuHandle menu, int command, bool enable) {
  // False without a backend: nothing was changed.
  return installed != nullptr ? installed->MenuEnable(menu, command, enable) : false;
}
bool MenuCheck(MenuHandle menu, int command, bool checked) {
  return installed != nullptr ? installed->MenuCheck(menu, command, checked) : false;
}
void SetWindowMenu(WindowHandle w, MenuHandle bar) {
  if (installed != nullptr) installed->SetWindowMenu(w, bar);
}
MenuHandle GetWindowMenu(WindowHandle w) {
  return installed != nullptr ? installed->GetWindowMenu(w) : kNoHandle;
}
int TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen) {
  // 0 is also what a dismissed choice gives in ResolveMenuChoice, so callers can treat both as no
  // command chosen.
  return installed != nullptr ? installed->TrackPopupMenu(menu, owner, screen) : 0;
}
BoxAnswer ShowMessageBox(const MessageBoxSpec& box) {
  // kNone differs from every value that EscapeAnswer gives, so a box that could not be shown can
  // be told from one that was dismissed.
  return installed != nullptr ? installed->ShowMessageBox(box) : BoxAnswer::kNone;
}
std::optional<std::string> ShowFileOpenDialog(const FileDialogSpec& dialog) {
  // An empty optional is also how a cancelled dialog is expressed, so callers need only one branch
  // for having no file.
  return installed != nullptr ? installed->ShowFileOpenDialog(dialog) : std::nullopt;
}
std::optional<std::string> ShowFileSaveDialog(const FileDialogSpec& dialog) {
  return installed != nullptr ? installed->ShowFileSaveDialog(dialog) : std::nullopt;
}
void Beep() {
  if (installed != nullptr) installed->Beep();
}
int RunModal(WindowHandle dialog) {
  // kModalAborted comes back at once, so the caller does not wait for a dialog that nobody can
  // close.
  return installed != nullptr ? installed->RunModal(dialog) : kModalAborted;
}
void EndModal(WindowHandle dialog, int code) {
  if (installed != nullptr) installed->EndModal(dialog, code);
}
WindowHandle GetModalWindow() {
  // Deliver depends on this fallback: without a backend no window counts as modal, and a router
  // that is set still gets its events.
  return installed != nullptr ? installed->GetModalWindow() : kNoHandle;
}
int RunEventLoop() {
  // Returns at once instead of waiting, so a program without a backend runs on past its event
  // loop.
  return installed != nullptr ? installed->RunEventLoop() : 0;
}
void QuitEventLoop(int code) {
  if (installed != nullptr) installed->QuitEventLoop(code);
}
int WaitForKey() {
  // Does not block without a backend, so a loop that waits for one particular key needs another
  // way out.
  return installed != nullptr ? installed->WaitForKey() : 0;
}
void SetTimer(WindowHandle w, int timer_id, int milliseconds) {
  // The request is not remembered, so a backend installed later does not start this timer.
  if (installed != nullptr) installed->SetTimer(w, timer_id, milliseconds);
}
void KillTimer(WindowHandle w, int timer_id) {
  if (installed != nullptr) installed->KillTimer(w, timer_id);
}
int DoubleClickTime() {
  // The fallback is above zero, so code that compares the time between two clicks with it still
  // works.
  return installed != nullptr ? installed->DoubleClickTime() : 400;
}

}  // namespace quarn::platform
