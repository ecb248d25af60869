// The desktop backend on wxWidgets 3.2: a thin shell that maps the platform interface onto real
// widgets. Everything the layers above decide lives on their side of the interface; this file
// only creates, reads and writes widgets and turns toolkit events into plain event records.
//
// Invariants:
//  1. No toolkit pointer leaves this file. Each handle maps to one record that holds its
//     widget; a destroyed window's record is removed at once, so that late toolkit events and
//     queued deliveries for it find nothing and are dropped.
//  2. Command numbers are mapped to toolkit ids through one table (kFirstToolkitId upwards,
//     below 32767 and clear of the range 4999-5999 that the toolkit keeps for stock items).
//  3. Menus are kept as models (like the headless backend's); toolkit menus are built from
//     them when shown: popup menus afresh on every TrackPopupMenu, a menu bar whenever its
//     model changes, and an opening submenu again after its kMenuOpening handler ran.
//  4. User events are delivered after the toolkit's own handling (queued with CallAfter, in the
//     order the toolkit reported them), except kMenuOpening, which must be handled before the
//     menu shows. List clicks are handled here, not by the native control, so that the order
//     of platform.h point 8 holds (selection first, then the mouse events).
//  5. Modal dialogs and WaitForKey run nested event loops; RunModal disables every other
//     top-level window while it runs.
#include <sys/stat.h>

#include <wx/wx.h>
#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <map>
#include <memory>
#include <cstring>
#include <deque>
#include <set>

#include "platform/desktop/desktop_driver.h"
#include "platform/desktop/desktop_plugin.h"
#include "platform/box_text.h"
#include "platform/control_kind.h"
#include "platform/frontend.h"
#include "platform/menu_choice.h"
#include "platform/window_dump.h"

namespace quarn::platform {
namespace {

// Menu command ids count up from here, the first command getting 6000 and the second 6001.
// NewToolkitId also returns here when it wraps.
constexpr int kFirstToolkitId = 6000;
// The last id NewToolkitId hands out before it wraps. Together with the first id it also places
// the first timer id, see next_toolkit_id_.
constexpr int kLastToolkitId = 32000;

// The UTF-8 buffer is held in a local because data() points into it. The length is passed along,
// so a text with a zero byte inside is copied whole.
std::string ToStd(const wxString& s) {
  wxScopedCharBuffer utf8 = s.ToUTF8();
  return std::string(utf8.data(), utf8.length());
}

// Texts are bytes; valid UTF-8 is shown as such, anything else as Latin-1.
wxString ToWx(std::string_view s) {
  // FromUTF8 answers an empty string for bytes that are not valid UTF-8, so an empty result from a
  // non-empty input is the sign to fall back. The single byte 0xE4, for example, is no valid UTF-8
  // and is shown as the Latin-1 letter ä.
  wxString out = wxString::FromUTF8(s.data(), s.size());
  if (out.empty() && !s.empty()) out = wxString(s.data(), wxConvISO8859_1, s.size());
  return out;
}

// Line ends inside the toolkit are single line feeds. "a\r\nb" (4 bytes) becomes "a\nb" (3 bytes),
// so that positions in an edit count a line end once. Texts going into widgets and texts read back
// from edits both pass through here.
std::string StripCarriageReturns(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return out;
}

// Translates a toolkit key number into the platform's. Named keys go through the table; what is
// left is handled by range below, and a key with no counterpart gives 0.
int KeyCodeOf(const wxKeyEvent& e) {
  int k = e.GetKeyCode();
  switch (k) {
    case WXK_BACK: return kKeyBack;
    case WXK_TAB: return kKeyTab;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return kKeyReturn;
    case WXK_ESCAPE: return kKeyEscape;
    case WXK_SPACE: return kKeySpace;
    case WXK_PAGEUP: return kKeyPageUp;
    case WXK_PAGEDOWN: return kKeyPageDown;
    case WXK_END: return kKeyEnd;
    case WXK_HOME: return kKeyHome;
    case WXK_LEFT: return kKeyLeft;
    case WXK_UP: return kKeyUp;
    case WXK_RIGHT: return kKeyRight;
    case WXK_DOWN: return kKeyDown;
    case WXK_DELETE: return kKeyDelete;
    default: break;
  }
  // The function keys are consecutive on both sides, so the distance from F1 carries over: F5 is
  // kKeyF1 + 4.
  if (k >= WXK_F1 && k <= WXK_F12) return kKeyF1 + (k - WXK_F1);
  // Letters are reported as capitals whatever the shift state: 'q' (113) becomes 113 - 97 + 65 =
  // 81, 'Q'. The character as typed travels separately, see CharOf.
  if (k >= 'a' && k <= 'z') return k - 'a' + 'A';
  // Special keys of the toolkit without an entry above have numbers from 256 up; they become 0
  // instead of being mistaken for a character.
  return k < 256 ? k : 0;
}

// The character for a key press, or 0 when the key has none or when it does not fit into one byte
// (code above 255).
char CharOf(const wxKeyEvent& e) {
  wxChar u = e.GetUnicodeKey();
  if (u == WXK_NONE || u > 255) return 0;
  if (u == WXK_RETURN) return '\r';
  // A key-down event names a letter key by its capital, so the small letter has to be restored
  // when shift is not held: 'A' without shift gives 'a'.
  if (u >= 'A' && u <= 'Z' && !e.ShiftDown()) return static_cast<char>(u - 'A' + 'a');
  return static_cast<char>(u);
}

unsigned ModifiersOf(const wxMouseState& m) {
  unsigned mods = 0;
  if (m.ShiftDown()) mods |= kModShift;
  if (m.ControlDown()) mods |= kModControl;
  if (m.AltDown()) mods |= kModAlt;
  // Set only while left and right are held together; a single held button leaves no trace in the
  // modifiers.
  if (m.LeftIsDown() && m.RightIsDown()) mods |= kModBothButtons;
  return mods;
}

// The face name asked for is not looked up on the system. It only decides between a fixed-width
// and a proportional family, and a name containing "fett" or "bold" turns on bold even when the
// bold flag is off. "Courier New Bold", for instance, gives bold DejaVu Sans Mono.
wxFont MakeFont(const FontSpec& f) {
  std::string face = f.face;
  bool bold = f.bold;
  std::string lower;
  for (char c : face) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower.find("fett") != std::string::npos || lower.find("bold") != std::string::npos) bold = true;
  wxString mapped = lower.find("fixedsys") != std::string::npos || lower.find("courier") != std::string::npos
                        ? "DejaVu Sans Mono"
                        : "DejaVu Sans";
  // A positive point size wins. Otherwise the height is taken in pixels without its sign, and 0
  // means 12: a height of -16 asks for 16 pixels. The width of 0 leaves the character width to the
  // toolkit.
  wxFontInfo info = f.points > 0 ? wxFontInfo(f.points)
                                 : wxFontInfo(wxSize(0, f.height != 0 ? std::abs(f.height) : 12));
  info.FaceName(mapped).Bold(bold).Italic(f.italic).Underlined(f.underline);
  return wxFont(info);
}

}  // namespace

// The toolkit, started once per process by StartDesktopBackend and ended with the backend.
static bool toolkit_started = false;

// The flag makes the clean-up match a successful start: a second call does nothing, and once it is
// cleared StartDesktopBackend starts the toolkit anew.
static void EndToolkit() {
  if (toolkit_started) wxEntryCleanup();
  toolkit_started = false;
}

// The toolkit's application object: nothing runs in it; the backend runs its own loops.
class QuarnApp : public wxApp {
 public:
  // Called through CallOnInit by StartDesktopBackend. The base class version would parse command
  // line options, which is skipped by answering true directly.
  bool OnInit() override { return true; }
  // A toolkit assertion is logged, never a modal box that would hang a run without a user.
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                       const wxChar* msg) override {
    // The message is null for an assertion without one, so it is tested before it is converted.
    std::fprintf(stderr, "toolkit assertion: %s:%d %s: %s %s\n", ToStd(file).c_str(), line,
                 ToStd(func).c_str(), ToStd(cond).c_str(), msg ? ToStd(msg).c_str() : "");
  }
};

// What the backend knows about one window, stored by value in recs_. The widget pointer is not
// owned here: the toolkit frees the widget after Destroy, and DestroyWindow erases the record
// before it makes that call.
struct Rec {
  ControlKind kind = ControlKind::kTopWindow;
  wxWindow* win = nullptr;     // the widget (the frame or dialog for top-level windows)
  wxWindow* client = nullptr;  // top-level windows: the panel that holds the controls
  std::string class_name;
  int control_id = 0;
  unsigned style = 0;
  // Set for controls only; a top-level window keeps its relation in owner instead. Since
  // DispatchEvent climbs by GetParent, an event in an owned dialog does not travel on to the
  // owner's handler.
  WindowHandle parent = kNoHandle;
  WindowHandle owner = kNoHandle;
  WindowHandler handler;
  std::uintptr_t user = 0;
  MenuHandle menu = kNoHandle;
  // Direct children in the order of their creation, which is the order GetControl searches.
  std::vector<WindowHandle> children;
  bool modified = false;
  int selection_before_focus = -2;  // lists: the GTK first-focus quirk (see OnListSelected)
};

struct MenuModel {
  bool bar = false;
  std::vector<MenuItem> items;
};

// One running modal dialog. `loop` is cleared once the dialog has been ended (its loop told to
// exit); `owner`, the loop that RunModal runs, stays, so RunModal finds its frame and the code
// that EndModal left there.
struct ModalFrame {
  WindowHandle dialog = kNoHandle;
  wxGUIEventLoop* loop = nullptr;
  // Starts as aborted, so a loop that ends without EndModal having set a code reports
  // kModalAborted.
  int code = kModalAborted;
  const wxGUIEventLoop* owner = nullptr;
};

class DesktopDriver;

class DesktopBackend final : public Backend {
  friend class DesktopDriver;
  friend std::unique_ptr<UiDriver> AttachDesktopDriver(Backend& desktop);

 public:
  DesktopBackend() : sink_(std::make_unique<wxEvtHandler>()) {}
  // Destroys the windows, then ends the toolkit (which the widgets needed until then).
  ~DesktopBackend() override {
    // Timers go first, because each one sends its events to sink_, which is freed further down.
    for (auto& [key, timer] : timers_) timer->Stop();
    timers_.clear();
    // Walks a copy, since DestroyWindow erases from tops_. A window that another window's
    // kDestroyed handler has already destroyed is no longer found and is skipped.
    std::vector<WindowHandle> tops = tops_;
    for (WindowHandle w : tops) DestroyWindow(w);
    // Freed before the toolkit is cleaned up. This also discards deliveries still queued on it,
    // and from here on Later finds a null pointer and queues nothing.
    sink_.reset();
    EndToolkit();
  }

  std::string_view Name() const override { return "desktop"; }

  const WindowHandler* HandlerOf(WindowHandle w) const override {
    // The answer points into the record itself. It stays valid until the window is destroyed, and
    // SetHandler changes what it points to.
    auto it = recs_.find(w);
    return it != recs_.end() ? &it->second.handler : nullptr;
  }
  void SetHandler(WindowHandle w, WindowHandler handler) override {
    if (Rec* r = Find(w)) r->handler = std::move(handler);
  }

  // --- windows ---------------------------------------------------------------------------------

  WindowHandle CreateWindow(const WindowSpec& desc) override {
    bool top = desc.kind == ControlKind::kTopWindow;
    Rec* parent = Find(desc.parent);
    // A control needs a live parent, whose widget is going to contain it. A top-level window may
    // go without: an unknown parent handle then just means no owner.
    if (!top && parent == nullptr) return kNoHandle;
    // Windows and menus draw from the same counter, so a number given to a window is not also
    // given to a menu.
    WindowHandle h = next_handle_++;
    Rec rec;
    rec.kind = desc.kind;
    rec.control_id = top ? 0 : desc.control_id;
    rec.style = desc.style;
    rec.handler = desc.handler;
    // Each coordinate is translated by itself, so a caller can fix x and leave y to the toolkit.
    wxPoint pos(desc.rect.x == kDefault ? wxDefaultCoord : desc.rect.x,
                desc.rect.y == kDefault ? wxDefaultCoord : desc.rect.y);
    wxSize size(desc.rect.width == kDefault ? wxDefaultCoord : desc.rect.width,
                desc.rect.height == kDefault ? wxDefaultCoord : desc.rect.height);
    if (top) {
      rec.class_name = desc.class_name.empty() ? "Window" : desc.class_name;
      rec.owner = parent != nullptr ? desc.parent : kNoHandle;
      long style = 0;
      if (desc.style & kStyleCaption) style |= wxCAPTION;
      if (desc.style & kStyleSysMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
      if (desc.style & kStyleSizable) style |= wxRESIZE_BORDER;
      if (desc.style & kStyleMinMax) style |= wxMINIMIZE_BOX | wxMAXIMIZE_BOX;
      if (desc.style & kStyleBorderOnly) style |= wxBORDER_SIMPLE;
      wxWindow* owner = parent != nullptr ? parent->win : nullptr;
      // A default width selects 300 by 200 as a pair: the height in the description is not used in
      // that case.
      if (desc.rect.width == kDefault) size = wxSize(300, 200);
      wxTopLevelWindow* tlw = nullptr;
      if (desc.style & kStyleDialog)
        tlw = new wxDialog(owner, wxID_ANY, ToWx(desc.text), pos, size, style);
      else
        tlw = new wxFrame(owner, wxID_ANY, ToWx(desc.text), pos, size, style);
      rec.win = tlw;
      // Controls become children of this panel and not of the frame, so their coordinates count
      // from its corner. The size handler below keeps it as large as the client area.
      rec.client = new wxPanel(tlw, wxID_ANY, wxPoint(0, 0), tlw->GetClientSize());
      // Skip lets the toolkit do its own resizing too. The record is stored only near the end of
      // CreateWindow, so a size event that arrives earlier, for example from Show, finds nothing
      // and is ignored.
      tlw->Bind(wxEVT_SIZE, [this, h](wxSizeEvent& e) {
        e.Skip();
        if (Rec* r = Find(h)) {
          wxSize c = r->win->GetClientSize();
          r->client->SetSize(0, 0, c.x, c.y);
          Queue(Make(EventKind::kResized, h), [c](Event& ev) { ev.size = {c.x, c.y}; });
        }
      });
      tlw->Bind(wxEVT_CLOSE_WINDOW, [this, h](wxCloseEvent& e) {
        // A close that cannot be refused is delivered at once, because the window may be gone
        // before a queued event would run.
        if (!e.CanVeto()) {
          Deliver(Make(EventKind::kCloseRequested, h));
          return;
        }
        // The toolkit is refused and the request passed upwards instead: the window stays until
        // the layers above call DestroyWindow.
        e.Veto();
        Queue(Make(EventKind::kCloseRequested, h));
      });
      tlw->Bind(wxEVT_MENU, [this, h](wxCommandEvent& e) { OnMenu(h, e.GetId()); });
      tlw->Bind(wxEVT_MENU_OPEN, [this, h](wxMenuEvent& e) { OnMenuOpen(h, e.GetMenu()); });
      // Creation order is kept here; the driver's PressKey relies on it to find the newest visible
      // window.
      tops_.push_back(h);
      if (desc.style & kStyleVisible) tlw->Show();
    } else {
      rec.parent = desc.parent;
      // A parent that is a top-level window lends its panel; any other parent contains the new
      // control directly.
      rec.win = MakeControl(desc, parent->client != nullptr ? parent->client : parent->win, pos, size);
      rec.class_name = desc.class_name.empty() ? DefaultClassName(desc.kind) : desc.class_name;
      if (desc.style & kStyleHidden) rec.win->Hide();
      parent->children.push_back(h);
    }
    rec.win->SetClientData(nullptr);
    // The record must be in the map before BindControl runs, which looks it up by handle. Moving
    // empties the local copy, so it is not used after this.
    recs_[h] = std::move(rec);
    if (!top) BindControl(h);
    return h;
  }

  // Destroys a window in an order that later toolkit events can survive: records first, widgets
  // last. Controls vanish silently, while a top-level window gets a kDestroyed event. An unknown
  // handle is ignored, so a repeated call does no harm.
  void DestroyWindow(WindowHandle h) override {
    Rec* r = Find(h);
    if (r == nullptr) return;
    // Copied, because ForgetControl takes each child out of the list that would be walked here.
    std::vector<WindowHandle> children = r->children;
    for (WindowHandle c : children) ForgetControl(c);
    r = Find(h);
    if (r == nullptr) return;
    // For a control the record goes before the widget. Whatever the toolkit reports during Destroy
    // then finds no record. Widgets inside it go with their parent, so only this one needs the
    // call.
    if (r->kind != ControlKind::kTopWindow) {
      wxWindow* w = r->win;
      ForgetControl(h);
      w->Destroy();
      return;
    }
    // A dialog destroyed while RunModal runs it has its loop told to exit and yields
    // kModalAborted. A frame that was ended before has no loop any more and keeps the code it got.
    for (ModalFrame& f : modal_)
      if (f.dialog == h) EndModal(h, kModalAborted);
    KillTimersOf(h);
    Event e = Make(EventKind::kDestroyed, h);
    // Dispatched directly and not queued: a queued delivery would find the record gone. The
    // handler can still read this window's user data and text, but its controls are already
    // forgotten, so GetChildren answers an empty list.
    platform::DispatchEvent(e);
    // The handler may have destroyed the window itself, so the old pointer cannot be used and the
    // record is looked up again.
    r = Find(h);
    if (r == nullptr) return;
    wxWindow* w = r->win;
    // Must come before the record is erased: DestroyMenu finds the frame to take the bar from by
    // searching the records.
    if (r->menu != kNoHandle) DestroyMenu(r->menu);
    std::erase(tops_, h);
    recs_.erase(h);
    w->Destroy();
  }

  bool IsWindow(WindowHandle w) override { return Find(w) != nullptr; }
  void ShowWindow(WindowHandle w, bool show) override {
    if (Rec* r = Find(w)) r->win->Show(show);
  }
  bool IsVisible(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr && r->win->IsShown();
  }
  void EnableWindow(WindowHandle w, bool enable) override {
    if (Rec* r = Find(w)) r->win->Enable(enable);
  }
  bool IsEnabled(WindowHandle w) override {
    Rec* r = Find(w);
    // Answers the window's own flag, leaving its parents out of account. A control in a disabled
    // dialog therefore still counts as enabled here, and the driver's CanAct climbs the parents
    // for that reason.
    return r != nullptr && r->win->IsThisEnabled();
  }

  void SetText(WindowHandle w, std::string_view text) override {
    Rec* r = Find(w);
    if (r == nullptr) return;
    wxString t = ToWx(StripCarriageReturns(text));
    // The casts choose what "text" means: the content of an edit, the title of a top-level window,
    // the label of anything else.
    if (auto* tc = dynamic_cast<wxTextCtrl*>(r->win)) {
      // The recorded runs are positions in the old text and mean nothing in the new one.
      formats_.erase(w);
      tc->ChangeValue(t);  // no event: text set from code (platform.h point 4)
      tc->SetInsertionPointEnd();
    } else if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(r->win)) {
      tlw->SetTitle(t);
    } else {
      r->win->SetLabel(t);
    }
  }
  std::string GetText(WindowHandle w) override {
    Rec* r = Find(w);
    if (r == nullptr) return {};
    if (auto* tc = dynamic_cast<wxTextCtrl*>(r->win)) return StripCarriageReturns(ToStd(tc->GetValue()));
    if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(r->win)) return ToStd(tlw->GetTitle());
    // A combo box answers its selected row, or an empty text when none is selected.
    if (auto* ch = dynamic_cast<wxChoice*>(r->win)) return ToStd(ch->GetStringSelection());
    return ToStd(r->win->GetLabel());
  }
  std::string GetClassName(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->class_name : std::string();
  }
  ControlKind GetKind(WindowHandle w) override {
    Rec* r = Find(w);
    // An unknown handle also answers kTopWindow, so the kind does not prove that a window exists;
    // IsWindow does.
    return r != nullptr ? r->kind : ControlKind::kTopWindow;
  }
  unsigned GetStyle(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->style : 0u;
  }
  int GetControlId(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->control_id : 0;
  }
  WindowHandle GetParent(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->parent : kNoHandle;
  }
  WindowHandle GetOwner(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->owner : kNoHandle;
  }
  WindowHandle GetTopWindow(WindowHandle w) override { return TopOf(w); }
  WindowHandle GetControl(WindowHandle parent, int id) override {
    Rec* p = Find(parent);
    if (p == nullptr) return kNoHandle;
    // Looks at direct children only. With a duplicate id the control created first is found.
    for (WindowHandle c : p->children)
      if (Rec* r = Find(c); r != nullptr && r->control_id == id) return c;
    return kNoHandle;
  }
  std::vector<WindowHandle> GetChildren(WindowHandle parent) override {
    Rec* p = Find(parent);
    return p != nullptr ? p->children : std::vector<WindowHandle>{};
  }
  std::vector<WindowHandle> GetTopWindows() override { return tops_; }
  void SetUserData(WindowHandle w, std::uintptr_t data) override {
    if (Rec* r = Find(w)) r->user = data;
  }
  std::uintptr_t GetUserData(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr ? r->user : 0;
  }

  // --- geometry, focus, fonts ---------------------------------------------------------------------

  Rect GetWindowRect(WindowHandle w) override {
    Rec* r = Find(w);
    if (r == nullptr) return {};
    // The toolkit gives a control's position relative to the widget that contains it, and a
    // top-level window's relative to the screen. The two cannot be compared without
    // ClientToScreen.
    wxPoint p = r->win->GetPosition();
    wxSize s = r->win->GetSize();
    return {p.x, p.y, s.x, s.y};
  }
  Size GetClientSize(WindowHandle w) override {
    Rec* r = Find(w);
    if (r == nullptr) return {};
    wxSize s = r->win->GetClientSize();
    return {s.x, s.y};
  }
  void MoveWindow(WindowHandle w, const Rect& rect, bool repaint) override {
    Rec* r = Find(w);
    if (r == nullptr) return;
    r->win->SetSize(rect.x, rect.y, rect.width, rect.height);
    if (repaint) r->win->Refresh();
  }
  void LowerWindow(WindowHandle w) override {
    if (Rec* r = Find(w); r != nullptr && r->kind == ControlKind::kTopWindow) {
      r->win->Lower();
      r->win->Refresh();
    }
  }
  void RaiseWindow(WindowHandle w) override {
    if (Rec* r = Find(w)) r->win->Raise();
  }
  Point ClientToScreen(WindowHandle w, Point p) override {
    Rec* r = Find(w);
    if (r == nullptr) return p;
    // For a top-level window the point counts from the panel, the same origin its controls use,
    // and not from the frame's outer corner.
    wxWindow* base = r->client != nullptr ? r->client : r->win;
    wxPoint s = base->ClientToScreen(wxPoint(p.x, p.y));
    return {s.x, s.y};
  }
  Rect GetDesktopRect() override {
    wxRect d = wxGetClientDisplayRect();
    return {d.x, d.y, d.width, d.height};
  }
  Point GetPointerPosition() override {
    wxPoint p = wxGetMousePosition();
    return {p.x, p.y};
  }
  void Refresh(WindowHandle w) override {
    if (Rec* r = Find(w)) r->win->Refresh();
  }
  void SetFocus(WindowHandle w) override {
    if (Rec* r = Find(w)) r->win->SetFocus();
  }
  WindowHandle GetFocus() override {
    // Compares widgets with the records one by one. Focus on a widget that has no record, such as
    // the inner panel, or no focus in this program at all, gives kNoHandle.
    wxWindow* f = wxWindow::FindFocus();
    for (auto& [h, r] : recs_)
      if (r.win == f) return h;
    return kNoHandle;
  }
  void SetFont(WindowHandle w, const FontSpec& font) override {
    if (Rec* r = Find(w)) r->win->SetFont(MakeFont(font));
  }
  Size MeasureText(WindowHandle w, std::string_view line) override {
    Rec* r = Find(w);
    if (r == nullptr) return {};
    wxSize s = r->win->GetTextExtent(ToWx(line));
    return {s.x, s.y};
  }

  // --- lists ----------------------------------------------------------------------------------------

  void ListClear(WindowHandle w) override {
    if (auto* c = ItemContainer(w)) c->Clear();
  }
  // The index -1 is out of range on purpose: ListInsert takes it as "at the end".
  int ListAppend(WindowHandle w, std::string_view row) override { return ListInsert(w, -1, row); }
  int ListInsert(WindowHandle w, int index, std::string_view row) override {
    auto* c = ItemContainer(w);
    if (c == nullptr) return -1;
    int n = static_cast<int>(c->GetCount());
    // An index outside 0 to n appends. In a list of 3 rows both -1 and 7 become 3. The answer is
    // the index the row received, or -1 when the window is not a list.
    if (index < 0 || index > n) index = n;
    wxString text = ToWx(StripCarriageReturns(row));
    return index == n ? c->Append(text) : c->Insert(text, index);
  }
  void ListDelete(WindowHandle w, int index) override {
    auto* c = ItemContainer(w);
    if (c != nullptr && index >= 0 && index < static_cast<int>(c->GetCount())) c->Delete(index);
  }
  int ListCount(WindowHandle w) override {
    auto* c = ItemContainer(w);
    return c != nullptr ? static_cast<int>(c->GetCount()) : 0;
  }
  std::string ListRow(WindowHandle w, int index) override {
    auto* c = ItemContainer(w);
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->GetCount())) return {};
    return ToStd(c->GetString(index));
  }
  int ListSelection(WindowHandle w) override {
    auto* c = ItemContainer(w);
    if (c == nullptr) return -1;
    int s = c->GetSelection();
    return s == wxNOT_FOUND ? -1 : s;
  }
  void ListSelect(WindowHandle w, int index) override {
    auto* c = ItemContainer(w);
    if (c == nullptr) return;
    // Setting a selection from code makes the toolkit report nothing, so callers that owe an event
    // send it themselves. An index out of range clears the selection.
    if (index >= 0 && index < static_cast<int>(c->GetCount())) c->SetSelection(index);
    else if (auto* lb = dynamic_cast<wxListBox*>(c)) lb->SetSelection(wxNOT_FOUND);
    else c->SetSelection(wxNOT_FOUND);
  }
  int ListRowAt(WindowHandle w, Point client) override {
    Rec* r = Find(w);
    // A combo box has no rows to hit on the screen, so for it, as for other windows, the answer is
    // -1.
    auto* lb = r != nullptr ? dynamic_cast<wxListBox*>(r->win) : nullptr;
    if (lb == nullptr) return -1;
    int row = lb->HitTest(wxPoint(client.x, client.y));
    return row == wxNOT_FOUND ? -1 : row;
  }
  void ListSetHorizontalExtent(WindowHandle, int) override {
    // The native list scrolls horizontally by itself when its rows are wider than it.
  }

  // --- edits -----------------------------------------------------------------------------------------

  void EditSetSelection(WindowHandle w, TextRange range) override {
    if (auto* t = Text(w)) t->SetSelection(range.start, range.end);
  }
  TextRange EditGetSelection(WindowHandle w) override {
    auto* t = Text(w);
    if (t == nullptr) return {};
    long from = 0, to = 0;
    t->GetSelection(&from, &to);
    return {static_cast<int>(from), static_cast<int>(to)};
  }
  void EditReplaceSelection(WindowHandle w, std::string_view text) override {
    // Unlike ChangeValue in SetText, writing here makes the toolkit report a text change. With a
    // driver attached Queue drops that report, and the driver sends its own after the edit.
    if (auto* t = Text(w)) t->WriteText(ToWx(StripCarriageReturns(text)));
  }
  void EditSetColour(WindowHandle w, TextRange range, Rgb c) override {
    if (auto* t = Text(w)) t->SetStyle(range.start, range.end, wxTextAttr(wxColour(c.r, c.g, c.b)));
  }
  Rgb EditGetColour(WindowHandle w, int position) override {
    auto* t = Text(w);
    wxTextAttr attr;
    // A missing control, a position without a style and a style without a colour all give the
    // default Rgb.
    if (t == nullptr || !t->GetStyle(position, attr) || !attr.HasTextColour()) return {};
    wxColour c = attr.GetTextColour();
    return {c.Red(), c.Green(), c.Blue()};
  }
  void EditSetFormat(WindowHandle w, TextRange range, const CharFormat& f) override {
    auto* t = Text(w);
    if (t == nullptr) return;
    wxTextAttr attr;
    // Weight, slant, underline, size and face are set each time, so nothing of an earlier format
    // shines through in the range. The colour is not mentioned and therefore stays as
    // EditSetColour left it.
    attr.SetFontWeight(f.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    attr.SetFontStyle(f.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    attr.SetFontUnderlined(f.underline);
    wxFont base = t->GetFont();
    attr.SetFontPointSize(f.points > 0 ? f.points : base.GetPointSize());
    // The face goes through MakeFont to get the same substitute a whole-window font would get. The
    // size of 10 has no effect, since only the face name is taken from the result.
    if (!f.face.empty()) {
      FontSpec spec;
      spec.face = f.face;
      spec.points = 10;
      attr.SetFontFaceName(MakeFont(spec).GetFaceName());
    } else {
      attr.SetFontFaceName(base.GetFaceName());
    }
    t->SetStyle(range.start, range.end, attr);
    // Keyed by the start of the range, so formatting again from the same start replaces the
    // earlier entry, whatever its end was.
    formats_[w][range.start] = {range.end, f};
  }
  CharFormat EditGetFormat(WindowHandle w, int position) override {
    // The toolkit answers fonts as it resolved them; the format asked for is kept here.
    auto it = formats_.find(w);
    // No recorded run means the default CharFormat. The end of a run is exclusive: a run from 4 to
    // 6 covers positions 4 and 5.
    if (it == formats_.end() || Text(w) == nullptr) return {};
    CharFormat found;
    for (const auto& [start, run] : it->second)
      if (start <= position && position < run.first) found = run.second;
    return found;
  }
  void EditSetModified(WindowHandle w, bool modified) override {
    if (auto* t = Text(w)) t->SetModified(modified);
  }
  bool EditIsModified(WindowHandle w) override {
    auto* t = Text(w);
    return t != nullptr && t->IsModified();
  }
  int EditPositionAt(WindowHandle w, Point client) override {
    auto* t = Text(w);
    if (t == nullptr) return -1;
    long pos = 0;
    return t->HitTest(wxPoint(client.x, client.y), &pos) == wxTE_HT_UNKNOWN ? -1 : static_cast<int>(pos);
  }

  // --- buttons, pictures ------------------------------------------------------------------------------

  void SetChecked(WindowHandle w, bool checked) override {
    Rec* r = Find(w);
    if (auto* cb = r != nullptr ? dynamic_cast<wxCheckBox*>(r->win) : nullptr) cb->SetValue(checked);
  }
  bool IsChecked(WindowHandle w) override {
    Rec* r = Find(w);
    auto* cb = r != nullptr ? dynamic_cast<wxCheckBox*>(r->win) : nullptr;
    return cb != nullptr && cb->GetValue();
  }
  void SetPicture(WindowHandle w, const Image& image) override {
    Rec* r = Find(w);
    auto* sb = r != nullptr ? dynamic_cast<wxStaticBitmap*>(r->win) : nullptr;
    // Three bytes per pixel are required exactly: 2 by 3 pixels need 18. Any other length leaves
    // the old picture standing, since the toolkit would read width * height * 3 bytes regardless.
    if (sb == nullptr || image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
      return;
    // Allocated with malloc because the wxImage built below takes ownership and releases the block
    // with free. It must not be freed here.
    unsigned char* data = static_cast<unsigned char*>(std::malloc(image.rgb.size()));
    if (data == nullptr) return;
    std::memcpy(data, image.rgb.data(), image.rgb.size());
    wxImage img(image.width, image.height, data);  // takes `data`
    sb->SetBitmap(wxBitmap(img));
  }

  // --- menus --------------------------------------------------------------------------------------------

  MenuHandle CreateMenuBar() override {
    MenuHandle h = next_handle_++;
    menus_[h].bar = true;
    return h;
  }
  MenuHandle CreatePopupMenu() override {
    MenuHandle h = next_handle_++;
    menus_[h].bar = false;
    return h;
  }
  void DestroyMenu(MenuHandle h) override {
    auto it = menus_.find(h);
    if (it == menus_.end()) return;
    // The items are taken out and the menu erased before the submenus are destroyed. Should a
    // submenu lead back to this menu, the recursion finds nothing and stops. Submenus belong to
    // their menu: they are destroyed with it.
    std::vector<MenuItem> items = std::move(it->second.items);
    menus_.erase(it);
    for (const MenuItem& item : items)
      if (item.submenu != kNoHandle) DestroyMenu(item.submenu);
    for (auto& [wh, r] : recs_)
      if (r.menu == h) {
        r.menu = kNoHandle;
        if (auto* f = dynamic_cast<wxFrame*>(r.win)) {
          // SetMenuBar hands the old bar back to the caller without freeing it. Its menus leave
          // built_ before the delete, because built_ is keyed by address and a later menu could be
          // given the same one.
          wxMenuBar* old = f->GetMenuBar();
          f->SetMenuBar(nullptr);
          ForgetBuilt(old);
          delete old;
        }
      }
  }
  bool IsMenu(MenuHandle h) override { return menus_.count(h) != 0; }
  void MenuAppend(MenuHandle h, std::string_view text, int command, unsigned flags) override {
    // The largest position is cut down to the item count by MenuInsert, which makes this an
    // append.
    MenuInsert(h, INT32_MAX, {std::string(text), command, kNoHandle, flags});
  }
  void MenuAppendSeparator(MenuHandle h) override {
    MenuInsert(h, INT32_MAX, {"", 0, kNoHandle, kMenuSeparator});
  }
  void MenuAppendSubmenu(MenuHandle h, std::string_view text, MenuHandle sub, unsigned flags) override {
    MenuInsert(h, INT32_MAX, {std::string(text), 0, sub, flags});
  }
  void MenuInsert(MenuHandle h, int pos, const MenuItem& item) override {
    auto it = menus_.find(h);
    if (it == menus_.end()) return;
    // Refuses a menu placed directly in itself and a submenu that does not exist. Longer circles
    // are not detected here; the depth limits in Fill and FindCommand keep them from recursing
    // without end.
    if (item.submenu != kNoHandle && (item.submenu == h || menus_.count(item.submenu) == 0)) return;
    auto& items = it->second.items;
    // Clamped into 0 to size: with 3 items, position -5 inserts at 0 and position 9 at 3.
    std::size_t at = pos < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pos), items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    Changed(h);
  }
  void MenuRemoveAt(MenuHandle h, int pos) override {
    auto it = menus_.find(h);
    if (it == menus_.end() || pos < 0 || pos >= static_cast<int>(it->second.items.size())) return;
    it->second.items.erase(it->second.items.begin() + pos);
    Changed(h);
  }
  void MenuClear(MenuHandle h) override {
    if (auto it = menus_.find(h); it != menus_.end()) {
      it->second.items.clear();
      Changed(h);
    }
  }
  int MenuItemCount(MenuHandle h) override {
    auto it = menus_.find(h);
    return it != menus_.end() ? static_cast<int>(it->second.items.size()) : 0;
  }
  std::optional<MenuItem> MenuItemAt(MenuHandle h, int pos) override {
    auto it = menus_.find(h);
    if (it == menus_.end() || pos < 0 || pos >= static_cast<int>(it->second.items.size())) return std::nullopt;
    return it->second.items[pos];
  }
  void MenuSetItem(MenuHandle h, int pos, const MenuItem& item) override {
    auto it = menus_.find(h);
    if (it == menus_.end() || pos < 0 || pos >= static_cast<int>(it->second.items.size())) return;
    it->second.items[pos] = item;
    Changed(h);
  }
  bool MenuEnable(MenuHandle h, int command, bool enable) override {
    // FindCommand also searches submenus, so the menu that holds the item may differ from the one
    // passed in; holder receives it.
    MenuHandle holder = kNoHandle;
    MenuItem* item = FindCommand(h, command, holder);
    if (item == nullptr) return false;
    if (enable) item->flags &= ~kMenuGrey;
    else item->flags |= kMenuGrey;
    Changed(holder);
    return true;
  }
  bool MenuCheck(MenuHandle h, int command, bool checked) override {
    MenuHandle holder = kNoHandle;
    MenuItem* item = FindCommand(h, command, holder);
    if (item == nullptr) return false;
    if (checked) item->flags |= kMenuChecked;
    else item->flags &= ~kMenuChecked;
    Changed(holder);
    return true;
  }
  void SetWindowMenu(WindowHandle w, MenuHandle bar) override {
    Rec* r = Find(w);
    // Only frames can carry a bar. For a dialog the call has no effect, and GetWindowMenu goes on
    // answering kNoHandle.
    if (r == nullptr || dynamic_cast<wxFrame*>(r->win) == nullptr) return;
    // A handle that is no menu takes the present bar away: RebuildBar finds no model and sets
    // none.
    r->menu = menus_.count(bar) != 0 ? bar : kNoHandle;
    RebuildBar(w);
  }
  MenuHandle GetWindowMenu(WindowHandle w) override {
    Rec* r = Find(w);
    return r != nullptr && menus_.count(r->menu) != 0 ? r->menu : kNoHandle;
  }

  int TrackPopupMenu(MenuHandle menu, WindowHandle owner, Point screen) override {
    Rec* r = Find(owner);
    if (r == nullptr || menus_.count(menu) == 0) return 0;
    // The handler runs before anything is built, so the menu shown already contains its changes.
    DeliverMenuOpening(owner, menu);
    // The handler may have destroyed the menu or the owner; both are checked again before
    // NativePopup, which uses the owner's record unchecked.
    if (menus_.count(menu) == 0 || Find(owner) == nullptr) return 0;
    if (driver_ != nullptr) return DriverPopup(menu, owner, screen);
    return NativePopup(menu, owner, screen);
  }
  // Shows the menu and blocks until something is chosen or it is closed. Answers the command
  // number, or 0 when it was closed without a choice. The owner must exist.
  int NativePopup(MenuHandle menu, WindowHandle owner, Point screen) {
    Rec* r = Find(owner);
    std::unique_ptr<wxMenu> built(Build(menu));
    wxWindow* base = r->client != nullptr ? r->client : r->win;
    wxPoint at = base->ScreenToClient(wxPoint(screen.x, screen.y));
    int id = base->GetPopupMenuSelectionFromUser(*built, at);
    // The entries have to leave built_ while the toolkit menu still lives, since the walk reads
    // its submenus; the unique_ptr frees it at the end of the function.
    ForgetBuilt(built.get());
    auto it = toolkit_to_command_.find(id);
    return id != wxID_NONE && it != toolkit_to_command_.end() ? it->second : 0;
  }

  // --- boxes and dialogs ----------------------------------------------------------------------------------

  BoxAnswer ShowMessageBox(const MessageBoxSpec& box) override {
    // With a driver attached no native box appears; the script's answer is used instead. The file
    // dialogs branch in the same way.
    if (driver_ != nullptr) return DriverBox(box);
    long style = 0;
    switch (box.buttons) {
      case BoxButtons::kOk: style |= wxOK; break;
      case BoxButtons::kOkCancel: style |= wxOK | wxCANCEL; break;
      case BoxButtons::kYesNo: style |= wxYES_NO; break;
      case BoxButtons::kYesNoCancel: style |= wxYES_NO | wxCANCEL; break;
    }
    switch (box.icon) {
      case BoxIcon::kNone: style |= wxICON_NONE; break;
      case BoxIcon::kInformation: style |= wxICON_INFORMATION; break;
      case BoxIcon::kWarning: style |= wxICON_WARNING; break;
      case BoxIcon::kError: style |= wxICON_ERROR; break;
      case BoxIcon::kQuestion: style |= wxICON_QUESTION; break;
    }
    Rec* owner = Find(box.owner);
    wxMessageDialog dialog(owner != nullptr ? owner->win : nullptr, ToWx(box.text), ToWx(box.caption), style);
    switch (dialog.ShowModal()) {
      case wxID_OK: return BoxAnswer::kOk;
      case wxID_YES: return BoxAnswer::kYes;
      case wxID_NO: return BoxAnswer::kNo;
      case wxID_CANCEL: return BoxAnswer::kCancel;
      default: return EscapeAnswer(box.buttons);
    }
  }

  std::optional<std::string> ShowFileOpenDialog(const FileDialogSpec& d) override {
    return driver_ != nullptr ? DriverFile(d, false) : FileDialog(d, false);
  }
  std::optional<std::string> ShowFileSaveDialog(const FileDialogSpec& d) override {
    return driver_ != nullptr ? DriverFile(d, true) : FileDialog(d, true);
  }
  void Beep() override { wxBell(); }

  // --- modal loops, the event loop, timers ---------------------------------------------------------------

  int RunModal(WindowHandle dialog) override {
    Rec* r = Find(dialog);
    // Once the script has ended no new loop may start, since nobody would be left to end it.
    if (r == nullptr || DriverEnded()) return kModalAborted;
    wxGUIEventLoop loop;
    // The address of the local loop identifies this call. It is stored twice because EndModal
    // clears the first copy, while the second is needed to find the frame afterwards.
    modal_.push_back({dialog, &loop, kModalAborted, &loop});
    int code = kModalAborted;
    {
      // The block limits the disabler's life: the other windows are enabled again before the
      // dialog is hidden further down, so one of them is ready to take over the activation.
      wxWindowDisabler disabler(r->win);
      r->win->Show();
      r->win->Raise();
      loop.Run();
    }
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
      if (it->owner == &loop) {
        code = it->code;
        // Turns the reverse iterator into the forward one for the same element: base() points one
        // past it, so the iterator is advanced first.
        modal_.erase(std::next(it).base());
        break;
      }
    // The dialog may have been destroyed while the loop ran, so it is looked up again and the
    // earlier pointer is not used.
    if (Rec* after = Find(dialog)) after->win->Hide();
    // When the script ended inside this loop its code is overridden, and the exit is passed on to
    // the loop that is now innermost.
    if (DriverEnded()) {
      code = kModalAborted;
      DriverExitNext();
    }
    return code;
  }
  void EndModal(WindowHandle dialog, int code) override {
    // Clearing the loop marks the frame as ended. GetModalWindow then passes over it, even though
    // RunModal may not have returned yet.
    for (ModalFrame& f : modal_)
      if (f.dialog == dialog && f.loop != nullptr) {
        f.code = code;
        f.loop->ScheduleExit(code);
        f.loop = nullptr;
        return;
      }
    // No running frame was found: the dialog is either not modal or already ended, and it is
    // merely hidden.
    if (Rec* r = Find(dialog)) r->win->Hide();
  }
  WindowHandle GetModalWindow() override {
    // Searched from the back, so the innermost dialog that has not been ended is answered.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
      if (it->loop != nullptr) return it->dialog;
    return kNoHandle;
  }

  int RunEventLoop() override {
    wxGUIEventLoop loop;
    main_loop_ = &loop;
    int code = loop.Run();
    main_loop_ = nullptr;
    // A requested quit code wins over what the loop returned. This matters at the end of a script,
    // where End records code 0 and the loops are then closed one after another.
    return quit_requested_ ? quit_code_ : code;
  }
  void QuitEventLoop(int code) override {
    quit_requested_ = true;
    quit_code_ = code;
    if (main_loop_ != nullptr) main_loop_->ScheduleExit(code);
  }

  int WaitForKey() override {
    if (DriverEnded()) return 0;
    wxGUIEventLoop loop;
    // A non-null key_loop_ is the sign that a key is awaited. The key handler of each control then
    // stores the key and ends this loop instead of reporting it, and Queue throws away what comes
    // due meanwhile.
    key_loop_ = &loop;
    // Stays 0 when the loop ends without a key, as it does when the script ends.
    waited_key_ = 0;
    loop.Run();
    key_loop_ = nullptr;
    if (DriverEnded()) DriverExitNext();
    return waited_key_;
  }

  void SetTimer(WindowHandle w, int id, int ms) override {
    if (Find(w) == nullptr) return;
    // Setting a timer that exists replaces it. The old one must be stopped and its toolkit id
    // forgotten, or it would go on ticking under the old entry.
    KillTimer(w, id);
    int tid = NewToolkitId();
    auto timer = std::make_unique<wxTimer>(sink_.get(), tid);
    timer_ids_[tid] = {w, id};
    // The timer repeats until KillTimer. An interval of 0 or less is raised to 1 millisecond.
    timer->Start(std::max(ms, 1));
    timers_[{w, id}] = std::move(timer);
  }
  void KillTimer(WindowHandle w, int id) override {
    auto it = timers_.find({w, id});
    if (it == timers_.end()) return;
    it->second->Stop();
    // The toolkit id is read from the timer itself, so this entry must go before the timer is
    // freed in the next step.
    timer_ids_.erase(it->second->GetId());
    timers_.erase(it);
  }
  int DoubleClickTime() override { return 400; }

  // Called once after the toolkit started.
  void Start() {
    sink_->Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
      // One handler serves all timers: the toolkit id leads to the window and to the caller's
      // timer number, which travels in the command field. A tick of a timer removed meanwhile
      // finds no entry.
      auto it = timer_ids_.find(e.GetId());
      if (it == timer_ids_.end()) return;
      // Queued, so that the toolkit's timer callback returns at once: a handler that runs a
      // nested loop (a modal dialog) would otherwise stop every timer until it returned.
      Event ev = Make(EventKind::kTimer, it->second.first);
      ev.command = it->second.second;
      Queue(ev);
    });
  }

 private:
  // The basis of nearly all operations: null for a handle that is not a window, which makes them
  // do nothing or answer an empty value. The pointer stays good while other records come and go,
  // because recs_ is a map, but not once its own record is erased. Code that calls handlers must
  // look it up again.
  Rec* Find(WindowHandle h) {
    auto it = recs_.find(h);
    return it != recs_.end() ? &it->second : nullptr;
  }
  // Climbs by parent until a top-level window is reached, which is its own top. A handle without a
  // record gives kNoHandle.
  WindowHandle TopOf(WindowHandle h) {
    Rec* r = Find(h);
    while (r != nullptr && r->kind != ControlKind::kTopWindow) {
      h = r->parent;
      r = Find(h);
    }
    return r != nullptr ? h : kNoHandle;
  }

  wxWindow* MakeControl(const WindowSpec& desc, wxWindow* parent, wxPoint pos, wxSize size) {
    wxString text = ToWx(StripCarriageReturns(desc.text));
    long border = (desc.style & kStyleBorder) ? wxBORDER_SIMPLE : 0;
    switch (desc.kind) {
      case ControlKind::kStatic:
        return new wxStaticText(parent, wxID_ANY, text, pos, size, border);
      case ControlKind::kButton:
        return new wxButton(parent, wxID_ANY, text, pos, size);
      case ControlKind::kDefaultButton: {
        auto* b = new wxButton(parent, wxID_ANY, text, pos, size);
        b->SetDefault();
        return b;
      }
      case ControlKind::kCheckBox:
        return new wxCheckBox(parent, wxID_ANY, text, pos, size);
      case ControlKind::kGroupBox:
        return new wxStaticBox(parent, wxID_ANY, text, pos, size);
      case ControlKind::kEdit:
      case ControlKind::kRichEdit: {
        long style = border;
        // A rich edit has several lines whatever its style says; a plain edit needs
        // kStyleMultiLine. A single-line edit instead asks for Return itself, and BindControl
        // swallows the resulting event, so that Return does not press the default button.
        bool multi = desc.kind == ControlKind::kRichEdit || (desc.style & kStyleMultiLine);
        if (multi) style |= wxTE_MULTILINE;
        else style |= wxTE_PROCESS_ENTER;
        if (desc.kind == ControlKind::kRichEdit) style |= wxTE_RICH2;
        if (desc.style & kStylePassword) style |= wxTE_PASSWORD;
        if (desc.style & kStyleReadOnly) style |= wxTE_READONLY;
        if (desc.style & kStyleHScroll) style |= wxHSCROLL;
        auto* t = new wxTextCtrl(parent, wxID_ANY, text, pos, size, style);
        return t;
      }
      case ControlKind::kListBox: {
        long style = wxLB_SINGLE | border;
        if (desc.style & kStyleHScroll) style |= wxLB_HSCROLL;
        return new wxListBox(parent, wxID_ANY, pos, size, 0, nullptr, style);
      }
      case ControlKind::kComboBox:
        return new wxChoice(parent, wxID_ANY, pos, size);
      case ControlKind::kPicture:
        return new wxStaticBitmap(parent, wxID_ANY, wxNullBitmap, pos, size);
      case ControlKind::kTopWindow:
        break;
    }
    // Reached for kTopWindow, which CreateWindow does not send here, and for a kind outside the
    // enumeration; a bare panel keeps the result non-null.
    return new wxPanel(parent, wxID_ANY, pos, size);
  }

  // Event records ---------------------------------------------------------------------------------

  Event Make(EventKind kind, WindowHandle h) {
    // The top window is determined now, while the window still has a record. For a handle already
    // gone it would be kNoHandle.
    Event e;
    e.kind = kind;
    e.window = h;
    e.top = TopOf(h);
    e.control_id = GetControlId(h);
    return e;
  }

  // Runs `f` when the toolkit is idle; nothing once the backend is being taken down (the
  // toolkit's own clean-up still reports to widgets that are going).
  template <typename F>
  void Later(F f) {
    if (sink_ != nullptr) sink_->CallAfter(std::move(f));
  }

  // Delivers after the toolkit's own handling (invariant 4); dropped when the window is gone or
  // while a WaitForKey waits.
  template <typename Fill = void (*)(Event&)>
  void Queue(Event e, Fill fill = [](Event&) {}) {
    // Runs right away and not at delivery, so the event carries the values of the moment the
    // toolkit reported. Only the finished event is copied into the queue.
    fill(e);
    // Under a script driver nobody uses mouse and keys: what the toolkit reports of its own
    // accord besides timers and sizes comes from the driver's own widget changes, which the
    // driver reports itself, in the documented order.
    if (driver_ != nullptr && e.kind != EventKind::kTimer && e.kind != EventKind::kResized) return;
    // The tests inside run when the delivery comes due: the window may have been destroyed, or a
    // wait for a key begun, since the event was queued.
    Later([this, e] {
      if (key_loop_ != nullptr) return;
      if (Find(e.window) == nullptr) return;
      platform::Deliver(e);
    });
  }

  Event Mouse(EventKind kind, WindowHandle h, const wxMouseEvent& m, MouseButton button, int row) {
    Event e = Make(kind, h);
    e.button = button;
    e.modifiers = ModifiersOf(m);
    // The position is relative to the widget itself, and the screen position is derived from the
    // same point. The row is worked out by the caller, -1 meaning none.
    e.pos = {m.GetX(), m.GetY()};
    Rec* r = Find(h);
    wxPoint s = r != nullptr ? r->win->ClientToScreen(m.GetPosition()) : m.GetPosition();
    e.screen = {s.x, s.y};
    e.row = row;
    return e;
  }

  // Gives -1 for anything but a list box and for a click in the empty space below the last row.
  int RowUnder(WindowHandle h, const wxMouseEvent& m) {
    Rec* r = Find(h);
    auto* lb = r != nullptr ? dynamic_cast<wxListBox*>(r->win) : nullptr;
    if (lb == nullptr) return -1;
    int row = lb->HitTest(m.GetPosition());
    return row == wxNOT_FOUND ? -1 : row;
  }

  // Connects a control's toolkit events to event records. The lambdas hold the handle and not the
  // record, because the record may be gone when they run. Skip passes an event on to the native
  // control; leaving it out withholds the event.
  void BindControl(WindowHandle h) {
    Rec* r = Find(h);
    wxWindow* w = r->win;
    bool list = r->kind == ControlKind::kListBox;
    w->Bind(wxEVT_LEFT_DOWN, [this, h, list](wxMouseEvent& m) {
      int row = RowUnder(h, m);
      if (list) {
        // The click is handled here, not natively, so that the selection comes first.
        Rec* rec = Find(h);
        // The native handling that would have moved the focus does not take place, so it is done
        // by hand.
        rec->win->SetFocus();
        // Clicking the row that is already selected reports only the mouse events. ListSelect is
        // silent, so a real change is queued here, ahead of the press.
        if (row >= 0 && ListSelection(h) != row) {
          ListSelect(h, row);
          Queue(Make(EventKind::kSelectionChanged, h), [row](Event& e) { e.row = row; });
        }
      } else {
        m.Skip();
      }
      // The second press of a double click also comes as a press; it is dropped when the
      // double click follows (the toolkit reports both before any queued delivery runs).
      int seq = ++press_sequence_;
      // Numbers each left press, so a double click can withdraw its second one. The toolkit
      // reports press 1, release, press 2, double click; the double click puts 2 into
      // second_presses_, and the queued delivery of press 2 finds its number there and gives up.
      // What arrives is press, release, double click and then the last release.
      last_press_[h] = seq;
      Event e = Mouse(EventKind::kMouseDown, h, m, MouseButton::kLeft, row);
      Later([this, e, seq] {
        if (second_presses_.erase(seq) != 0) return;
        // This delivery does not go through Queue, as it has to consult second_presses_ first, so
        // it repeats Queue's reasons for dropping an event.
        if (key_loop_ != nullptr || driver_ != nullptr || Find(e.window) == nullptr) return;
        platform::Deliver(e);
      });
    });
    w->Bind(wxEVT_LEFT_UP, [this, h](wxMouseEvent& m) {
      m.Skip();
      Queue(Mouse(EventKind::kMouseUp, h, m, MouseButton::kLeft, RowUnder(h, m)));
    });
    w->Bind(wxEVT_LEFT_DCLICK, [this, h, list](wxMouseEvent& m) {
      if (!list) m.Skip();
      // Marks the latest press of this control as the second half of the double click.
      if (auto it = last_press_.find(h); it != last_press_.end()) second_presses_.insert(it->second);
      Queue(Mouse(EventKind::kDoubleClick, h, m, MouseButton::kLeft, RowUnder(h, m)));
    });
    w->Bind(wxEVT_RIGHT_DOWN, [this, h, list](wxMouseEvent& m) {
      if (!list) m.Skip();  // a native list would move its selection
      Queue(Mouse(EventKind::kMouseDown, h, m, MouseButton::kRight, RowUnder(h, m)));
    });
    w->Bind(wxEVT_RIGHT_UP, [this, h](wxMouseEvent& m) {
      m.Skip();
      Queue(Mouse(EventKind::kMouseUp, h, m, MouseButton::kRight, RowUnder(h, m)));
    });
    w->Bind(wxEVT_KEY_DOWN, [this, h](wxKeyEvent& k) {
      // The first key ends the wait. Skip is not called, so the control that happens to have the
      // focus does not act on it as well.
      if (key_loop_ != nullptr) {
        waited_key_ = KeyCodeOf(k);
        key_loop_->ScheduleExit(0);
        return;
      }
      k.Skip();
      Event e = Make(EventKind::kKeyDown, h);
      e.key = KeyCodeOf(k);
      e.ch = CharOf(k);
      Queue(e);
    });
    w->Bind(wxEVT_SET_FOCUS, [this, h, list](wxFocusEvent& f) {
      f.Skip();
      // A control forgotten while its window is being destroyed may still get the focus back
      // from a box shown meanwhile (the closing question).
      Rec* rec = Find(h);
      if (rec == nullptr) return;
      if (list) {
        // Remembers for a short time what was selected before the focus came. The value -1 means
        // nothing was, and OnListSelected then takes a reported row as the toolkit's doing. The
        // queued reset to -2 runs after that report, so later choices by the user count again.
        rec->selection_before_focus = ListSelection(h);
        Later([this, h] {
          if (Rec* rec = Find(h)) rec->selection_before_focus = -2;
        });
      }
      Queue(Make(EventKind::kFocusGained, h));
    });
    w->Bind(wxEVT_KILL_FOCUS, [this, h](wxFocusEvent& f) {
      f.Skip();
      Queue(Make(EventKind::kFocusLost, h));
    });
    switch (r->kind) {
      case ControlKind::kButton:
      case ControlKind::kDefaultButton:
        w->Bind(wxEVT_BUTTON, [this, h](wxCommandEvent&) {
          Event e = Make(EventKind::kCommand, h);
          e.command = e.control_id;
          Queue(e);
        });
        break;
      case ControlKind::kCheckBox:
        // The toolkit has already switched the mark when this arrives, so a handler that calls
        // IsChecked sees the new state.
        w->Bind(wxEVT_CHECKBOX, [this, h](wxCommandEvent&) {
          Event e = Make(EventKind::kCommand, h);
          e.command = e.control_id;
          Queue(e);
        });
        break;
      case ControlKind::kEdit:
      case ControlKind::kRichEdit:
        // Typing and WriteText lead here, but SetText does not, because ChangeValue is silent.
        w->Bind(wxEVT_TEXT, [this, h](wxCommandEvent&) { Queue(Make(EventKind::kTextChanged, h)); });
        if (w->HasFlag(wxTE_PROCESS_ENTER))
          w->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});  // Return arrives as kKeyDown
        break;
      case ControlKind::kListBox:
        w->Bind(wxEVT_LISTBOX, [this, h](wxCommandEvent& e) { OnListSelected(h, e.GetSelection()); });
        break;
      case ControlKind::kComboBox:
        w->Bind(wxEVT_CHOICE, [this, h](wxCommandEvent& e) {
          int row = e.GetSelection();
          Queue(Make(EventKind::kSelectionChanged, h), [row](Event& ev) { ev.row = row; });
        });
        break;
      default:
        break;
    }
  }

  // Keyboard selection changes of a list. GTK selects row 0 of a list that gets the focus for
  // the first time and reports it; that is undone, as no user chose the row.
  void OnListSelected(WindowHandle h, int row) {
    Rec* r = Find(h);
    if (r == nullptr) return;
    // If the list had row 3 selected when the focus came, the field holds 3 and the report passes.
    // Only -1, an empty selection just before, has the row taken back.
    if (r->selection_before_focus == -1) {
      ListSelect(h, -1);
      return;
    }
    Queue(Make(EventKind::kSelectionChanged, h), [row](Event& e) { e.row = row; });
  }

  // Removes a control and all below it from the tables without touching a widget; the caller
  // destroys those. Each call also takes the control out of its parent's list, which is why the
  // children are walked as a copy.
  void ForgetControl(WindowHandle h) {
    Rec* r = Find(h);
    if (r == nullptr) return;
    std::vector<WindowHandle> children = r->children;
    for (WindowHandle c : children) ForgetControl(c);
    KillTimersOf(h);
    last_press_.erase(h);
    formats_.erase(h);
    if (Rec* p = Find(r->parent)) std::erase(p->children, h);
    recs_.erase(h);
  }

  void KillTimersOf(WindowHandle h) {
    std::vector<int> ids;
    // The numbers are collected first, because KillTimer erases from the map that is being walked.
    for (auto& [key, timer] : timers_)
      if (key.first == h) ids.push_back(key.second);
    for (int id : ids) KillTimer(h, id);
  }

  wxTextCtrl* Text(WindowHandle w) {
    Rec* r = Find(w);
    return r != nullptr ? dynamic_cast<wxTextCtrl*>(r->win) : nullptr;
  }
  // List boxes and combo boxes share this interface, so the list operations need no distinction
  // between them. Other windows give null, which those operations treat as an empty list.
  wxItemContainer* ItemContainer(WindowHandle w) {
    Rec* r = Find(w);
    if (r == nullptr) return nullptr;
    if (auto* lb = dynamic_cast<wxListBox*>(r->win)) return lb;
    if (auto* ch = dynamic_cast<wxChoice*>(r->win)) return ch;
    return nullptr;
  }

  // Menus ---------------------------------------------------------------------------------------------

  int NewToolkitId() {
    // After 32000 the count returns to 6000, where the menu ids start. Timer and menu events are
    // looked up in separate tables, so an equal number in both does not mix them up.
    if (next_toolkit_id_ > kLastToolkitId) next_toolkit_id_ = kFirstToolkitId;
    return next_toolkit_id_++;
  }

  // Invariant 2: one toolkit id per command number, for the whole run.
  int ToolkitIdOf(int command) {
    auto it = command_to_toolkit_.find(command);
    if (it != command_to_toolkit_.end()) return it->second;
    // Entries are not removed, so a menu that is built again gives its commands the same ids, and
    // a menu event that arrives after a rebuild still finds its command.
    int id = next_menu_id_++;
    command_to_toolkit_[command] = id;
    toolkit_to_command_[id] = command;
    return id;
  }

  // Searches depth first and answers the first match. The item pointer goes into the model's
  // vector and is valid only until items are inserted or removed. An item that opens a submenu is
  // not compared itself. Below 16 levels the search gives up, which ends a circle of menus.
  MenuItem* FindCommand(MenuHandle h, int command, MenuHandle& holder, int depth = 0) {
    auto it = menus_.find(h);
    if (it == menus_.end() || depth > 16) return nullptr;
    for (MenuItem& item : it->second.items) {
      if (item.submenu != kNoHandle) {
        if (MenuItem* found = FindCommand(item.submenu, command, holder, depth + 1)) return found;
      } else if ((item.flags & kMenuSeparator) == 0 && item.command == command) {
        holder = h;
        return &item;
      }
    }
    return nullptr;
  }

  // Copies a model into a toolkit menu, submenus included, and notes in built_ which model each
  // one came from. OnMenuOpen needs that note to tell whose handler to call. A model that is gone
  // leaves the menu empty.
  void Fill(wxMenu* menu, MenuHandle h, int depth = 0) {
    auto it = menus_.find(h);
    if (it == menus_.end() || depth > 16) return;
    built_[menu] = h;
    for (const MenuItem& item : it->second.items) {
      if (item.flags & kMenuSeparator) {
        menu->AppendSeparator();
        continue;
      }
      wxMenuItem* added = nullptr;
      if (item.submenu != kNoHandle) {
        auto* sub = new wxMenu;
        Fill(sub, item.submenu, depth + 1);
        added = menu->AppendSubMenu(sub, ToWx(item.text));
      } else if (item.flags & kMenuChecked) {
        // The item has to belong to the menu before it can be checked, so the mark is set after
        // appending. Items without a mark are built as plain ones.
        added = menu->AppendCheckItem(ToolkitIdOf(item.command), ToWx(item.text));
        added->Check(true);
      } else {
        added = menu->Append(ToolkitIdOf(item.command), ToWx(item.text));
      }
      // Applies to submenus as well, which are then shown but cannot be opened.
      if (item.flags & kMenuGrey) added->Enable(false);
    }
  }

  wxMenu* Build(MenuHandle h) {
    auto* menu = new wxMenu;
    Fill(menu, h);
    return menu;
  }

  // Must run before the toolkit menu is deleted, while its items can still be read. A stale
  // address left in built_ could later match a new menu and lead to the wrong model.
  void ForgetBuilt(wxMenu* menu) {
    if (menu == nullptr) return;
    built_.erase(menu);
    for (wxMenuItem* item : menu->GetMenuItems())
      if (item->GetSubMenu() != nullptr) ForgetBuilt(item->GetSubMenu());
  }
  void ForgetBuilt(wxMenuBar* bar) {
    if (bar == nullptr) return;
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) ForgetBuilt(bar->GetMenu(i));
  }

  // Rebuilds the toolkit menu bar of the window from its model (invariant 3).
  void RebuildBar(WindowHandle w) {
    Rec* r = Find(w);
    auto* frame = r != nullptr ? dynamic_cast<wxFrame*>(r->win) : nullptr;
    if (frame == nullptr) return;
    wxMenuBar* old = frame->GetMenuBar();
    wxMenuBar* bar = nullptr;
    // Without a model the bar stays null, and the call below then removes the one shown.
    if (auto it = menus_.find(r->menu); it != menus_.end()) {
      bar = new wxMenuBar;
      for (const MenuItem& item : it->second.items) {
        if (item.submenu == kNoHandle) continue;  // a bar holds submenus only
        auto* sub = new wxMenu;
        Fill(sub, item.submenu);
        bar->Append(sub, ToWx(item.text));
      }
    }
    // The frame gets its new bar first, so the old one is no longer in use when it is freed.
    frame->SetMenuBar(bar);
    ForgetBuilt(old);
    delete old;
  }

  // A model changed: the bars that show it are rebuilt, unless a menu is open just now (then
  // the opening menu is refilled after its handler, and the bars after the menu closes).
  void Changed(MenuHandle) {
    // The opening menu may belong to a bar, and rebuilding would delete it while the toolkit is
    // showing it. The change is only noted here.
    if (opening_) {
      bars_dirty_ = true;
      return;
    }
    // The changed menu may sit at some depth below several bars. All bars are rebuilt, which saves
    // searching for the ones concerned; the parameter is therefore not used.
    for (auto& [h, r] : recs_)
      if (r.menu != kNoHandle && dynamic_cast<wxFrame*>(r.win) != nullptr) RebuildBar(h);
  }

  void DeliverMenuOpening(WindowHandle owner, MenuHandle menu) {
    Event e = Make(EventKind::kMenuOpening, owner);
    e.menu = menu;
    // The former value is restored and not simply cleared, since a handler may itself open another
    // menu within this call.
    bool was = opening_;
    opening_ = true;
    // The second argument bypasses the router and the call is not queued: when it returns, the
    // handler has run and the model is final for this showing.
    platform::Deliver(e, true);
    opening_ = was;
  }

  void OnMenuOpen(WindowHandle owner, wxMenu* menu) {
    auto it = built_.find(menu);
    // Menus that were not built from a model have no entry and are left alone.
    if (menu == nullptr || it == built_.end()) return;
    MenuHandle h = it->second;
    DeliverMenuOpening(owner, h);
    // Refill the open menu from its (possibly changed) model.
    while (menu->GetMenuItemCount() > 0) {
      wxMenuItem* item = menu->FindItemByPosition(0);
      // The submenus are freed together with their item, so their entries must be dropped before
      // that.
      if (item->GetSubMenu() != nullptr) ForgetBuilt(item->GetSubMenu());
      menu->Destroy(item);
    }
    Fill(menu, h);
    if (bars_dirty_) {
      bars_dirty_ = false;
      // Rebuilding waits until the toolkit is idle again, as the open menu is still part of the
      // old bar at this point.
      Later([this] { Changed(kNoHandle); });
    }
  }

  void OnMenu(WindowHandle top, int id) {
    // Ids that were not given out by ToolkitIdOf are ignored, for example those the toolkit uses
    // for its own items.
    auto it = toolkit_to_command_.find(id);
    if (it == toolkit_to_command_.end()) return;
    Event e = Make(EventKind::kCommand, top);
    e.command = it->second;
    Queue(e);
  }

  std::optional<std::string> FileDialog(const FileDialogSpec& d, bool save) {
    // The filters are pairs of description and pattern separated by bars. Trailing bars would add
    // empty entries, so "Text|*.txt|" is cut to "Text|*.txt". An empty text falls back to all
    // files.
    std::string wildcard = d.filters;
    while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
    if (wildcard.empty()) wildcard = "All Files (*.*)|*";
    long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN;
    if (!save && d.must_exist) style |= wxFD_FILE_MUST_EXIST;
    Rec* owner = Find(d.owner);
    wxFileDialog dialog(owner != nullptr ? owner->win : nullptr, ToWx(d.title),
                        ToWx(d.initial_directory), wxEmptyString, ToWx(wildcard), style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::string path = ToStd(dialog.GetPath());
    wxFileName name(dialog.GetPath());
    // A name typed without an extension gets the default one when saving. When opening it does so
    // only if that file exists: "report" with "txt" becomes "report.txt" if there is one and stays
    // "report" otherwise.
    if (!d.default_extension.empty() && !name.HasExt()) {
      std::string with = path + "." + d.default_extension;
      struct stat st {};
      if (save || ::stat(with.c_str(), &st) == 0) path = with;
    }
    return path;
  }

  std::uint32_t next_handle_ = 1;
  std::map<WindowHandle, Rec> recs_;
  // The character formats set on rich edits: run start -> (run end, format), newest wins.
  std::map<WindowHandle, std::map<int, std::pair<int, CharFormat>>> formats_;
  std::vector<WindowHandle> tops_;
  std::map<MenuHandle, MenuModel> menus_;
  // Leads from a toolkit menu that is being shown to the model it was built from. The addresses
  // are not owned here, so entries are removed before the menus are freed.
  std::map<wxMenu*, MenuHandle> built_;
  std::map<int, int> command_to_toolkit_;
  std::map<int, int> toolkit_to_command_;
  int next_menu_id_ = kFirstToolkitId;
  // 32000 / 2 + 6000 / 2 = 19000, which leaves 6000 to 18999 to menu commands before the two
  // ranges would meet.
  int next_toolkit_id_ = kLastToolkitId / 2 + kFirstToolkitId / 2;  // timers, apart from menus
  bool opening_ = false;
  bool bars_dirty_ = false;
  // The innermost dialog is last. A frame stays until its RunModal call returns, also after it was
  // ended.
  std::vector<ModalFrame> modal_;
  wxGUIEventLoop* main_loop_ = nullptr;
  wxGUIEventLoop* key_loop_ = nullptr;
  int waited_key_ = 0;
  bool quit_requested_ = false;
  int quit_code_ = 0;
  std::map<std::pair<WindowHandle, int>, std::unique_ptr<wxTimer>> timers_;
  std::map<int, std::pair<WindowHandle, int>> timer_ids_;
  // Not owned: the driver enters itself here when constructed and takes itself out when destroyed.
  // While it is set, boxes, file dialogs and popup menus ask the driver.
  DesktopDriver* driver_ = nullptr;
  bool DriverEnded() const;
  void DriverExitNext();
  BoxAnswer DriverBox(const MessageBoxSpec& box);
  std::optional<std::string> DriverFile(const FileDialogSpec& d, bool save);
  int DriverPopup(MenuHandle menu, WindowHandle owner, Point screen);
  int press_sequence_ = 0;
  // For each control the number of its latest left press; second_presses_ holds the numbers whose
  // delivery is to be dropped.
  std::map<WindowHandle, int> last_press_;
  std::set<int> second_presses_;
  std::unique_ptr<wxEvtHandler> sink_;  // queued deliveries and timers
};

// --- the script driver (desktop_driver.h) -------------------------------------------------------

class DesktopDriver final : public UiDriver {
 public:
  // The backend must outlive the driver, which keeps a reference to it. The timer has a handler of
  // its own, so the script's ticks stay apart from the backend's timers and queued deliveries.
  explicit DesktopDriver(DesktopBackend& b) : b_(b) {
    b_.driver_ = this;
    pump_owner_ = std::make_unique<wxEvtHandler>();
    pump_ = std::make_unique<wxTimer>(pump_owner_.get());
    pump_owner_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
  }
  ~DesktopDriver() override {
    pump_->Stop();
    b_.driver_ = nullptr;
  }

  // --- actions ----------------------------------------------------------------------------------

  bool Click(WindowHandle h, MouseButton button, unsigned mods) override {
    if (!CanAct(h)) return false;
    ControlKind kind = b_.GetKind(h);
    Point pos{4, 4};
    // Aims just below the last row, so that no row is hit: with 3 rows the point lies at y = 3 *
    // 16 + 8 = 56, while row 2 is at 40.
    if (IsList(kind)) pos = RowPoint(b_.ListCount(h));
    // Focus runs handlers, and these may destroy the control. This is why the steps that follow
    // ask IsWindow again.
    if (button == MouseButton::kLeft && (IsList(kind) || IsEdit(kind) || IsPressable(kind))) Focus(h);
    // The mark changes before the kCommand event below, so its handler sees the new state, as with
    // a real click.
    if (button == MouseButton::kLeft && kind == ControlKind::kCheckBox && b_.IsWindow(h))
      b_.SetChecked(h, !b_.IsChecked(h));
    Mouse(EventKind::kMouseDown, h, button, mods, pos, -1);
    Mouse(EventKind::kMouseUp, h, button, mods, pos, -1);
    // The command follows the release of the button. If a mouse handler closed the window it is
    // left out, and the click still counts as carried out.
    if (button == MouseButton::kLeft && IsPressable(kind) && b_.IsWindow(h)) {
      Event e = b_.Make(EventKind::kCommand, h);
      e.command = e.control_id;
      Deliver(e);
    }
    return true;
  }

  bool ClickRow(WindowHandle h, int row, MouseButton button, unsigned mods) override {
    if (!CanAct(h)) return false;
    if (!IsList(b_.GetKind(h))) return Fail("the control is not a list");
    int n = b_.ListCount(h);
    if (row < 0 || row >= n)
      return Fail("the list has " + std::to_string(n) + " rows; there is no row " + std::to_string(row));
    // Only the left button moves the selection; a right click reports its row and leaves the
    // selection alone. As with a real click, the selection change comes before the mouse events.
    if (button == MouseButton::kLeft) {
      Focus(h);
      if (b_.IsWindow(h) && b_.ListSelection(h) != row) {
        b_.ListSelect(h, row);
        Event e = b_.Make(EventKind::kSelectionChanged, h);
        e.row = row;
        Deliver(e);
      }
    }
    Mouse(EventKind::kMouseDown, h, button, mods, RowPoint(row), row);
    Mouse(EventKind::kMouseUp, h, button, mods, RowPoint(row), row);
    return true;
  }

  bool DoubleClick(WindowHandle h) override {
    // Gives the order press, release, double click, release, the same as BindControl produces for
    // a real double click.
    if (!Click(h, MouseButton::kLeft, 0)) return false;
    Mouse(EventKind::kDoubleClick, h, MouseButton::kLeft, 0, {4, 4}, -1);
    Mouse(EventKind::kMouseUp, h, MouseButton::kLeft, 0, {4, 4}, -1);
    return true;
  }
  bool DoubleClickRow(WindowHandle h, int row) override {
    if (!ClickRow(h, row, MouseButton::kLeft, 0)) return false;
    Mouse(EventKind::kDoubleClick, h, MouseButton::kLeft, 0, RowPoint(row), row);
    Mouse(EventKind::kMouseUp, h, MouseButton::kLeft, 0, RowPoint(row), row);
    return true;
  }

  bool TypeText(WindowHandle h, std::string_view text) override {
    if (!CanAct(h)) return false;
    if (!IsEdit(b_.GetKind(h))) return Fail("the control is not an edit field");
    if (b_.GetStyle(h) & kStyleReadOnly) return Fail("the edit field is read-only");
    Focus(h);
    // The text was not entered because a focus handler destroyed the field, but the action itself
    // was allowed, so this is no failure.
    if (!b_.IsWindow(h)) return true;
    // Replaces the whole content and does not append. SetText reports nothing and does not mark
    // the field as modified, so both are done afterwards.
    b_.SetText(h, text);
    b_.EditSetModified(h, true);
    Deliver(b_.Make(EventKind::kTextChanged, h));
    return true;
  }

  bool PressKey(WindowHandle h, int key, char ch) override {
    // While a key is awaited the press answers that wait, whatever window was named.
    if (WaitingForKey()) return AnswerKey(key);
    // Without a window the key goes to the control the driver focused last, and failing that to
    // the newest visible top-level window.
    if (h == kNoHandle) h = focus_;
    if (h == kNoHandle) {
      std::vector<WindowHandle> tops = b_.GetTopWindows();
      for (auto it = tops.rbegin(); it != tops.rend() && h == kNoHandle; ++it)
        if (b_.IsVisible(*it)) h = *it;
    }
    if (h == kNoHandle) return Fail("no window can take the key");
    if (!CanAct(h)) return false;
    Event e = b_.Make(EventKind::kKeyDown, h);
    e.key = key;
    e.ch = ch;
    // The handlers see the key before the text changes. They may also destroy the control, hence
    // the check that follows.
    Deliver(e);
    if (!b_.IsWindow(h) || !IsEdit(b_.GetKind(h)) || (b_.GetStyle(h) & kStyleReadOnly)) return true;
    bool changed = false;
    unsigned style = b_.GetStyle(h);
    if (key == kKeyBack) {
      TextRange r = b_.EditGetSelection(h);
      // With nothing selected, backspace first stretches the selection over the character to the
      // left: a cursor at 5 becomes the range 4 to 5, which is then deleted. At position 0 nothing
      // happens and no change is reported.
      if (r.start == r.end && r.start > 0) r.start -= 1;
      if (r.start != r.end) {
        b_.EditSetSelection(h, r);
        b_.EditReplaceSelection(h, "");
        changed = true;
      }
    } else if (key == kKeyReturn) {
      // Return adds a line only when the field has several lines and also wants the key; otherwise
      // the key event alone remains.
      if ((style & kStyleMultiLine) && (style & kStyleWantReturn)) {
        b_.EditReplaceSelection(h, "\n");
        changed = true;
      }
    } else if (static_cast<unsigned char>(ch) >= 32 && ch != 127) {
      // Reached for printable bytes. The comparison is made unsigned so that Latin-1 letters above
      // 127 count as printable where char is signed; 127 itself is the delete character.
      b_.EditReplaceSelection(h, std::string(1, ch));
      changed = true;
    }
    if (changed) {
      b_.EditSetModified(h, true);
      Deliver(b_.Make(EventKind::kTextChanged, h));
    }
    return true;
  }

  // A choice holds a command number or a path of item texts. The number comes with an empty path
  // here, and the path with number 0 below.
  bool ChooseMenuCommand(WindowHandle h, int command) override { return Choose(h, {command, {}}); }
  bool ChooseMenuPath(WindowHandle h, const std::vector<std::string>& path) override {
    return !path.empty() && Choose(h, {0, path});
  }

  bool RequestClose(WindowHandle h) override {
    if (!CanAct(h)) return false;
    if (b_.GetKind(h) != ControlKind::kTopWindow) return Fail("the control is not a top-level window");
    Deliver(b_.Make(EventKind::kCloseRequested, h));
    return true;
  }

  // Real time passes, the toolkit running meanwhile.
  void AdvanceTime(int milliseconds) override {
    bool done = false;
    wxEvtHandler owner;
    wxTimer timer(&owner);
    owner.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // The flag ends the Wait below, and Wake makes its loop return so that the flag is looked
      // at.
      done = true;
      Wake();
    });
    timer.StartOnce(std::max(milliseconds, 1));
    sleeping_ = true;  // no further line runs while the time passes
    Wait([&] { return done; }, false);
    sleeping_ = false;
  }

  // --- answers ----------------------------------------------------------------------------------

  void QueueBoxAnswer(BoxAnswer a) override { box_answers_.push_back(a); }
  void QueueFileAnswer(std::optional<std::string> p) override { file_answers_.push_back(std::move(p)); }
  void QueuePopupChoice(PopupChoice c) override { popup_choices_.push_back(std::move(c)); }
  // Tells how many answers were queued ahead and not yet used. Keys cannot be queued, so their
  // count is 0.
  std::size_t QueuedAnswersOf(AnswerKind kind) const override {
    switch (kind) {
      case AnswerKind::kBox: return box_answers_.size();
      case AnswerKind::kFile: return file_answers_.size();
      case AnswerKind::kPopup: return popup_choices_.size();
      case AnswerKind::kKey: return 0;
    }
    return 0;
  }
  bool BoxIsUp() const override { return !up_.empty() && up_.back()->kind == Up::kBox; }
  bool FileDialogIsUp() const override { return !up_.empty() && up_.back()->kind == Up::kFile; }
  bool PopupIsUp() const override { return !up_.empty() && up_.back()->kind == Up::kPopup; }
  // A box, file dialog or popup opened meanwhile takes precedence: the key can be answered only
  // after it is gone.
  bool WaitingForKey() const override { return b_.key_loop_ != nullptr && up_.empty(); }

  bool AnswerBox(BoxAnswer a) override {
    if (!BoxIsUp()) return Fail("no message box is up");
    Up* up = up_.back();
    // An answer the box has no button for is refused and the box stays up, so another answer can
    // follow.
    if (!AnswerFits(up->box.buttons, a))
      return Fail("the box " + QuoteText(up->box.caption) + " has the buttons " + ButtonsText(up->box.buttons) +
                  ", not " + AnswerText(a));
    // The answer is written into the record of the waiting Box call. Wake then ends its loop, and
    // Box returns the answer to whoever showed the box.
    up->box_answer = a;
    up->answered = true;
    Wake();
    return true;
  }
  bool AnswerFileDialog(std::optional<std::string> path) override {
    if (!FileDialogIsUp()) return Fail("no file dialog is up");
    up_.back()->file_answer = std::move(path);
    up_.back()->answered = true;
    Wake();
    return true;
  }
  bool AnswerPopup(const PopupChoice& choice) override {
    if (!PopupIsUp()) return Fail("no popup menu is up");
    Up* up = up_.back();
    std::string error;
    // An error leaves the popup open for another choice. Otherwise the command is kept in the
    // record, and closing the native menu lets Popup go on and return it.
    int command = ResolveMenuChoice(b_, up->menu, up->owner, choice, error);
    if (!error.empty()) return Fail(error);
    up->command = command;
    up->answered = true;
    DismissPopup();
    return true;
  }
  bool AnswerKey(int key) override {
    if (!WaitingForKey()) return Fail("no key is waited for");
    b_.waited_key_ = key;
    b_.key_loop_->ScheduleExit(0);
    return true;
  }

  void SetInputSource(InputSource source) override {
    source_ = std::move(source);
    // Ticks every 40 milliseconds, and Tick runs at most one script line for each.
    pump_->Start(40);
  }
  void SetAnswerObserver(AnswerObserver observer) override { observer_ = std::move(observer); }
  std::vector<std::string> TakeFaults() override {
    std::vector<std::string> out = std::move(faults_);
    // A vector that was moved from has no guaranteed content, so it is cleared to start the next
    // collection empty.
    faults_.clear();
    return out;
  }
  const std::string& LastError() const override { return last_error_; }

  WindowHandle FindTopWindow(std::string_view name) const override {
    WindowHandle found = kNoHandle;
    // A window matches by class name or by title. Handles count upwards, so the largest one is the
    // window created last.
    for (WindowHandle h : b_.tops_)
      if (b_.GetClassName(h) == name || b_.GetText(h) == name) found = std::max(found, h);
    return found;
  }
  std::string DumpWindow(WindowHandle w) const override { return DumpWindowState(b_, w); }
  std::string DumpMenu(MenuHandle menu) const override { return DumpMenuItems(b_, menu); }
  std::string DumpUp() const override {
    if (up_.empty()) {
      // A modal dialog is the program's own window and is not kept in up_, so it is mentioned only
      // when nothing of the driver's is open.
      if (WindowHandle m = b_.GetModalWindow()) return "dialog " + QuoteText(b_.GetText(m)) + " is modal\n";
      if (b_.key_loop_ != nullptr) return "waiting for a key\n";
      return "nothing up\n";
    }
    const Up* up = up_.back();
    switch (up->kind) {
      case Up::kBox: {
        ShownBox shown{up->box, BoxAnswer::kNone};
        // The wording is borrowed from the text for answered boxes. The box has no answer yet, so
        // everything from the last arrow on is cut off.
        std::string line = DescribeAnswered(&shown, nullptr);
        return line.substr(0, line.rfind(" -> ")) + "\n";
      }
      case Up::kFile:
        return std::string(up->save ? "file-save " : "file-open ") + QuoteText(up->file.title) + "\n";
      case Up::kPopup: {
        std::string items = DumpMenuItems(b_, up->menu);
        // The first line of the dump is replaced by the word "popup" and the item lines are kept.
        return "popup\n" + items.substr(items.find('\n') + 1);
      }
    }
    return "nothing up\n";
  }

  // --- what the backend asks while the driver is attached --------------------------------------

  BoxAnswer Box(const MessageBoxSpec& box) {
    ShownBox shown{box, BoxAnswer::kNone};
    // An answer queued ahead is used up without the box ever waiting. If it does not fit the
    // buttons it is still consumed, recorded as a fault and replaced by the escape answer.
    if (!box_answers_.empty()) {
      shown.answer = box_answers_.front();
      box_answers_.pop_front();
      if (!AnswerFits(box.buttons, shown.answer)) {
        faults_.push_back(std::string("the answer ") + AnswerText(shown.answer) + " does not fit the box " +
                          QuoteText(box.caption) + " " + ButtonsText(box.buttons));
        shown.answer = EscapeAnswer(box.buttons);
      }
    } else {
      Up up;
      up.kind = Up::kBox;
      up.box = box;
      // The record is a local variable and up_ keeps only its address, so it must be taken out
      // again before this function returns. Being last in the list makes it the one the script's
      // answers go to.
      up_.push_back(&up);
      // Script lines go on running inside this wait, and one of them gives the answer. It also
      // returns when the script ends, which leaves the box unanswered.
      Wait([&] { return up.answered; }, true);
      std::erase(up_, &up);
      if (up.answered) {
        shown.answer = up.box_answer;
      } else {
        faults_.push_back("the box " + QuoteText(box.caption) + " " + QuoteText(box.text) + " was not answered");
        shown.answer = EscapeAnswer(box.buttons);
      }
    }
    if (observer_) observer_(&shown, nullptr);
    return shown.answer;
  }

  std::optional<std::string> File(const FileDialogSpec& dialog, bool save) {
    ShownFileDialog shown{dialog, save, std::nullopt};
    if (!file_answers_.empty()) {
      shown.answer = file_answers_.front();
      file_answers_.pop_front();
    } else {
      Up up;
      up.kind = Up::kFile;
      up.file = dialog;
      up.save = save;
      up_.push_back(&up);
      Wait([&] { return up.answered; }, true);
      std::erase(up_, &up);
      // Without an answer the result stays empty, the same value that a cancelled dialog gives.
      if (up.answered) shown.answer = up.file_answer;
      else faults_.push_back("the file dialog " + QuoteText(dialog.title) + " was not answered");
    }
    if (observer_) observer_(nullptr, &shown);
    return shown.answer;
  }

  // The popup menu is shown natively while the script's lines run (a snapshot can be taken),
  // and closed when the script answers it.
  int Popup(MenuHandle menu, WindowHandle owner, Point screen) {
    // A choice queued ahead is resolved against the model and no menu appears. If it cannot be
    // resolved the message becomes a fault.
    if (!popup_choices_.empty()) {
      PopupChoice choice = std::move(popup_choices_.front());
      popup_choices_.pop_front();
      std::string error;
      int command = ResolveMenuChoice(b_, menu, owner, choice, error);
      if (!error.empty()) faults_.push_back(error);
      return command;
    }
    Up up;
    up.kind = Up::kPopup;
    up.menu = menu;
    up.owner = owner;
    up_.push_back(&up);
    popup_up_ = true;
    // Blocks until the native menu closes. Its result is ignored, because the command comes from
    // the script's answer in the record.
    b_.NativePopup(menu, owner, screen);
    popup_up_ = false;
    // If the script ended while the menu was open, the exit is passed on to the next loop, as
    // after every other nested loop here.
    if (ended_) ExitNext();
    // Closed by something else than the script (the script ended, or a stray click).
    if (!up.answered && !ended_) Wait([&] { return up.answered; }, true);
    std::erase(up_, &up);
    if (!up.answered) {
      faults_.push_back("a popup menu was left open");
      return 0;
    }
    return up.command;
  }

 private:
  // One box, file dialog or popup menu that waits for the script. The kind tells which of the
  // fields count; answered turns true once the result fields are filled.
  struct Up {
    enum Kind { kBox, kFile, kPopup } kind = kBox;
    MessageBoxSpec box;
    FileDialogSpec file;
    bool save = false;
    MenuHandle menu = kNoHandle;
    WindowHandle owner = kNoHandle;
    bool answered = false;
    BoxAnswer box_answer = BoxAnswer::kNone;
    std::optional<std::string> file_answer;
    int command = 0;
  };

  // Answers false, so a check can leave with a reason in a single statement. The message stays
  // until the next failure replaces it and is not cleared by success.
  bool Fail(std::string message) {
    last_error_ = std::move(message);
    return false;
  }

  // Decides whether a user could operate the window now. Each test has its own message, and the
  // first that fails is reported: existence, something waiting for an answer, visibility,
  // modality, and last the enabled state.
  bool CanAct(WindowHandle h) {
    if (!b_.IsWindow(h)) return Fail("no such window");
    if (!up_.empty()) {
      const Up* up = up_.back();
      switch (up->kind) {
        case Up::kBox: return Fail("the box " + QuoteText(up->box.caption) + " is up: answer it first");
        case Up::kFile: return Fail("the file dialog " + QuoteText(up->file.title) + " is up: answer it first");
        case Up::kPopup: return Fail("a popup menu is up: pick from it first");
      }
    }
    if (b_.key_loop_ != nullptr) return Fail("a key is waited for: press one first");
    // The toolkit's flag speaks for one window only, so every container up to and including the
    // top-level window is asked. Owners are not.
    for (WindowHandle w = h; w != kNoHandle; w = b_.GetParent(w)) {
      if (!b_.IsVisible(w)) return Fail("the window is hidden");
      if (b_.GetKind(w) == ControlKind::kTopWindow) break;
    }
    WindowHandle modal = b_.GetModalWindow();
    WindowHandle top = b_.GetTopWindow(h);
    if (modal != kNoHandle) {
      bool inside = false;
      // Follows the owners, so a window opened from the modal dialog, directly or through others,
      // remains usable.
      for (WindowHandle t = top; t != kNoHandle; t = b_.GetOwner(t)) inside |= t == modal;
      if (!inside) return Fail("the dialog " + QuoteText(b_.GetText(modal)) + " is modal: the window cannot be used now");
    }
    // Tested after modality on purpose: RunModal disables the other top-level windows, and naming
    // the dialog in the way says more than "disabled".
    for (WindowHandle w = h; w != kNoHandle; w = b_.GetParent(w))
      if (!b_.IsEnabled(w)) return Fail("the window is disabled");
    return true;
  }

  // Supposes rows 16 pixels high and aims at the middle: row 0 is at y = 8, row 2 at 40. The
  // position is nominal; the row itself travels separately in the event.
  static Point RowPoint(int row) { return {4, row * 16 + 8}; }

  void Deliver(const Event& e) { platform::Deliver(e); }

  void Mouse(EventKind kind, WindowHandle h, MouseButton button, unsigned mods, Point pos, int row) {
    // Makes it possible to send several mouse events in a row without checking in between: once a
    // handler has destroyed the window the rest are dropped.
    if (!b_.IsWindow(h)) return;
    Event e = b_.Make(kind, h);
    e.button = button;
    e.modifiers = mods;
    e.pos = pos;
    e.screen = b_.ClientToScreen(h, pos);
    e.row = row;
    Deliver(e);
  }

  // Focus moves as a click moves it: kFocusLost, then kFocusGained, both reported here.
  void Focus(WindowHandle h) {
    if (focus_ == h) return;
    WindowHandle old = focus_;
    // Recorded before handlers run, so that a handler which moves the focus again is noticed:
    // kFocusGained is sent only if the control still exists and is still the focused one.
    focus_ = h;
    b_.SetFocus(h);
    // The toolkit's own focus reports are dropped by Queue while a driver is attached, so handlers
    // learn of the change only through these two events.
    if (b_.IsWindow(old)) Deliver(b_.Make(EventKind::kFocusLost, old));
    if (b_.IsWindow(h) && focus_ == h) Deliver(b_.Make(EventKind::kFocusGained, h));
  }

  bool Choose(WindowHandle h, const PopupChoice& choice) {
    if (!CanAct(h)) return false;
    MenuHandle bar = b_.GetWindowMenu(h);
    if (bar == kNoHandle) return Fail("the window has no menu bar");
    std::string error;
    WindowHandle top = b_.GetTopWindow(h);
    int command = ResolveMenuChoice(b_, bar, top, choice, error);
    // Command 0 means nothing was chosen. The resolver's message is used when it has one.
    if (command == 0) return Fail(error.empty() ? "nothing was chosen" : error);
    Event e = b_.Make(EventKind::kCommand, top);
    e.command = command;
    Deliver(e);
    return true;
  }

  // Runs the toolkit in a nested loop until `done` (or, when `until_end`, the script ended).
  void Wait(const std::function<bool()>& done, bool until_end) {
    // A loop can be ended by something other than the awaited answer, so the condition is tested
    // again and a new loop started if needed.
    while (!done() && !(until_end && ended_)) {
      wxGUIEventLoop loop;
      // Lets Wake find the innermost waiting loop. Entries come and go in strict nesting, as the
      // loops do.
      waits_.push_back(&loop);
      loop.Run();
      waits_.pop_back();
      if (ended_) ExitNext();
    }
  }
  void Wake() {
    if (!waits_.empty()) waits_.back()->ScheduleExit(0);
  }

  void DismissPopup() {
    if (!popup_up_) return;
    // Closes the menu as a user would, with the Escape key. It is queued so that the script line
    // being executed can finish first. The popup_up_ test keeps the key from reaching another
    // window when no native menu is open.
    pump_owner_->CallAfter([] {
      wxUIActionSimulator sim;
      sim.Char(WXK_ESCAPE);
    });
  }

  // One script line per idle time; lines that answer something modal run inside its loop.
  void Tick() {
    // The timer also ticks inside nested loops. The scheduled_ flag keeps a second line from being
    // queued before the first has started.
    if (scheduled_ || ended_ || sleeping_ || !source_) return;
    scheduled_ = true;
    pump_owner_->CallAfter([this] {
      // Cleared before the line runs and not after: the line may open a box whose wait needs
      // further lines to be scheduled.
      scheduled_ = false;
      if (ended_) return;
      // A false answer means the script has no more lines.
      if (!source_()) End();
    });
  }

  // The script ended (or failed): everything that waits gets its escape answer. Only the
  // innermost loop may be told to exit; each loop of ours that returns then ends the next one
  // (ExitNext), down to the main loop. Modal dialogs end with kModalAborted, the main loop 0.
  void End() {
    ended_ = true;
    pump_->Stop();
    DismissPopup();
    // Also covers dialogs further out whose loops are still to be ended. Frames already ended by
    // EndModal keep their code here.
    for (ModalFrame& f : b_.modal_)
      if (f.loop != nullptr) f.code = kModalAborted;
    b_.quit_requested_ = true;
    b_.quit_code_ = 0;
    ExitNext();
  }

 public:
  bool Ended() const { return ended_; }
  void ExitNext() {
    // The active loop is the innermost one. The exit is only scheduled, so the code now running in
    // that loop finishes first.
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) active->ScheduleExit(0);
  }

 private:
  DesktopBackend& b_;
  std::unique_ptr<wxEvtHandler> pump_owner_;
  std::unique_ptr<wxTimer> pump_;
  InputSource source_;
  AnswerObserver observer_;
  bool scheduled_ = false;
  bool ended_ = false;
  bool popup_up_ = false;
  bool sleeping_ = false;
  // The driver's own idea of the focus, independent of the toolkit's. The window may have been
  // destroyed since, so users of it check.
  WindowHandle focus_ = kNoHandle;
  // Addresses of local records in Box, File and Popup, the innermost last.
  std::vector<Up*> up_;
  std::vector<wxGUIEventLoop*> waits_;
  std::deque<BoxAnswer> box_answers_;
  std::deque<std::optional<std::string>> file_answers_;
  std::deque<PopupChoice> popup_choices_;
  std::vector<std::string> faults_;
  std::string last_error_;
};

// False without a driver, so the loops may ask in either case. These members are defined down here
// because they need the complete DesktopDriver class.
bool DesktopBackend::DriverEnded() const { return driver_ != nullptr && driver_->Ended(); }
// Uses the driver without a test; the callers ask DriverEnded first, which is true only with a
// driver attached.
void DesktopBackend::DriverExitNext() { driver_->ExitNext(); }
BoxAnswer DesktopBackend::DriverBox(const MessageBoxSpec& box) { return driver_->Box(box); }
std::optional<std::string> DesktopBackend::DriverFile(const FileDialogSpec& d, bool save) {
  return driver_->File(d, save);
}
int DesktopBackend::DriverPopup(MenuHandle menu, WindowHandle owner, Point screen) {
  return driver_->Popup(menu, owner, screen);
}

std::unique_ptr<UiDriver> AttachDesktopDriver(Backend& desktop) {
  auto* b = dynamic_cast<DesktopBackend*>(&desktop);
  // Null for another kind of backend and when a driver is attached already, since the backend has
  // room for one.
  if (b == nullptr || b->driver_ != nullptr) return nullptr;
  return std::make_unique<DesktopDriver>(*b);
}

// DisplayReachable is the program's (desktop_loader.cpp): the display is probed before the
// module is loaded at all.
std::unique_ptr<Backend> StartDesktopBackend(std::string& why) {
  if (!DisplayReachable(why)) return nullptr;
  if (!toolkit_started) {
    // Accessibility bridges and stored settings are not wanted by this program; the toolkit's
    // log goes to standard error instead of modal boxes.
    ::setenv("NO_AT_BRIDGE", "1", 0);
    // These are static because the toolkit may refer to the arguments as long as it runs, well
    // after this function has returned.
    static int argc = 1;
    static char name[] = "quarn";
    static char* argv[] = {name, nullptr};
    // The application object must be in place before the toolkit starts. The toolkit owns it from
    // here and frees it in its clean-up.
    wxApp::SetInstance(new QuarnApp);
    if (!wxEntryStart(argc, argv)) {
      why = "the desktop toolkit could not start";
      return nullptr;
    }
    toolkit_started = true;
    // SetActiveTarget answers the previous log target, which nobody else frees.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
  }
  auto backend = std::make_unique<DesktopBackend>();
  // Connects the timer events; without it timers would tick and nothing would be delivered.
  backend->Start();
  return backend;
}

}  // namespace quarn::platform

// The module is built with hidden visibility: this is its one exported symbol.
extern "C" __attribute__((visibility("default"))) const quarn::platform::DesktopPluginTable*
quarn_desktop_plugin() {
  // Static, so the pointer handed out stays valid for as long as the module is loaded. The version
  // travels with the two entry points.
  static const quarn::platform::DesktopPluginTable table{quarn::platform::kDesktopPluginVersion,
                                                         &quarn::platform::StartDesktopBackend,
                                                         &quarn::platform::AttachDesktopDriver};
  return &table;
}
