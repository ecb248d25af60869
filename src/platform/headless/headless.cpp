/*
 * Keeps a whole window system in memory, so that a program can run and be driven without a
 * display. Windows and menus live in maps keyed by handle and are reached through Find and
 * FindMenu. Driving calls such as Click ask CanAct first, then change the state as a user would
 * and deliver events. Modal calls push an entry and run the input source until an answering call
 * marks it done. Handlers run inside these calls and may destroy windows, so a window has to be
 * found again after a delivery.
 */
#include "platform/headless/headless.h"

#include "platform/box_text.h"
#include "platform/control_kind.h"

#include "platform/menu_choice.h"
#include "platform/window_dump.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace quarn::platform {
namespace {

// Text sits on a fixed grid. MeasureText falls back to these cell sizes, while ListRowAt, RowPoint
// and EditPositionAt use them whatever font is set, so a point made for a row maps back to that
// row.
constexpr int kRowHeight = 16;
constexpr int kCharWidth = 8;
constexpr int kDefaultTopWidth = 300;
constexpr int kDefaultTopHeight = 200;
constexpr int kDefaultControlWidth = 100;
constexpr int kDefaultControlHeight = 20;
constexpr Rect kDesktop{0, 0, 1280, 1024};

// One window or control. The entry is not erased from the map: DestroyWindow clears alive, after
// which Find returns null for the handle. A control uses parent, a top-level window uses owner,
// and the other of the two stays kNoHandle.
struct Win {
  WindowHandle handle = kNoHandle;
  ControlKind kind = ControlKind::kTopWindow;
  std::string class_name;
  std::string text;
  WindowHandle parent = kNoHandle;
  WindowHandle owner = kNoHandle;
  int control_id = 0;
  // In screen coordinates for a top-level window and relative to the parent for a control;
  // ScreenOrigin adds the positions up.
  Rect rect;
  unsigned style = 0;
  bool alive = true;
  bool visible = false;
  bool enabled = true;
  WindowHandler handler;
  std::uintptr_t user = 0;
  MenuHandle menu = kNoHandle;
  std::vector<WindowHandle> children;
  std::vector<std::string> rows;
  // Index into rows, or -1 for no selection; the list calls shift or clear it as rows come and go.
  int selection = -1;
  int horizontal_extent = 0;
  // Offsets into an edit's text with start <= end; an empty range is the caret.
  TextRange edit_selection;
  // Must stay exactly as long as text, as must formats: EditSetColour and EditSetFormat clamp to
  // the text length and then index these vectors directly.
  std::vector<Rgb> colours;  // rich edits: one per character of text
  std::vector<CharFormat> formats;  // rich edits: one per character of text
  bool modified = false;
  bool checked = false;
  Image picture;
  FontSpec font;
  bool has_font = false;
};

struct Menu {
  bool bar = false;
  bool alive = true;
  std::vector<MenuItem> items;
};

// A repeating timer on the virtual clock. Timers due at the same time fire by ascending order, a
// counter value renewed at each firing.
struct Timer {
  WindowHandle window = kNoHandle;
  int id = 0;
  int period = 0;
  long long due = 0;
  long long order = 0;
};

// One running RunModal call. EndModal only marks the frame; the RunModal that pushed it removes it
// once its own loop stops, so an ended frame can remain below a nested dialog that is still
// running.
struct ModalFrame {
  WindowHandle dialog = kNoHandle;
  bool ended = false;
  int code = kModalAborted;
};

enum class UpKind { kBox, kFile, kPopup, kKey };

// Something modal that waits for its answer from the input source.
struct Up {
  // Tells which of the fields below hold the question and which one takes its answer.
  UpKind kind = UpKind::kBox;
  MessageBoxSpec box;
  FileDialogSpec file;
  bool save = false;
  MenuHandle menu = kNoHandle;
  WindowHandle owner = kNoHandle;
  bool answered = false;
  BoxAnswer box_answer = BoxAnswer::kNone;
  std::optional<std::string> file_answer;
  int command = 0;
  int key = 0;
};

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kTopWindow: return "window";
    case ControlKind::kStatic: return "static";
    case ControlKind::kButton: return "button";
    case ControlKind::kDefaultButton: return "button";
    case ControlKind::kCheckBox: return "check";
    case ControlKind::kGroupBox: return "group";
    case ControlKind::kEdit: return "edit";
    case ControlKind::kRichEdit: return "rich";
    case ControlKind::kListBox: return "list";
    case ControlKind::kComboBox: return "combo";
    case ControlKind::kPicture: return "picture";
  }
  return "control";
}


bool TakesFocus(ControlKind k) { return IsList(k) || IsEdit(k) || IsPressable(k); }

// Stored text ends its lines with \n alone, so that EditPositionAt and MoveCaret count one
// character per line break: "a\r\nb" is kept as three characters.
std::string StripCarriageReturns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return out;
}

}  // namespace

// All the backend's data. std::map does not move its elements, so a Win* or Menu* stays valid
// while other windows and menus are created.
struct HeadlessBackend::State {
  // One counter serves windows and menus, and destroying an object does not give its number back.
  std::uint32_t next_handle = 1;
  std::map<std::uint32_t, Win> windows;
  std::map<std::uint32_t, Menu> menus;
  std::vector<WindowHandle> tops;  // creation order
  std::vector<WindowHandle> z_order;  // bottom first
  WindowHandle focus = kNoHandle;
  std::vector<ModalFrame> modal;
  // Stack of questions waiting for an answer, innermost last. The pointers refer to locals of
  // calls still running, so each call must erase its own entry before it returns.
  std::vector<Up*> up;
  bool quit = false;
  int quit_code = 0;
  // Answers prepared in advance; a modal call takes the front one before it would turn to the
  // input source.
  std::deque<BoxAnswer> box_answers;
  std::deque<std::optional<std::string>> file_answers;
  std::deque<PopupChoice> popup_choices;
  std::deque<int> keys;
  // Called to make the next piece of input happen; false means there is no more, and the waiting
  // loop gives up.
  InputSource source;
  AnswerObserver observer;
  std::vector<ShownBox> box_log;
  std::vector<ShownFileDialog> file_log;
  std::vector<std::string> faults;
  std::string last_error;
  int beeps = 0;
  long long now = 0;
  long long timer_order = 0;
  std::vector<Timer> timers;
  Point pointer;

  // Returns null for an unknown handle and for a destroyed window alike, so callers need a single
  // check.
  Win* Find(WindowHandle h) {
    auto it = windows.find(h);
    return it != windows.end() && it->second.alive ? &it->second : nullptr;
  }
  const Win* Find(WindowHandle h) const {
    auto it = windows.find(h);
    return it != windows.end() && it->second.alive ? &it->second : nullptr;
  }
  Menu* FindMenu(MenuHandle h) {
    auto it = menus.find(h);
    return it != menus.end() && it->second.alive ? &it->second : nullptr;
  }
  const Menu* FindMenu(MenuHandle h) const {
    auto it = menus.find(h);
    return it != menus.end() && it->second.alive ? &it->second : nullptr;
  }
  // Climbs the parent links to the enclosing top-level window, which may be h itself; kNoHandle if
  // h is not alive.
  WindowHandle TopOf(WindowHandle h) const {
    const Win* w = Find(h);
    while (w != nullptr && w->kind != ControlKind::kTopWindow) w = Find(w->parent);
    return w != nullptr ? w->handle : kNoHandle;
  }
  // Sums the rect positions from h up to its top-level window, with no border or title bar: a
  // button at 10,20 in a window at 100,50 gives 110,70. An owner's position is not added, as a
  // top-level rect is already in screen coordinates.
  Point ScreenOrigin(WindowHandle h) const {
    Point p;
    for (const Win* w = Find(h); w != nullptr; w = Find(w->parent)) {
      p.x += w->rect.x;
      p.y += w->rect.y;
      if (w->kind == ControlKind::kTopWindow) break;
    }
    return p;
  }
  // Returns false so that a refusing call can record its reason and return in one statement. A
  // later success does not clear last_error.
  bool Fail(std::string message) {
    last_error = std::move(message);
    return false;
  }
};

HeadlessBackend::HeadlessBackend() : s_(std::make_unique<State>()) {}
HeadlessBackend::~HeadlessBackend() = default;

// --- windows ----------------------------------------------------------------------------------

const WindowHandler* HeadlessBackend::HandlerOf(WindowHandle w) const {
  const Win* win = s_->Find(w);
  return win != nullptr ? &win->handler : nullptr;
}

void HeadlessBackend::SetHandler(WindowHandle w, WindowHandler handler) {
  if (Win* win = s_->Find(w)) win->handler = std::move(handler);
}

// A control needs a living parent; for a top-level window desc.parent names the optional owner,
// which must be alive if given. Both checks come before a handle is used up.
WindowHandle HeadlessBackend::CreateWindow(const WindowSpec& desc) {
  bool top = desc.kind == ControlKind::kTopWindow;
  if (!top && s_->Find(desc.parent) == nullptr) return kNoHandle;
  if (top && desc.parent != kNoHandle && s_->Find(desc.parent) == nullptr) return kNoHandle;
  WindowHandle h = s_->next_handle++;
  Win& w = s_->windows[h];
  w.handle = h;
  w.kind = desc.kind;
  w.class_name = desc.class_name.empty() ? DefaultClassName(desc.kind) : desc.class_name;
  w.text = StripCarriageReturns(desc.text);
  w.style = desc.style;
  w.control_id = top ? 0 : desc.control_id;
  w.handler = desc.handler;
  int dw = top ? kDefaultTopWidth : kDefaultControlWidth;
  int dh = top ? kDefaultTopHeight : kDefaultControlHeight;
  // kDefault is replaced field by field: a control with width 50 and kDefault elsewhere ends up at
  // 0,0 and sized 50 by 20.
  w.rect = {desc.rect.x == kDefault ? 0 : desc.rect.x, desc.rect.y == kDefault ? 0 : desc.rect.y,
            desc.rect.width == kDefault ? dw : desc.rect.width,
            desc.rect.height == kDefault ? dh : desc.rect.height};
  if (top) {
    w.owner = desc.parent;
    // Visibility is opt-in for top-level windows and opt-out for controls: with a style of 0 a
    // window starts hidden and a control starts shown.
    w.visible = (desc.style & kStyleVisible) != 0;
    s_->tops.push_back(h);
    s_->z_order.push_back(h);
  } else {
    w.parent = desc.parent;
    w.visible = (desc.style & kStyleHidden) == 0;
    s_->windows[desc.parent].children.push_back(h);
    if (desc.kind == ControlKind::kRichEdit) {
      w.colours.assign(w.text.size(), Rgb{});
      w.formats.assign(w.text.size(), CharFormat{});
    }
    w.edit_selection = {0, 0};
  }
  return h;
}

// Takes the children down first. Controls vanish without an event; a top-level window sends
// kDestroyed while it is still alive, so its handler can read its text and user data, though its
// controls are already gone. Windows owned by h are left alone.
void HeadlessBackend::DestroyWindow(WindowHandle h) {
  Win* w = s_->Find(h);
  if (w == nullptr) return;
  // A copy, because each destroyed child erases itself from this window's list during the loop.
  std::vector<WindowHandle> children = w->children;
  for (WindowHandle c : children) DestroyWindow(c);
  w = s_->Find(h);
  if (w == nullptr) return;
  // A dialog destroyed while it runs modally gets its frame ended, so that RunModal stops pumping
  // input for it and returns kModalAborted, unless an earlier EndModal has already set a code.
  for (const ModalFrame& f : s_->modal)
    if (f.dialog == h) EndModal(h, kModalAborted);
  std::erase_if(s_->timers, [h](const Timer& t) { return t.window == h; });
  // Cleared directly and not through SetFocus, so the dying window gets no kFocusLost.
  if (s_->focus == h) s_->focus = kNoHandle;
  if (w->kind == ControlKind::kTopWindow) {
    Event e;
    e.kind = EventKind::kDestroyed;
    e.window = h;
    e.top = h;
    platform::DispatchEvent(e);
    // The handler may have changed anything, so the window is looked up again before its menu is
    // read.
    w = s_->Find(h);
    if (w == nullptr) return;
    if (w->menu != kNoHandle) DestroyMenu(w->menu);
    std::erase(s_->tops, h);
    std::erase(s_->z_order, h);
  } else if (Win* p = s_->Find(w->parent)) {
    std::erase(p->children, h);
  }
  // The entry stays in the map as dead, which keeps a Win pointer held further up the call stack
  // pointing at a real object.
  w->alive = false;
  w->handler = nullptr;
  w->rows.clear();
  w->text.clear();
}

bool HeadlessBackend::IsWindow(WindowHandle w) { return s_->Find(w) != nullptr; }

void HeadlessBackend::ShowWindow(WindowHandle h, bool show) {
  if (Win* w = s_->Find(h)) w->visible = show;
}
bool HeadlessBackend::IsVisible(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && w->visible;
}
void HeadlessBackend::EnableWindow(WindowHandle h, bool enable) {
  if (Win* w = s_->Find(h)) w->enabled = enable;
}
bool HeadlessBackend::IsEnabled(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && w->enabled;
}

// A change made by the program, not the user: no kTextChanged is sent and modified keeps its
// value. In an edit the caret moves to the end, and a rich edit loses its colours and formats.
void HeadlessBackend::SetText(WindowHandle h, std::string_view text) {
  Win* w = s_->Find(h);
  if (w == nullptr) return;
  w->text = StripCarriageReturns(text);
  if (IsEdit(w->kind)) {
    int n = static_cast<int>(w->text.size());
    w->edit_selection = {n, n};
    if (w->kind == ControlKind::kRichEdit) {
      w->colours.assign(w->text.size(), Rgb{});
      w->formats.assign(w->text.size(), CharFormat{});
    }
  }
}
std::string HeadlessBackend::GetText(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->text : std::string();
}
std::string HeadlessBackend::GetClassName(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->class_name : std::string();
}
// An unknown handle also reads as kTopWindow; IsWindow tells the two cases apart.
ControlKind HeadlessBackend::GetKind(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->kind : ControlKind::kTopWindow;
}
unsigned HeadlessBackend::GetStyle(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->style : 0u;
}
int HeadlessBackend::GetControlId(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->control_id : 0;
}
WindowHandle HeadlessBackend::GetParent(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->parent : kNoHandle;
}
WindowHandle HeadlessBackend::GetOwner(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->owner : kNoHandle;
}
WindowHandle HeadlessBackend::GetTopWindow(WindowHandle h) { return s_->TopOf(h); }
// Searches direct children in creation order, so the first of several with the same id wins and
// nested controls are not found.
WindowHandle HeadlessBackend::GetControl(WindowHandle parent, int id) {
  const Win* p = s_->Find(parent);
  if (p == nullptr) return kNoHandle;
  for (WindowHandle c : p->children)
    if (const Win* w = s_->Find(c); w != nullptr && w->control_id == id) return c;
  return kNoHandle;
}
std::vector<WindowHandle> HeadlessBackend::GetChildren(WindowHandle parent) {
  const Win* p = s_->Find(parent);
  return p != nullptr ? p->children : std::vector<WindowHandle>{};
}
std::vector<WindowHandle> HeadlessBackend::GetTopWindows() { return s_->tops; }
std::vector<WindowHandle> HeadlessBackend::ZOrder() const { return s_->z_order; }
void HeadlessBackend::SetUserData(WindowHandle h, std::uintptr_t data) {
  if (Win* w = s_->Find(h)) w->user = data;
}
std::uintptr_t HeadlessBackend::GetUserData(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->user : 0;
}

// --- geometry, focus, fonts ---------------------------------------------------------------------

Rect HeadlessBackend::GetWindowRect(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? w->rect : Rect{};
}
// No frame or menu bar is modelled, so the client area equals the whole window rect.
Size HeadlessBackend::GetClientSize(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr ? Size{w->rect.width, w->rect.height} : Size{};
}
// The rect is stored before kResized goes out, so the handler already reads the new geometry. A
// plain move, or any change to a control, sends nothing, and the unnamed flag has no effect.
void HeadlessBackend::MoveWindow(WindowHandle h, const Rect& rect, bool) {
  Win* w = s_->Find(h);
  if (w == nullptr) return;
  bool resized = w->rect.width != rect.width || w->rect.height != rect.height;
  w->rect = rect;
  if (resized && w->kind == ControlKind::kTopWindow) {
    Event e;
    e.kind = EventKind::kResized;
    e.window = h;
    e.top = h;
    e.size = {rect.width, rect.height};
    platform::DispatchEvent(e);
  }
}
// z_order runs bottom first, so lowering puts the window at the front of the vector. Controls are
// ignored, and visibility and focus do not change.
void HeadlessBackend::LowerWindow(WindowHandle h) {
  if (s_->Find(h) == nullptr || s_->Find(h)->kind != ControlKind::kTopWindow) return;
  std::erase(s_->z_order, h);
  s_->z_order.insert(s_->z_order.begin(), h);
}
void HeadlessBackend::RaiseWindow(WindowHandle h) {
  if (s_->Find(h) == nullptr || s_->Find(h)->kind != ControlKind::kTopWindow) return;
  std::erase(s_->z_order, h);
  s_->z_order.push_back(h);
}
Point HeadlessBackend::ClientToScreen(WindowHandle h, Point p) {
  Point o = s_->ScreenOrigin(h);
  return {o.x + p.x, o.y + p.y};
}
Rect HeadlessBackend::GetDesktopRect() { return kDesktop; }
Point HeadlessBackend::GetPointerPosition() { return s_->pointer; }
void HeadlessBackend::Refresh(WindowHandle) {}

// The focus is switched before either event, so GetFocus in a kFocusLost handler already names the
// new window. kNoHandle clears the focus and sends kFocusLost alone; setting the present focus
// again sends nothing.
void HeadlessBackend::SetFocus(WindowHandle h) {
  if (h != kNoHandle && s_->Find(h) == nullptr) return;
  WindowHandle old = s_->focus;
  if (old == h) return;
  s_->focus = h;
  if (s_->Find(old) != nullptr) {
    Event e;
    e.kind = EventKind::kFocusLost;
    e.window = old;
    e.top = s_->TopOf(old);
    e.control_id = s_->Find(old)->control_id;
    Deliver(e);
  }
  // The kFocusLost handler may have destroyed h or moved the focus on; kFocusGained is then
  // skipped, as it would no longer be true.
  if (const Win* w = s_->Find(h); w != nullptr && s_->focus == h) {
    Event e;
    e.kind = EventKind::kFocusGained;
    e.window = h;
    e.top = s_->TopOf(h);
    e.control_id = w->control_id;
    Deliver(e);
  }
}
WindowHandle HeadlessBackend::GetFocus() { return s_->Find(s_->focus) ? s_->focus : kNoHandle; }

void HeadlessBackend::SetFont(WindowHandle h, const FontSpec& font) {
  if (Win* w = s_->Find(h)) {
    w->font = font;
    w->has_font = true;
  }
}
// Counts bytes and treats the line as one row: "hello" measures 40 by 16 with no font set. A font
// height may be negative, so -12 gives 12; a height of 0, or a width of 0 or less, keeps the
// default.
Size HeadlessBackend::MeasureText(WindowHandle h, std::string_view line) {
  const Win* w = s_->Find(h);
  int cw = kCharWidth;
  int ch = kRowHeight;
  if (w != nullptr && w->has_font) {
    if (w->font.width > 0) cw = w->font.width;
    if (w->font.height != 0) ch = std::abs(w->font.height);
  }
  return {static_cast<int>(line.size()) * cw, ch};
}

// --- lists --------------------------------------------------------------------------------------

void HeadlessBackend::ListClear(WindowHandle h) {
  if (Win* w = s_->Find(h); w != nullptr && IsList(w->kind)) {
    w->rows.clear();
    w->selection = -1;
  }
}
int HeadlessBackend::ListAppend(WindowHandle h, std::string_view row) {
  return ListInsert(h, -1, row);
}
// An index out of range, such as the -1 from ListAppend, means the end. The selection follows its
// row: with row 1 selected, inserting at 1 moves the selection to 2. Returns the index used, or -1
// if h is not a list.
int HeadlessBackend::ListInsert(WindowHandle h, int index, std::string_view row) {
  Win* w = s_->Find(h);
  if (w == nullptr || !IsList(w->kind)) return -1;
  int n = static_cast<int>(w->rows.size());
  if (index < 0 || index > n) index = n;
  w->rows.insert(w->rows.begin() + index, StripCarriageReturns(row));
  if (w->selection >= index) ++w->selection;
  return index;
}
void HeadlessBackend::ListDelete(WindowHandle h, int index) {
  Win* w = s_->Find(h);
  if (w == nullptr || !IsList(w->kind) || index < 0 ||
      index >= static_cast<int>(w->rows.size()))
    return;
  w->rows.erase(w->rows.begin() + index);
  // With row 3 selected, deleting row 1 moves the selection to 2, and deleting row 3 itself leaves
  // none.
  if (w->selection == index) w->selection = -1;
  else if (w->selection > index) --w->selection;
}
int HeadlessBackend::ListCount(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && IsList(w->kind) ? static_cast<int>(w->rows.size()) : 0;
}
std::string HeadlessBackend::ListRow(WindowHandle h, int index) {
  const Win* w = s_->Find(h);
  if (w == nullptr || index < 0 || index >= static_cast<int>(w->rows.size())) return {};
  return w->rows[index];
}
int HeadlessBackend::ListSelection(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && IsList(w->kind) ? w->selection : -1;
}
// An index out of range clears the selection. Unlike ClickRow, this sends no kSelectionChanged.
void HeadlessBackend::ListSelect(WindowHandle h, int index) {
  Win* w = s_->Find(h);
  if (w == nullptr || !IsList(w->kind)) return;
  w->selection = index >= 0 && index < static_cast<int>(w->rows.size()) ? index : -1;
}
// Assumes an unscrolled list: y 35 is row 2. Negative y is refused first, because -5 / 16
// truncates to 0 and would hit row 0.
int HeadlessBackend::ListRowAt(WindowHandle h, Point client) {
  const Win* w = s_->Find(h);
  if (w == nullptr || !IsList(w->kind) || client.y < 0) return -1;
  int row = client.y / kRowHeight;
  return row < static_cast<int>(w->rows.size()) ? row : -1;
}
void HeadlessBackend::ListSetHorizontalExtent(WindowHandle h, int pixels) {
  if (Win* w = s_->Find(h)) w->horizontal_extent = pixels;
}

// --- edits ----------------------------------------------------------------------------------------

namespace {
// Forces a range into the text and puts it in order: {7, -2} on five characters clamps to {5, 0}
// and is swapped to {0, 5}.
TextRange Clamp(TextRange r, std::size_t length) {
  int n = static_cast<int>(length);
  r.start = std::clamp(r.start, 0, n);
  r.end = std::clamp(r.end, 0, n);
  if (r.start > r.end) std::swap(r.start, r.end);
  return r;
}

// The common step behind typing, deleting and replacing. Colours and formats are cut and refilled
// at the same place as the text, so all three keep one length. Replacing {2, 4} of "abcdef" by
// "X\r\n" stores "abX\nef" with the caret at 4. Setting modified and sending kTextChanged is left
// to the caller.
void ReplaceRange(Win& w, TextRange r, std::string_view text) {
  r = Clamp(r, w.text.size());
  std::string clean = StripCarriageReturns(text);
  w.text.replace(r.start, r.end - r.start, clean);
  if (w.kind == ControlKind::kRichEdit) {
    w.colours.erase(w.colours.begin() + r.start, w.colours.begin() + r.end);
    w.colours.insert(w.colours.begin() + r.start, clean.size(), Rgb{});
    w.formats.erase(w.formats.begin() + r.start, w.formats.begin() + r.end);
    w.formats.insert(w.formats.begin() + r.start, clean.size(), CharFormat{});
  }
  int caret = r.start + static_cast<int>(clean.size());
  w.edit_selection = {caret, caret};
}
}  // namespace

void HeadlessBackend::EditSetSelection(WindowHandle h, TextRange range) {
  if (Win* w = s_->Find(h); w != nullptr && IsEdit(w->kind))
    w->edit_selection = Clamp(range, w->text.size());
}
TextRange HeadlessBackend::EditGetSelection(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && IsEdit(w->kind) ? w->edit_selection : TextRange{};
}
void HeadlessBackend::EditReplaceSelection(WindowHandle h, std::string_view text) {
  if (Win* w = s_->Find(h); w != nullptr && IsEdit(w->kind)) ReplaceRange(*w, w->edit_selection, text);
}
void HeadlessBackend::EditSetColour(WindowHandle h, TextRange range, Rgb colour) {
  Win* w = s_->Find(h);
  if (w == nullptr || w->kind != ControlKind::kRichEdit) return;
  range = Clamp(range, w->text.size());
  for (int i = range.start; i < range.end; ++i) w->colours[i] = colour;
}
// colours is empty for anything but a rich edit, so the range check covers the other kinds of
// window too.
Rgb HeadlessBackend::EditGetColour(WindowHandle h, int position) {
  const Win* w = s_->Find(h);
  if (w == nullptr || position < 0 || position >= static_cast<int>(w->colours.size())) return {};
  return w->colours[position];
}
void HeadlessBackend::EditSetFormat(WindowHandle h, TextRange range, const CharFormat& format) {
  Win* w = s_->Find(h);
  if (w == nullptr || w->kind != ControlKind::kRichEdit) return;
  range = Clamp(range, w->text.size());
  for (int i = range.start; i < range.end; ++i) w->formats[i] = format;
}
CharFormat HeadlessBackend::EditGetFormat(WindowHandle h, int position) {
  const Win* w = s_->Find(h);
  if (w == nullptr || position < 0 || position >= static_cast<int>(w->formats.size())) return {};
  return w->formats[position];
}
void HeadlessBackend::EditSetModified(WindowHandle h, bool modified) {
  if (Win* w = s_->Find(h)) w->modified = modified;
}
bool HeadlessBackend::EditIsModified(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && w->modified;
}
int HeadlessBackend::EditPositionAt(WindowHandle h, Point client) {
  const Win* w = s_->Find(h);
  if (w == nullptr || !IsEdit(w->kind) || client.x < 0 || client.y < 0) return -1;
  int line = client.y / kRowHeight;
  int column = client.x / kCharWidth;
  std::size_t pos = 0;
  for (int l = 0; l < line; ++l) {
    std::size_t nl = w->text.find('\n', pos);
    if (nl == std::string::npos) return static_cast<int>(w->text.size());
    pos = nl + 1;
  }
  // The column stops at the line end, so a point to the right of a short line lands before its
  // line break.
  std::size_t end = w->text.find('\n', pos);
  if (end == std::string::npos) end = w->text.size();
  return static_cast<int>(std::min(pos + column, end));
}

// --- buttons, pictures --------------------------------------------------------------------------

void HeadlessBackend::SetChecked(WindowHandle h, bool checked) {
  if (Win* w = s_->Find(h)) w->checked = checked;
}
bool HeadlessBackend::IsChecked(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && w->checked;
}
void HeadlessBackend::SetPicture(WindowHandle h, const Image& image) {
  if (Win* w = s_->Find(h); w != nullptr && w->kind == ControlKind::kPicture) w->picture = image;
}

Image HeadlessBackend::PictureOf(WindowHandle h) const {
  const Win* w = s_->Find(h);
  return w != nullptr && w->kind == ControlKind::kPicture ? w->picture : Image{};
}

// --- menus ----------------------------------------------------------------------------------------

MenuHandle HeadlessBackend::CreateMenuBar() {
  MenuHandle h = s_->next_handle++;
  s_->menus[h].bar = true;
  return h;
}
MenuHandle HeadlessBackend::CreatePopupMenu() {
  MenuHandle h = s_->next_handle++;
  s_->menus[h].bar = false;
  return h;
}
// Destroys the menu with its submenus and detaches it from windows. It is marked dead and emptied
// before the recursion, so a submenu that leads back to it ends at the FindMenu check instead of
// looping.
void HeadlessBackend::DestroyMenu(MenuHandle h) {
  Menu* m = s_->FindMenu(h);
  if (m == nullptr) return;
  m->alive = false;
  std::vector<MenuItem> items = std::move(m->items);
  m->items.clear();
  for (const MenuItem& item : items)
    if (item.submenu != kNoHandle) DestroyMenu(item.submenu);
  for (auto& [handle, w] : s_->windows)
    if (w.menu == h) w.menu = kNoHandle;
}
bool HeadlessBackend::IsMenu(MenuHandle h) { return s_->FindMenu(h) != nullptr; }
void HeadlessBackend::MenuAppend(MenuHandle h, std::string_view text, int command,
                                 unsigned flags) {
  MenuInsert(h, INT32_MAX, MenuItem{std::string(text), command, kNoHandle, flags});
}
void HeadlessBackend::MenuAppendSeparator(MenuHandle h) {
  MenuInsert(h, INT32_MAX, MenuItem{"", 0, kNoHandle, kMenuSeparator});
}
void HeadlessBackend::MenuAppendSubmenu(MenuHandle h, std::string_view text, MenuHandle sub,
                                        unsigned flags) {
  MenuInsert(h, INT32_MAX, MenuItem{std::string(text), 0, sub, flags});
}
// pos is clamped, which lets the append calls pass INT32_MAX for the end; a negative value means
// the front. A submenu that is dead, or is the menu itself, is refused silently.
void HeadlessBackend::MenuInsert(MenuHandle h, int pos, const MenuItem& item) {
  Menu* m = s_->FindMenu(h);
  if (m == nullptr) return;
  if (item.submenu != kNoHandle && (item.submenu == h || s_->FindMenu(item.submenu) == nullptr))
    return;
  std::size_t at = pos < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pos), m->items.size());
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
}
// Removes the entry only: a submenu hanging from it stays alive under its own handle, unlike with
// DestroyMenu.
void HeadlessBackend::MenuRemoveAt(MenuHandle h, int pos) {
  Menu* m = s_->FindMenu(h);
  if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size())) return;
  m->items.erase(m->items.begin() + pos);
}
void HeadlessBackend::MenuClear(MenuHandle h) {
  if (Menu* m = s_->FindMenu(h)) m->items.clear();
}
int HeadlessBackend::MenuItemCount(MenuHandle h) {
  const Menu* m = s_->FindMenu(h);
  return m != nullptr ? static_cast<int>(m->items.size()) : 0;
}
// Returns a copy; a change to the entry has to go back through MenuSetItem.
std::optional<MenuItem> HeadlessBackend::MenuItemAt(MenuHandle h, int pos) {
  const Menu* m = s_->FindMenu(h);
  if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size())) return std::nullopt;
  return m->items[pos];
}
void HeadlessBackend::MenuSetItem(MenuHandle h, int pos, const MenuItem& item) {
  Menu* m = s_->FindMenu(h);
  if (m == nullptr || pos < 0 || pos >= static_cast<int>(m->items.size())) return;
  m->items[pos] = item;
}

namespace {
// Depth-first search in which the first match wins; entries that open a submenu and separators are
// not matched themselves. The depth limit ends the search if submenus form a cycle. The result
// points into a menu's item vector, so it must be used before entries are added or removed.
MenuItem* FindCommand(HeadlessBackend::State& s, MenuHandle h, int command, int depth = 0) {
  Menu* m = s.FindMenu(h);
  if (m == nullptr || depth > 16) return nullptr;
  for (MenuItem& item : m->items) {
    if (item.submenu != kNoHandle) {
      if (MenuItem* found = FindCommand(s, item.submenu, command, depth + 1)) return found;
    } else if ((item.flags & kMenuSeparator) == 0 && item.command == command) {
      return &item;
    }
  }
  return nullptr;
}
}  // namespace

// The search covers submenus, so the handle of the bar is enough to reach a nested entry; false if
// the command is not found.
bool HeadlessBackend::MenuEnable(MenuHandle h, int command, bool enable) {
  MenuItem* item = FindCommand(*s_, h, command);
  if (item == nullptr) return false;
  if (enable) item->flags &= ~kMenuGrey;
  else item->flags |= kMenuGrey;
  return true;
}
bool HeadlessBackend::MenuCheck(MenuHandle h, int command, bool checked) {
  MenuItem* item = FindCommand(*s_, h, command);
  if (item == nullptr) return false;
  if (checked) item->flags |= kMenuChecked;
  else item->flags &= ~kMenuChecked;
  return true;
}
// Only a top-level window can hold a menu bar, and a dead handle removes the present one. A
// replaced bar is not destroyed, but the one still attached is destroyed with the window.
void HeadlessBackend::SetWindowMenu(WindowHandle h, MenuHandle bar) {
  if (Win* w = s_->Find(h); w != nullptr && w->kind == ControlKind::kTopWindow)
    w->menu = s_->FindMenu(bar) != nullptr ? bar : kNoHandle;
}
MenuHandle HeadlessBackend::GetWindowMenu(WindowHandle h) {
  const Win* w = s_->Find(h);
  return w != nullptr && s_->FindMenu(w->menu) != nullptr ? w->menu : kNoHandle;
}

// --- resolving menu choices -----------------------------------------------------------------------

namespace {
// A choice resolved in `menu` (menu_choice.h); 0 with last_error set when nothing fits.
int ResolveChoice(HeadlessBackend& b, HeadlessBackend::State& s, MenuHandle menu,
                  WindowHandle owner, const PopupChoice& choice) {
  // Collected apart from last_error, so that a successful choice leaves the earlier message in
  // place.
  std::string error;
  int command = ResolveMenuChoice(b, menu, owner, choice, error);
  if (!error.empty()) s.last_error = error;
  return command;
}
}  // namespace

// Sends kMenuOpening first, so a handler can fill the menu or grey entries before a choice is
// resolved. A queued choice is then used at once; otherwise the popup goes on the up stack and the
// input source runs until AnswerPopup supplies the command.
int HeadlessBackend::TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen) {
  if (s_->FindMenu(menu) == nullptr) return 0;
  s_->pointer = screen;
  Event opening;
  opening.kind = EventKind::kMenuOpening;
  opening.window = owner;
  opening.top = s_->TopOf(owner);
  opening.menu = menu;
  Deliver(opening, true);
  if (!s_->popup_choices.empty()) {
    PopupChoice choice = std::move(s_->popup_choices.front());
    s_->popup_choices.pop_front();
    int command = ResolveChoice(*this, *s_, menu, owner, choice);
    // A choice with neither command nor path stands for dismissing the menu and is no fault; a
    // named entry that cannot be chosen is one.
    if (command == 0 && (choice.command != 0 || !choice.path.empty()))
      s_->faults.push_back(s_->last_error);
    return command;
  }
  Up up;
  up.kind = UpKind::kPopup;
  up.menu = menu;
  up.owner = owner;
  s_->up.push_back(&up);
  // A round may itself open another modal call, which nests inside source() and must finish before
  // this loop goes on.
  while (!up.answered && s_->source && s_->source()) {
  }
  std::erase(s_->up, &up);
  if (!up.answered) {
    s_->faults.push_back("a popup menu was left open");
    return 0;
  }
  return up.command;
}

// --- boxes and dialogs ------------------------------------------------------------------------------

BoxAnswer HeadlessBackend::ShowMessageBox(const MessageBoxSpec& box) {
  // The result is the queued answer, the one given through AnswerBox, or EscapeAnswer when none
  // came or the queued one does not fit the buttons. Those last two cases also record a fault, so
  // the run goes on and the mismatch still shows in TakeFaults.
  ShownBox shown{box, BoxAnswer::kNone};
  if (!s_->box_answers.empty()) {
    shown.answer = s_->box_answers.front();
    s_->box_answers.pop_front();
    if (!AnswerFits(box.buttons, shown.answer)) {
      s_->faults.push_back(std::string("the answer ") + AnswerText(shown.answer) +
                           " does not fit the box " + QuoteText(box.caption) + " " +
                           ButtonsText(box.buttons));
      shown.answer = EscapeAnswer(box.buttons);
    }
  } else {
    Up up;
    up.kind = UpKind::kBox;
    up.box = box;
    s_->up.push_back(&up);
    while (!up.answered && s_->source && s_->source()) {
    }
    std::erase(s_->up, &up);
    if (up.answered) {
      shown.answer = up.box_answer;
    } else {
      s_->faults.push_back("the box " + QuoteText(box.caption) + " " + QuoteText(box.text) +
                           " was not answered");
      shown.answer = EscapeAnswer(box.buttons);
    }
  }
  s_->box_log.push_back(shown);
  // The pointer refers to the last element of the log and holds only until another box is logged,
  // so an observer has to copy what it keeps.
  if (s_->observer) s_->observer(&s_->box_log.back(), nullptr);
  return shown.answer;
}

namespace {
// Shared by the open and save dialogs. nullopt stands for cancel; an unanswered dialog returns the
// same but adds a fault. The path is passed on as given, without a look at the file system.
std::optional<std::string> RunFileDialog(HeadlessBackend::State& s, const FileDialogSpec& dialog,
                                         bool save, const HeadlessBackend::AnswerObserver& obs) {
  ShownFileDialog shown{dialog, save, std::nullopt};
  if (!s.file_answers.empty()) {
    shown.answer = s.file_answers.front();
    s.file_answers.pop_front();
  } else {
    Up up;
    up.kind = UpKind::kFile;
    up.file = dialog;
    up.save = save;
    s.up.push_back(&up);
    while (!up.answered && s.source && s.source()) {
    }
    std::erase(s.up, &up);
    if (up.answered) shown.answer = up.file_answer;
    else s.faults.push_back("the file dialog " + QuoteText(dialog.title) + " was not answered");
  }
  s.file_log.push_back(shown);
  if (obs) obs(nullptr, &s.file_log.back());
  return shown.answer;
}
}  // namespace

std::optional<std::string> HeadlessBackend::ShowFileOpenDialog(const FileDialogSpec& dialog) {
  return RunFileDialog(*s_, dialog, false, s_->observer);
}
std::optional<std::string> HeadlessBackend::ShowFileSaveDialog(const FileDialogSpec& dialog) {
  return RunFileDialog(*s_, dialog, true, s_->observer);
}
void HeadlessBackend::Beep() { ++s_->beeps; }

// --- modal loops, the event loop, timers ----------------------------------------------------------

int HeadlessBackend::RunModal(WindowHandle dialog) {
  // Shows the dialog, runs the input source until its frame is ended, then hides it and returns
  // the code. If the source runs dry first, a fault is recorded and the frame's initial
  // kModalAborted comes back.
  if (s_->Find(dialog) == nullptr) return kModalAborted;
  s_->modal.push_back({dialog, false, kModalAborted});
  std::size_t depth = s_->modal.size();
  ShowWindow(dialog, true);
  // The frame is reached by index each time: a nested RunModal grows the vector and may move its
  // elements, so a reference would dangle.
  while (!s_->modal[depth - 1].ended && s_->source && s_->source()) {
  }
  ModalFrame frame = s_->modal[depth - 1];
  s_->modal.resize(depth - 1);
  if (!frame.ended)
    s_->faults.push_back("the dialog " + QuoteText(GetText(dialog)) + " was left open");
  ShowWindow(dialog, false);
  return frame.code;
}
// Only marks the frame; RunModal leaves its loop after the current source() call returns. A dialog
// that is not running modally is just hidden and the code is dropped.
void HeadlessBackend::EndModal(WindowHandle dialog, int code) {
  for (ModalFrame& f : s_->modal)
    if (f.dialog == dialog && !f.ended) {
      f.ended = true;
      f.code = code;
      return;
    }
  ShowWindow(dialog, false);
}
// Skips frames that are ended but not yet removed, so the dialog below counts as the modal one as
// soon as EndModal has run.
WindowHandle HeadlessBackend::GetModalWindow() {
  for (auto it = s_->modal.rbegin(); it != s_->modal.rend(); ++it)
    if (!it->ended) return it->dialog;
  return kNoHandle;
}

// quit is cleared on entry and on exit, so a request made before the loop starts does not stop it,
// and one loop's request does not reach the next. Returns 0 if the source runs dry without a quit.
int HeadlessBackend::RunEventLoop() {
  s_->quit = false;
  while (!s_->quit && s_->source && s_->source()) {
  }
  bool quit = s_->quit;
  s_->quit = false;
  return quit ? s_->quit_code : 0;
}
void HeadlessBackend::QuitEventLoop(int code) {
  s_->quit = true;
  s_->quit_code = code;
}

// Takes a queued key first, else waits until PressKey or AnswerKey supplies one. When the source
// runs dry, the 0 returned comes with a fault.
int HeadlessBackend::WaitForKey() {
  if (!s_->keys.empty()) {
    int key = s_->keys.front();
    s_->keys.pop_front();
    return key;
  }
  Up up;
  up.kind = UpKind::kKey;
  s_->up.push_back(&up);
  while (!up.answered && s_->source && s_->source()) {
  }
  std::erase(s_->up, &up);
  if (!up.answered) {
    s_->faults.push_back("a key was waited for and none came");
    return 0;
  }
  return up.key;
}

// A timer with the same window and id is replaced and its period starts afresh. The period is at
// least 1: with 0 the due time would never pass the target and AdvanceTime would not end.
void HeadlessBackend::SetTimer(WindowHandle w, int id, int ms) {
  if (s_->Find(w) == nullptr) return;
  KillTimer(w, id);
  int period = std::max(ms, 1);
  s_->timers.push_back({w, id, period, s_->now + period, s_->timer_order++});
}
void HeadlessBackend::KillTimer(WindowHandle w, int id) {
  std::erase_if(s_->timers, [&](const Timer& t) { return t.window == w && t.id == id; });
}
int HeadlessBackend::DoubleClickTime() { return 400; }

// Moves the virtual clock and fires timers in time order, with now set to each due time. A 100 ms
// timer set at 0 fires at 100 and 200 when time advances by 250; it is next due at 300, and now
// ends at 250. A negative argument counts as 0.
void HeadlessBackend::AdvanceTime(int milliseconds) {
  long long target = s_->now + std::max(milliseconds, 0);
  for (;;) {
    // The search starts over each round, because a handler may add or kill timers and so
    // invalidate iterators.
    auto due = std::min_element(s_->timers.begin(), s_->timers.end(), [](const Timer& a, const Timer& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (due == s_->timers.end() || due->due > target) break;
    s_->now = due->due;
    // Rescheduled before delivery, so the handler is free to kill or reset the timer. The new
    // order puts it behind others already waiting for the same moment.
    due->due += due->period;
    due->order = s_->timer_order++;
    Event e;
    e.kind = EventKind::kTimer;
    e.window = due->window;
    e.top = s_->TopOf(due->window);
    e.control_id = GetControlId(due->window);
    e.command = due->id;
    Deliver(e);
  }
  s_->now = target;
}

// --- driving ------------------------------------------------------------------------------------------

namespace {

// Names a window for messages: a top-level window by its title, a control by kind and id, such as
// "button 5".
std::string Describe(const HeadlessBackend::State& s, WindowHandle h) {
  const Win* w = s.Find(h);
  if (w == nullptr) return "a window that does not exist";
  if (w->kind == ControlKind::kTopWindow) return "the window " + QuoteText(w->text);
  return std::string(KindName(w->kind)) + " " + std::to_string(w->control_id);
}

// Invariant 2: may the user act on `h` now?
bool CanAct(HeadlessBackend::State& s, WindowHandle h) {
  // Each refusal leaves its reason in last_error. The driving calls run this before they touch a
  // window, so a refused call leaves the windows as they were.
  const Win* w = s.Find(h);
  if (w == nullptr) return s.Fail("no such window");
  // A waiting question blocks every window, those of a modal dialog included, and has to be
  // answered from the top of the stack down.
  if (!s.up.empty()) {
    const Up* up = s.up.back();
    switch (up->kind) {
      case UpKind::kBox: return s.Fail("the box " + QuoteText(up->box.caption) + " is up: answer it first");
      case UpKind::kFile: return s.Fail("the file dialog " + QuoteText(up->file.title) + " is up: answer it first");
      case UpKind::kPopup: return s.Fail("a popup menu is up: pick from it first");
      case UpKind::kKey: return s.Fail("a key is waited for: press one first");
    }
  }
  // A hidden or disabled ancestor blocks its controls too. The walk ends at the top-level window,
  // so the state of an owner has no effect.
  for (const Win* p = w; p != nullptr; p = s.Find(p->parent)) {
    if (!p->visible) return s.Fail(Describe(s, h) + " is hidden");
    if (!p->enabled) return s.Fail(Describe(s, h) + " is disabled");
    if (p->kind == ControlKind::kTopWindow) break;
  }
  WindowHandle modal = kNoHandle;
  for (auto it = s.modal.rbegin(); it != s.modal.rend(); ++it)
    if (!it->ended) {
      modal = it->dialog;
      break;
    }
  if (modal != kNoHandle) {
    WindowHandle top = s.TopOf(h);
    bool inside = false;
    // Following the owners keeps windows that belong to the dialog usable: one owned by the modal
    // dialog passes, while the main window that owns the dialog does not.
    for (const Win* t = s.Find(top); t != nullptr; t = s.Find(t->owner))
      if (t->handle == modal) {
        inside = true;
        break;
      }
    if (!inside) return s.Fail("the dialog " + QuoteText(s.Find(modal)->text) + " is modal: " +
                               Describe(s, h) + " cannot be used now");
  }
  return true;
}

// Also moves the pointer to the spot, so GetPointerPosition agrees with the event. For a control
// at 10,20 in a window at 100,50, pos 4,4 becomes screen 114,74.
Event MouseEvent(HeadlessBackend::State& s, EventKind kind, WindowHandle h, MouseButton button,
                 unsigned modifiers, Point pos, int row) {
  Event e;
  e.kind = kind;
  e.window = h;
  e.top = s.TopOf(h);
  e.control_id = s.Find(h) != nullptr ? s.Find(h)->control_id : 0;
  e.button = button;
  e.modifiers = modifiers;
  e.pos = pos;
  e.row = row;
  Point o = s.ScreenOrigin(h);
  e.screen = {o.x + pos.x, o.y + pos.y};
  s.pointer = e.screen;
  return e;
}

// The vertical middle of a row, which ListRowAt maps back: row 2 gives y 40, and 40 / 16 is 2
// again.
Point RowPoint(int row) { return {4, row * kRowHeight + kRowHeight / 2}; }

}  // namespace

// Plays a whole click in the order focus, mouse down, mouse up, command. Returns true once the
// click has begun, even if a handler destroys the window halfway; false means CanAct refused it
// and no event was sent.
bool HeadlessBackend::Click(WindowHandle h, MouseButton button, unsigned modifiers) {
  if (!CanAct(*s_, h)) return false;
  Win* w = s_->Find(h);
  if (IsList(w->kind)) {
    // A plain click on a list lands below its last row: three rows give y 56, which ListRowAt maps
    // to -1. The selection stays as it is; ClickRow is the call that selects.
    Point below = RowPoint(static_cast<int>(w->rows.size()));
    if (button == MouseButton::kLeft && TakesFocus(w->kind)) SetFocus(h);
    Deliver(MouseEvent(*s_, EventKind::kMouseDown, h, button, modifiers, below, -1));
    if (s_->Find(h)) Deliver(MouseEvent(*s_, EventKind::kMouseUp, h, button, modifiers, below, -1));
    return true;
  }
  if (button == MouseButton::kLeft && TakesFocus(w->kind)) SetFocus(h);
  // The check flips before the mouse and command events, so their handlers read the new state from
  // IsChecked. SetFocus may have run handlers, hence the fresh Find.
  if (button == MouseButton::kLeft && w->kind == ControlKind::kCheckBox && s_->Find(h))
    s_->Find(h)->checked = !s_->Find(h)->checked;
  Point pos{4, 4};
  Deliver(MouseEvent(*s_, EventKind::kMouseDown, h, button, modifiers, pos, -1));
  if (s_->Find(h) == nullptr) return true;
  Deliver(MouseEvent(*s_, EventKind::kMouseUp, h, button, modifiers, pos, -1));
  const Win* after = s_->Find(h);
  // Only a left click presses; kCommand carries the control's id both as control_id and as
  // command.
  if (after != nullptr && button == MouseButton::kLeft && IsPressable(after->kind)) {
    Event e;
    e.kind = EventKind::kCommand;
    e.window = h;
    e.top = s_->TopOf(h);
    e.control_id = after->control_id;
    e.command = after->control_id;
    Deliver(e);
  }
  return true;
}

// A left click goes in the order focus, selection, kSelectionChanged, mouse down, mouse up.
// Clicking the selected row again sends no kSelectionChanged, and other buttons leave focus and
// selection alone.
bool HeadlessBackend::ClickRow(WindowHandle h, int row, MouseButton button, unsigned modifiers) {
  if (!CanAct(*s_, h)) return false;
  Win* w = s_->Find(h);
  if (!IsList(w->kind)) return s_->Fail(Describe(*s_, h) + " is not a list");
  if (row < 0 || row >= static_cast<int>(w->rows.size()))
    return s_->Fail(Describe(*s_, h) + " has " + std::to_string(w->rows.size()) +
                    " rows; there is no row " + std::to_string(row));
  if (button == MouseButton::kLeft) {
    SetFocus(h);
    w = s_->Find(h);
    if (w == nullptr) return true;
    if (w->selection != row) {
      w->selection = row;
      Event e;
      e.kind = EventKind::kSelectionChanged;
      e.window = h;
      e.top = s_->TopOf(h);
      e.control_id = w->control_id;
      e.row = row;
      Deliver(e);
    }
  }
  if (s_->Find(h) == nullptr) return true;
  Deliver(MouseEvent(*s_, EventKind::kMouseDown, h, button, modifiers, RowPoint(row), row));
  if (s_->Find(h) == nullptr) return true;
  Deliver(MouseEvent(*s_, EventKind::kMouseUp, h, button, modifiers, RowPoint(row), row));
  return true;
}

// Sends a full single click first, then kDoubleClick and another kMouseUp without a second
// kMouseDown. A command from the first click is therefore handled before the double click arrives.
bool HeadlessBackend::DoubleClick(WindowHandle h) {
  if (!Click(h)) return false;
  if (s_->Find(h) == nullptr) return true;
  Point pos{4, 4};
  Deliver(MouseEvent(*s_, EventKind::kDoubleClick, h, MouseButton::kLeft, 0, pos, -1));
  if (s_->Find(h)) Deliver(MouseEvent(*s_, EventKind::kMouseUp, h, MouseButton::kLeft, 0, pos, -1));
  return true;
}

// Goes through ClickRow, so the row has been selected, and kSelectionChanged handled, before
// kDoubleClick is sent.
bool HeadlessBackend::DoubleClickRow(WindowHandle h, int row) {
  if (!ClickRow(h, row)) return false;
  if (s_->Find(h) == nullptr) return true;
  Deliver(MouseEvent(*s_, EventKind::kDoubleClick, h, MouseButton::kLeft, 0, RowPoint(row), row));
  if (s_->Find(h))
    Deliver(MouseEvent(*s_, EventKind::kMouseUp, h, MouseButton::kLeft, 0, RowPoint(row), row));
  return true;
}

// Replaces the entire content, not just the selection, and reports it as one kTextChanged with no
// key events. An empty text clears the field and still sets modified.
bool HeadlessBackend::TypeText(WindowHandle h, std::string_view text) {
  if (!CanAct(*s_, h)) return false;
  if (!IsEdit(s_->Find(h)->kind)) return s_->Fail(Describe(*s_, h) + " is not an edit field");
  if (s_->Find(h)->style & kStyleReadOnly) return s_->Fail(Describe(*s_, h) + " is read-only");
  SetFocus(h);
  Win* w = s_->Find(h);
  if (w == nullptr) return true;
  ReplaceRange(*w, {0, static_cast<int>(w->text.size())}, text);
  w->modified = true;
  Event e;
  e.kind = EventKind::kTextChanged;
  e.window = h;
  e.top = s_->TopOf(h);
  e.control_id = w->control_id;
  Deliver(e);
  return true;
}

namespace {

// Left and Right move the caret one character (a selection collapses to its near end), Home
// and End to the start and end of its line, as a native edit does.
bool MoveCaret(Win& w, int key) {
  // Counts from the end of the selection: in "ab\ncd" with the caret at 4, Home goes to 3 and End
  // to 5. For other keys it returns false with nothing changed, so that PressKey goes on to edit.
  int length = static_cast<int>(w.text.size());
  TextRange r = w.edit_selection;
  int at = r.end;
  switch (key) {
    case kKeyLeft: at = r.start != r.end ? r.start : std::max(0, r.end - 1); break;
    case kKeyRight: at = r.start != r.end ? r.end : std::min(length, r.end + 1); break;
    case kKeyHome:
      while (at > 0 && w.text[static_cast<std::size_t>(at - 1)] != '\n') --at;
      break;
    case kKeyEnd:
      while (at < length && w.text[static_cast<std::size_t>(at)] != '\n') ++at;
      break;
    default: return false;
  }
  w.edit_selection = {at, at};
  return true;
}

}  // namespace

bool HeadlessBackend::PressKey(WindowHandle h, int key, char ch) {
  // A pending WaitForKey takes the key before CanAct is asked, which would refuse every window
  // while the wait is up. No kKeyDown is sent for such a key.
  if (WaitingForKey()) {
    if (h != kNoHandle && s_->Find(h) == nullptr) return s_->Fail("no such window");
    return AnswerKey(key);
  }
  if (h == kNoHandle) h = GetFocus();
  // Without a focus the key goes to the most recently created visible top-level window, whatever
  // the Z order.
  if (h == kNoHandle)
    for (auto it = s_->tops.rbegin(); it != s_->tops.rend(); ++it)
      if (const Win* t = s_->Find(*it); t != nullptr && t->visible) {
        h = *it;
        break;
      }
  if (h == kNoHandle) return s_->Fail("no window can take the key");
  if (!CanAct(*s_, h)) return false;
  Event e;
  e.kind = EventKind::kKeyDown;
  e.window = h;
  e.top = s_->TopOf(h);
  e.control_id = s_->Find(h)->control_id;
  e.key = key;
  e.ch = ch;
  Deliver(e);
  // The kKeyDown handler runs first and may destroy the window or change its text, so the built-in
  // editing works on what it leaves behind.
  Win* w = s_->Find(h);
  // Caret keys come before the read-only test, as they work in a read-only edit too, and they do
  // not count as a change.
  if (w != nullptr && IsEdit(w->kind) && MoveCaret(*w, key)) return true;
  if (w == nullptr || !IsEdit(w->kind) || (w->style & kStyleReadOnly)) return true;
  bool multi = (w->style & kStyleMultiLine) != 0;
  bool changed = false;
  if (key == kKeyBack) {
    TextRange r = w->edit_selection;
    // With no selection Backspace takes the character before the caret: a caret at 3 becomes the
    // range {2, 3}. At the start of the text nothing is removed and no kTextChanged follows.
    if (r.start == r.end && r.start > 0) r.start -= 1;
    if (r.start != r.end) {
      ReplaceRange(*w, r, "");
      changed = true;
    }
  } else if (key == kKeyReturn) {
    // Return adds a line only with both styles set; otherwise kKeyDown is the only sign of it.
    if (multi && (w->style & kStyleWantReturn)) {
      ReplaceRange(*w, w->edit_selection, "\n");
      changed = true;
    }
  } else if (static_cast<unsigned char>(ch) >= 32 && ch != 127) {
    // The cast in the test lets bytes from 128 up through even where char is signed, while control
    // codes and 127 type nothing.
    ReplaceRange(*w, w->edit_selection, std::string(1, ch));
    changed = true;
  }
  if (changed) {
    w->modified = true;
    Event t;
    t.kind = EventKind::kTextChanged;
    t.window = h;
    t.top = s_->TopOf(h);
    t.control_id = w->control_id;
    Deliver(t);
  }
  return true;
}

// Only a top-level window holds a bar, so h must be one. If the command does not resolve in that
// bar, the call returns false and no kCommand is sent.
bool HeadlessBackend::ChooseMenuCommand(WindowHandle h, int command) {
  if (!CanAct(*s_, h)) return false;
  MenuHandle bar = GetWindowMenu(h);
  if (bar == kNoHandle) return s_->Fail(Describe(*s_, h) + " has no menu bar");
  int chosen = ResolveChoice(*this, *s_, bar, s_->TopOf(h), PopupChoice{command, {}});
  if (chosen == 0) return false;
  Event e;
  e.kind = EventKind::kCommand;
  e.window = s_->TopOf(h);
  e.top = e.window;
  e.command = chosen;
  Deliver(e);
  return true;
}

// Works like ChooseMenuCommand with the entry given by its path, and kCommand carries the command
// the path resolves to. An empty path names no entry and is turned away first.
bool HeadlessBackend::ChooseMenuPath(WindowHandle h, const std::vector<std::string>& path) {
  if (path.empty()) return false;
  if (!CanAct(*s_, h)) return false;
  MenuHandle bar = GetWindowMenu(h);
  if (bar == kNoHandle) return s_->Fail(Describe(*s_, h) + " has no menu bar");
  int chosen = ResolveChoice(*this, *s_, bar, s_->TopOf(h), PopupChoice{0, path});
  if (chosen == 0) return false;
  Event e;
  e.kind = EventKind::kCommand;
  e.window = s_->TopOf(h);
  e.top = e.window;
  e.command = chosen;
  Deliver(e);
  return true;
}

// Only asks: the window stays alive unless a handler destroys it, so the program can refuse or
// show a box first.
bool HeadlessBackend::RequestClose(WindowHandle h) {
  if (!CanAct(*s_, h)) return false;
  if (s_->Find(h)->kind != ControlKind::kTopWindow)
    return s_->Fail(Describe(*s_, h) + " is not a top-level window");
  Event e;
  e.kind = EventKind::kCloseRequested;
  e.window = h;
  e.top = h;
  Deliver(e);
  return true;
}

// --- answers -------------------------------------------------------------------------------------------

void HeadlessBackend::QueueBoxAnswer(BoxAnswer answer) { s_->box_answers.push_back(answer); }
// nullopt queues a cancel. Each kind of answer has its own queue, taken in the order it was
// filled.
void HeadlessBackend::QueueFileAnswer(std::optional<std::string> path) {
  s_->file_answers.push_back(std::move(path));
}
void HeadlessBackend::QueuePopupChoice(PopupChoice choice) {
  s_->popup_choices.push_back(std::move(choice));
}
void HeadlessBackend::QueueKey(int key) { s_->keys.push_back(key); }
std::size_t HeadlessBackend::QueuedAnswers() const {
  return s_->box_answers.size() + s_->file_answers.size() + s_->popup_choices.size() +
         s_->keys.size();
}
std::size_t HeadlessBackend::QueuedAnswersOf(AnswerKind kind) const {
  switch (kind) {
    case AnswerKind::kBox: return s_->box_answers.size();
    case AnswerKind::kFile: return s_->file_answers.size();
    case AnswerKind::kPopup: return s_->popup_choices.size();
    case AnswerKind::kKey: return s_->keys.size();
  }
  return 0;
}
void HeadlessBackend::ClearQueuedAnswers() {
  s_->box_answers.clear();
  s_->file_answers.clear();
  s_->popup_choices.clear();
  s_->keys.clear();
}

// Only the topmost entry counts, here and in the three tests below: a box covered by a later file
// dialog cannot be answered until that dialog is done.
bool HeadlessBackend::BoxIsUp() const { return !s_->up.empty() && s_->up.back()->kind == UpKind::kBox; }
bool HeadlessBackend::FileDialogIsUp() const {
  return !s_->up.empty() && s_->up.back()->kind == UpKind::kFile;
}
bool HeadlessBackend::PopupIsUp() const {
  return !s_->up.empty() && s_->up.back()->kind == UpKind::kPopup;
}
bool HeadlessBackend::WaitingForKey() const {
  return !s_->up.empty() && s_->up.back()->kind == UpKind::kKey;
}

// Meant to be called while ShowMessageBox runs the source; the waiting loop sees the answer when
// source() returns. An answer that does not fit is refused and the box stays up, whereas a queued
// one is replaced by EscapeAnswer.
bool HeadlessBackend::AnswerBox(BoxAnswer answer) {
  if (!BoxIsUp()) return s_->Fail("no message box is up");
  Up* up = s_->up.back();
  if (!AnswerFits(up->box.buttons, answer))
    return s_->Fail(std::string("the box ") + QuoteText(up->box.caption) + " has the buttons " +
                    ButtonsText(up->box.buttons) + ", not " + AnswerText(answer));
  up->box_answer = answer;
  up->answered = true;
  return true;
}
bool HeadlessBackend::AnswerFileDialog(std::optional<std::string> path) {
  if (!FileDialogIsUp()) return s_->Fail("no file dialog is up");
  Up* up = s_->up.back();
  up->file_answer = std::move(path);
  up->answered = true;
  return true;
}
// If the choice does not resolve, the popup stays up and another can be tried; an empty choice
// dismisses it with command 0.
bool HeadlessBackend::AnswerPopup(const PopupChoice& choice) {
  if (!PopupIsUp()) return s_->Fail("no popup menu is up");
  Up* up = s_->up.back();
  // The choice may open submenus, whose kMenuOpening handlers must see the popup as still up.
  int command = ResolveChoice(*this, *s_, up->menu, up->owner, choice);
  if (command == 0 && (choice.command != 0 || !choice.path.empty())) return false;
  up->command = command;
  up->answered = true;
  return true;
}
bool HeadlessBackend::AnswerKey(int key) {
  if (!WaitingForKey()) return s_->Fail("no key is waited for");
  Up* up = s_->up.back();
  up->key = key;
  up->answered = true;
  return true;
}

void HeadlessBackend::SetInputSource(InputSource source) { s_->source = std::move(source); }

// --- observing --------------------------------------------------------------------------------------------

const std::vector<ShownBox>& HeadlessBackend::BoxLog() const { return s_->box_log; }
const std::vector<ShownFileDialog>& HeadlessBackend::FileDialogLog() const { return s_->file_log; }
void HeadlessBackend::SetAnswerObserver(AnswerObserver observer) {
  s_->observer = std::move(observer);
}
int HeadlessBackend::BeepCount() const { return s_->beeps; }
// Hands over the faults and starts a new list, so each is reported once. The clear is needed
// because a moved-from vector has no guaranteed content.
std::vector<std::string> HeadlessBackend::TakeFaults() {
  std::vector<std::string> out = std::move(s_->faults);
  s_->faults.clear();
  return out;
}
const std::string& HeadlessBackend::LastError() const { return s_->last_error; }
int HeadlessBackend::Now() const { return static_cast<int>(s_->now); }

// Matches the class name or the whole title exactly; hidden windows count too.
WindowHandle HeadlessBackend::FindTopWindow(std::string_view name) const {
  // Handles grow with creation, so the largest is the newest (whatever the Z order).
  WindowHandle found = kNoHandle;
  for (WindowHandle h : s_->tops)
    if (const Win* w = s_->Find(h); w != nullptr && (w->class_name == name || w->text == name))
      found = std::max(found, h);
  return found;
}

namespace {

}  // namespace

std::string HeadlessBackend::DumpWindow(WindowHandle h) const {
  // Reading does not change the state; the shared dump reads through the Backend interface.
  return DumpWindowState(const_cast<HeadlessBackend&>(*this), h);
}

std::string HeadlessBackend::DumpMenu(MenuHandle menu) const {
  return DumpMenuItems(const_cast<HeadlessBackend&>(*this), menu);
}

// Describes what blocks the user in the order CanAct checks it: the topmost waiting question, else
// the innermost modal dialog that has not ended.
std::string HeadlessBackend::DumpUp() const {
  if (s_->up.empty()) {
    for (auto it = s_->modal.rbegin(); it != s_->modal.rend(); ++it)
      if (!it->ended) return "dialog " + QuoteText(s_->Find(it->dialog) ? s_->Find(it->dialog)->text : "") + " is modal\n";
    return "nothing up\n";
  }
  const Up* up = s_->up.back();
  switch (up->kind) {
    case UpKind::kBox:
      return "box " + QuoteText(up->box.caption) + " " + QuoteText(up->box.text) + " " +
             ButtonsText(up->box.buttons) + IconText(up->box.icon) + "\n";
    case UpKind::kFile:
      return std::string(up->save ? "file-save " : "file-open ") + QuoteText(up->file.title) + "\n";
    case UpKind::kPopup: {
      // The first line of the menu dump gives way to "popup". With no newline in it, find returns
      // npos, npos + 1 wraps to 0 and the whole dump is kept.
      std::string items = DumpMenuItems(const_cast<HeadlessBackend&>(*this), up->menu);
      return "popup\n" + items.substr(items.find('\n') + 1);
    }
    case UpKind::kKey:
      return "waiting for a key\n";
  }
  return "nothing up\n";
}

// The one line the event script prints for an answered box or file dialog.
std::string DescribeAnswered(const ShownBox* box, const ShownFileDialog* file) {
  // Takes its pointers the way an observer gets them, one set and the other null; with both null
  // the result is empty. Unlike in DumpUp, no newline is added.
  if (box != nullptr)
    return "box " + QuoteText(box->box.caption) + " " + QuoteText(box->box.text) + " " +
           ButtonsText(box->box.buttons) + IconText(box->box.icon) + " -> " +
           AnswerText(box->answer);
  if (file != nullptr)
    return std::string(file->save ? "file-save " : "file-open ") + QuoteText(file->dialog.title) +
           " -> " + (file->answer ? QuoteText(*file->answer) : std::string("cancel"));
  return {};
}

}  // namespace quarn::platform
