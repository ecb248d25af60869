/*
 * Connects show, bitmap and editor windows to the interpreter: show requests open windows, and
 * mouse, key and menu events in them become bridge calls. enable_show_windows installs a hook
 * through which a request reaches show_text_or_picture, which opens a window and enters it in the
 * slot table. From then on the window's event handler does the work, finding its data by window
 * handle in the one State object. Refreshing reads the request back from the window title, runs it
 * again with `refreshing` set, and reloads the show file. Records are dropped when the destroyed
 * event arrives, not when closing is asked for.
 */
#include "showwin/show_windows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browser/bridge.h"
#include "browser/bridge_call.h"
#include "core/debugger.h"
#include "core/interp.h"
#include "core/printer.h"
#include "core/request_codes.h"
#include "host/window_placement.h"
#include "odb/prims/object_prims.h"
#include "odb/prims/slot_prims.h"
#include "showwin/brackets.h"
#include "showwin/debug_link.h"
#include "showwin/regions.h"
#include "showwin/selector_words.h"
#include "showwin/show_tables.h"
#include "showwin/show_text.h"
#include "showwin/show_title.h"
#include "showwin/stepping.h"
#include "showwin/window_size.h"

namespace quarn::showwin {
namespace {

namespace pf = platform;
using pf::WindowHandle;
using pf::kNoHandle;

constexpr char kErrorTitle[] = "QUARN Error";
constexpr char kLeftButtonNote[] = "WM_LBUTTONDOWN REdTxt\n";
constexpr int kMenuDrop = 10;  // popup menus open this far below the pointer
constexpr int kShowWindowFontPoints = 10;
constexpr int kMaxCoordinateWord = 120;

// The bridge's codes and variants of the requests that show windows send themselves (the
// callbacks' are in regions.h).
constexpr int kVariantGm = 1;
constexpr int kVariantShow = 2;

// What is kept for an open rich-edit show window, under its top-level handle. `counted` is handed
// back to the table when the window is destroyed, so that the count goes down only for a window
// that raised it.
struct ShowRecord {
  std::string title;
  WindowHandle control = kNoHandle;
  bool counted = true;
};

struct State {
  bool enabled = false;
  // The process is ending (exit): the backend may still destroy windows and deliver their
  // events after this layer's tables are gone, so the handlers do nothing any more.
  bool exiting = false;
  std::map<WindowHandle, ShowRecord> shows;
  // Set while refresh_show_window runs its request. decide_show then answers kNothing, so the
  // repeated request opens no second window.
  bool refreshing = false;
  // The bracket range last picked with Shift and the left button.
  WindowHandle pick_control = kNoHandle;
  // Valid only together with pick_control. The pair is stored before the popup menu opens, because
  // break_menu_command reads the range from here and not from its arguments.
  TextRange pick;
  std::map<WindowHandle, std::string> bitmap_files;  // the file each bitmap window shows
  std::unique_ptr<StepView> view;
  std::unique_ptr<BreakLink> link;
};

// Never destroyed: a backend that outlives this layer at exit may still call the handlers.
State& state() {
  static State* s = new State;
  return *s;
}

void note_exit() { state().exiting = true; }

pf::Rgb rgb(Colour c) { return {c.r, c.g, c.b}; }
pf::TextRange span(TextRange r) { return {r.start, r.end}; }

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed each time, so that a message appears at once even when standard output is buffered.
  std::fflush(stdout);
}

void error_box(WindowHandle owner, const std::string& text) {
  pf::ShowMessageBox({owner, text, kErrorTitle, pf::BoxButtons::kOk, pf::BoxIcon::kError});
}

void warning_box(std::string_view text) {
  pf::ShowMessageBox({kNoHandle, std::string(text), std::string(kWarningTitle),
                      pf::BoxButtons::kOk, pf::BoxIcon::kWarning});
}

// The pointer leads into the map: opening other windows leaves it valid, but it dies when
// show_window_destroyed erases the record. A null result means the window is not a show window of
// this layer.
const ShowRecord* record_of(WindowHandle w) {
  auto it = state().shows.find(w);
  return it == state().shows.end() ? nullptr : &it->second;
}

// --- text in a rich-edit control ---------------------------------------------------------------

int text_length(WindowHandle control) { return static_cast<int>(pf::GetText(control).size()); }

void colour_selector_words(WindowHandle control) {
  SelectorWords words = find_selector_words(pf::GetText(control));
  if (words.too_long) print(kTextTooLong);
  for (TextRange r : words.words) pf::EditSetColour(control, span(r), rgb(kSelectorGreen));
}

void colour_break_points(WindowHandle control) {
  int length = text_length(control);
  for (int i : breaks_of(break_table(), control)) {
    const BreakPoint& b = break_table().entries[i];
    // After a refresh the text may be shorter than when the break was set. A range that ends past
    // it is passed over, but its entry stays in the table.
    if (b.kind != kUserBreak || b.range.end > length) continue;
    pf::EditSetColour(control, span(b.range), rgb(kBreakBlue));
  }
}

// The character format of a run as the control takes it: sizes and faces other than the
// document's defaults, and bold, italic and underline.
pf::CharFormat char_format(const RichText& doc, const TextStyle& style) {
  pf::CharFormat f;
  f.bold = style.bold;
  f.italic = style.italic;
  f.underline = style.underline;
  // Half-points become points, so 24 gives 12. The default size is left unset, which lets the
  // control keep the font it was given when the window was opened.
  if (style.half_points != kDefaultHalfPoints) f.points = style.half_points / 2;
  // A font number outside the document's font list leaves the face unset instead of reading past
  // the list.
  if (style.font >= 0 && style.font < static_cast<int>(doc.fonts.size()))
    f.face = doc.fonts[static_cast<std::size_t>(style.font)].name;
  return f;
}

void apply_text(WindowHandle control, const RichText& doc) {
  // The text goes in first, because the runs are offsets into it and can be coloured only once it
  // is in the control.
  pf::SetText(control, doc.text);
  for (const StyledRun& run : doc.runs) {
    pf::TextRange r{static_cast<int>(run.start), static_cast<int>(run.end)};
    if (run.style.colour) pf::EditSetColour(control, r, rgb(*run.style.colour));
    pf::CharFormat f = char_format(doc, run.style);
    // A run whose style asks for nothing special yields an empty format and is skipped.
    if (f != pf::CharFormat{}) pf::EditSetFormat(control, r, f);
  }
}

// Loads the file into the control; with `size_window` the window is sized from the file and
// placed by the cascade. A file that cannot be loaded leaves the control empty.
void load_rich_edit(WindowHandle window, WindowHandle control, const std::string& path,
                    bool size_window) {
  ShowText loaded = load_show_text(path);
  if (loaded.status == ShowTextStatus::kCannotOpen) {
    print(kLoadRichEditError);
    pf::SetText(control, "");
    return;
  }
  if (loaded.status != ShowTextStatus::kOk) {
    print(loaded.message + "\n");
    pf::SetText(control, "");
    return;
  }
  apply_text(control, loaded.doc);
  pf::EditSetModified(control, true);
  if (!size_window) return;
  // The size is estimated from the raw bytes, with lines measured in the control itself. The
  // control's font must therefore be set before this function is called.
  Extent e = estimate_show_window_size(loaded.raw, loaded.rich, [control](std::string_view line) {
    pf::Size s = pf::MeasureText(control, line);
    return Extent{s.width, s.height};
  });
  // Only the size changes in this move; place_window then chooses the position, and so has to come
  // after it.
  pf::Rect r = pf::GetWindowRect(window);
  pf::MoveWindow(window, {r.x, r.y, e.width, e.height}, true);
  place_window(kNoHandle, window, 0, 0);
}

// --- requests to the interpreter, through the bridge -----------------------------------------------

std::optional<std::string> argument(const std::vector<std::string>& args, std::size_t i) {
  return i < args.size() ? std::optional<std::string>(args[i]) : std::nullopt;
}

// One callback to Divirizav/SHOW; a failure, no value or NIL shows its box. True when it
// answered. The callback of gev: has its result printed on the console.
bool run_divirizav(WindowHandle owner, const DivirizavCall& call) {
  bool to_console = call.code == kPrimGev;
  BridgeOutcome o = bridge_call(call.code, call.variant, std::string(kDivirizav), call.method,
                                argument(call.args, 0), argument(call.args, 1),
                                to_console ? stdout : nullptr);
  // For the console callback too, a failure ends here with the box, so sy_result is printed only
  // after a call that gave a value.
  if (!o.value()) {
    error_box(owner, call.failure_box);
    return false;
  }
  if (to_console) print(print_to_string(sy_result, kModeReadable, false) + "\n");
  return true;
}

void run_region_step(WindowHandle window, const RegionStep& step) {
  // The results are not looked at: a failed call shows its box and the next one still runs, unlike
  // in word_callback, which stops at the first failure. The new title is set after the calls.
  for (const DivirizavCall& c : step.calls) run_divirizav(window, c);
  if (step.new_title) pf::SetText(window, *step.new_title);
}

// The show request of a window (its title's words), which writes "shtmp" while refreshing.
// For "File" the bridge passes the receiver, a file name, as a string.
void send_show_request(const TitleWords& words) {
  // Only the first three letters are compared, but the whole word is passed on. "Counter/Demo met
  // inc:" sends kind "met" and name "inc:"; a title with no kind, or with one not listed here,
  // sends the receiver alone.
  std::string head = words.kind.substr(0, 3);
  std::optional<std::string> kind, name;
  if (head == "met" || head == "slt" || head == "sup" || head == "son") {
    kind = words.kind;
    if (!words.name.empty()) name = words.name;
  } else if (words.kind == "File") {
    kind = words.kind;
  }
  bridge_call(kPrimShow, kVariantShow, words.receiver, "show:", kind, name);
}

// --- the rich-edit show window -----------------------------------------------------------------

void refresh_show_window(WindowHandle window) {
  const ShowRecord* rec = record_of(window);
  if (rec == nullptr) return;
  // Copied out before the request runs, so that the steps after it do not depend on the record
  // still being there.
  WindowHandle control = rec->control;
  TitleWords words = split_title(pf::GetText(window));
  // The flag must cover exactly the bridge call. Left set, it would make show_text_or_picture
  // ignore later requests; not set, the request would open another window.
  state().refreshing = true;
  if (words.kind == "card") {
    if (!bridge_call(kPrimGetcard, 0, words.receiver, "getcard:").ok)
      print("error in getcard:\n");
  } else {
    send_show_request(words);
  }
  state().refreshing = false;
  load_rich_edit(window, control, kShowFile, false);
  // Loading has replaced the text, so both kinds of colouring are put on again. The selector words
  // come second, and their green stays on top where they lie inside a break range.
  colour_break_points(control);
  colour_selector_words(control);
}

// "Break": gm: answers for "PAR<n>" the n-th parenthesised expression of the method; the
// break point is the stored cell of that expression (a copy could never be met by the
// evaluator), looked up by the same rules. Unless the call fails, it goes into the table; it
// stops the evaluator only while break points are armed (core/debugger.h).
void set_break_from_range(WindowHandle control, TextRange range) {
  // The ordinal ties the picked range to the interpreter's list: the same n goes into "PAR<n>" and
  // into stored_method_list. The receiver and method come from the title's first and third words,
  // so the title must still have the form "receiver met name".
  int n = break_ordinal(pf::GetText(control), range);
  TitleWords words = split_title(pf::GetText(pf::GetTopWindow(control)));
  std::string par = "PAR" + std::to_string(n);
  if (!bridge_call(kPrimGm, kVariantGm, words.receiver, "gm:", words.name, par).ok) return;
  const Val* cell = stored_method_list(words.receiver.c_str(), words.name.c_str(), n);
  set_break_point(break_table(), *state().view, control, range, cell);
}

void break_menu_command(WindowHandle window, int command) {
  State& s = state();
  WindowHandle control = s.pick_control;
  // The picked control may be gone by the time a command arrives, or nothing may have been picked
  // yet; in both cases the command is dropped.
  if (control == kNoHandle || !pf::IsWindow(control)) return;
  TextRange range = s.pick;
  switch (command) {
    case kCmdRedRange:
      pf::EditSetColour(control, span(range), rgb(kStepRed));
      break;
    case kCmdBreak:
      pf::EditSetColour(control, span(range), rgb(kBreakBlue));
      set_break_from_range(control, range);
      break;
    case kCmdUnBreak:
      pf::EditSetColour(control, span(range), rgb(kBlack));
      // The entry must leave the table before the refresh, because colour_break_points would
      // otherwise paint the range blue again.
      unbreak(break_table(), control, range);
      refresh_show_window(window);
      break;
    default:
      break;
  }
}

void pick_bracket(WindowHandle window, WindowHandle control, pf::Point screen) {
  std::string text = pf::GetText(control);
  // The end of the selection serves as the caret. When pick_bracket_range finds nothing there, no
  // menu opens and the earlier pick stays as it was.
  int caret = pf::EditGetSelection(control).end;
  std::optional<TextRange> range = pick_bracket_range(text, caret);
  if (!range) return;
  pf::EditSetSelection(control, span(*range));
  state().pick_control = control;
  state().pick = *range;
  pf::MenuHandle menu = pf::CreatePopupMenu();
  pf::MenuAppend(menu, "(<---->)", kCmdRedRange);
  pf::MenuAppend(menu, "Break", kCmdBreak);
  pf::MenuAppend(menu, "UnBreak", kCmdUnBreak);
  int command = pf::TrackPopupMenu(menu, window, {screen.x, screen.y + kMenuDrop});
  pf::DestroyMenu(menu);
  // Done before the command is carried out, so that the red, blue or black of the command is not
  // covered by green. A command of 0 means that the menu was left without a choice.
  colour_selector_words(control);
  if (command != 0) break_menu_command(window, command);
}

void word_callback(WindowHandle window, WindowHandle control) {
  pf::TextRange sel = pf::EditGetSelection(control);
  std::string text = pf::GetText(control);
  std::string selected = text.substr(static_cast<std::size_t>(sel.start),
                                     static_cast<std::size_t>(sel.end - sel.start));
  // No value here means that the selection was refused as too long; then nothing is sent and only
  // the box appears.
  auto calls = word_callback_calls(pf::GetText(window), selected);
  if (!calls) {
    error_box(window, std::string(kTooMuchTextSelected));
    return;
  }
  // The calls build on each other's success: the first that fails has shown its box already, and
  // the rest are not sent.
  for (const DivirizavCall& c : *calls)
    if (!run_divirizav(window, c)) return;
}

void coordinate_callback(WindowHandle window, WindowHandle control, pf::Point pos) {
  std::string text = pf::GetText(control);
  int caret = pf::EditGetSelection(control).end;
  TextRange word = word_at_caret(text, caret, kMaxCoordinateWord);
  // The word under the caret is only highlighted for the user. What the callback receives is the
  // position of the double click.
  pf::EditSetSelection(control, span(word));
  run_divirizav(window, coordinate_call(pos.x, pos.y));
}

void show_window_destroyed(WindowHandle window) {
  State& s = state();
  auto it = s.shows.find(window);
  if (it == s.shows.end()) return;
  // The qualified name reaches the function of the same name in show_tables.h, which frees the
  // slot and lowers the count.
  showwin::show_window_destroyed(show_table(), window, it->second.counted);
  remove_breaks_of(break_table(), it->second.control);
  // A pick in this window is forgotten, so that a later menu command cannot work on a destroyed
  // control. The record is erased last, because the lines above still read it through `it`.
  if (s.pick_control == it->second.control) s.pick_control = kNoHandle;
  s.shows.erase(it);
}

void on_show_window_event(const pf::Event& e) {
  if (state().exiting) return;
  WindowHandle window = e.top;
  const ShowRecord* rec = record_of(window);
  // Events that come before open_show_window has made the record, or after it was erased, end
  // here.
  if (rec == nullptr) return;
  WindowHandle control = rec->control;
  bool on_text = e.window == control;
  switch (e.kind) {
    case pf::EventKind::kMouseDown:
      // Tested before the single buttons, because a press of both also arrives as a left or right
      // press and would otherwise start a pick or a callback.
      if (e.modifiers & pf::kModBothButtons) {
        refresh_show_window(window);
      } else if (e.button == pf::MouseButton::kLeft && on_text && (e.modifiers & pf::kModShift)) {
        pick_bracket(window, control, e.screen);
      } else if (e.button == pf::MouseButton::kRight && on_text) {
        word_callback(window, control);
      } else if (e.button == pf::MouseButton::kLeft && !on_text) {
        print(kLeftButtonNote);
      }
      break;
    case pf::EventKind::kDoubleClick:
      if (on_text) coordinate_callback(window, control, e.pos);
      break;
    case pf::EventKind::kKeyDown:
      if (e.key == pf::kKeySpace) refresh_show_window(window);
      break;
    case pf::EventKind::kCommand:
      if (e.command == kMsgRefresh) refresh_show_window(window);
      else if (e.command == kMsgPickBracket)
        pick_bracket(window, control, pf::GetPointerPosition());
      else break_menu_command(window, e.command);
      break;
    case pf::EventKind::kResized:
      // The control fills the whole client area, so it starts at 0, 0 and takes over the new size.
      pf::MoveWindow(control, {0, 0, e.size.width, e.size.height}, true);
      break;
    case pf::EventKind::kCloseRequested:
      // This only asks for destruction. The slot, the count and the breaks are cleared in the
      // kDestroyed case, which therefore also serves windows destroyed by
      // destroy_all_show_windows.
      pf::DestroyWindow(window);
      break;
    case pf::EventKind::kDestroyed:
      show_window_destroyed(window);
      break;
    default:
      break;
  }
}

// --- the stepping display on the windows ----------------------------------------------------------

class WindowStepView : public StepView {
 public:
  void bring_forward(ControlId control) override {
    WindowHandle top = pf::GetTopWindow(control);
    pf::ShowWindow(top, true);
    pf::RaiseWindow(top);
    pf::SetFocus(control);
    pf::Refresh(top);
  }
  void colour_text(ControlId control, Colour colour) override {
    pf::EditSetColour(control, {0, text_length(control)}, rgb(colour));
  }
  void colour_range(ControlId control, TextRange range, Colour colour) override {
    pf::EditSetColour(control, span(range), rgb(colour));
  }
  std::string control_text(ControlId control) override { return pf::GetText(control); }
  void hide_selection(ControlId control) override {
    // Collapses the selection to its end: 3 to 9 becomes 9 to 9. The caret stays, and the marked
    // text shows its own colours again.
    int caret = pf::EditGetSelection(control).end;
    pf::EditSetSelection(control, {caret, caret});
    pf::Refresh(pf::GetTopWindow(control));
  }
  int wait_for_key() override { return pf::WaitForKey(); }
  ControlId find_show_window(std::string_view title) override {
    // The title must match exactly. If several windows carry it, the one with the lowest handle is
    // taken, since the map is ordered by handle.
    for (const auto& [w, rec] : state().shows)
      if (pf::GetText(w) == title) return rec.control;
    return kNoControl;
  }
  ControlId open_method_window(std::string_view receiver, std::string_view method) override {
    // The bridge call returns no window, so the new one is looked up by the title that
    // make_show_title builds: receiver "Counter/Demo" and method "inc:" give "Counter/Demo met
    // inc:". If no such window opened, the result is kNoControl.
    bridge_call(kPrimShow, kVariantShow, std::string(receiver), "show:", std::string("met"),
                std::string(method));
    return find_show_window(std::string(receiver) + " met " + std::string(method));
  }
  // The qualification is needed: a plain print would call this method again without end.
  void print(std::string_view text) override { showwin::print(text); }
};

// None of the pointers may be null, since each becomes a string_view that is measured up to its
// terminating zero. An absent kind or name is passed as an empty string.
void show_hook(const char* text, const char* kind, const char* name) {
  show_text_or_picture(text, kind, name);
}

// --- bitmap windows ---------------------------------------------------------------------------------

pf::Image image_of(const Picture& p) { return {p.width, p.height, p.rgb}; }

std::map<WindowHandle, std::string>& bitmap_files() { return state().bitmap_files; }

void reload_picture(WindowHandle window) {
  auto it = bitmap_files().find(window);
  if (it == bitmap_files().end()) return;
  BmpResult b = load_bmp_file(it->second);
  // A file that can no longer be read prints its message and leaves the old picture in the window.
  if (b.status != BmpStatus::kOk) {
    print(b.message + "\n");
    return;
  }
  pf::SetPicture(pf::GetControl(window, kPictureControlId), image_of(b.picture));
  pf::Refresh(window);
}

void region_menu_at(WindowHandle window, pf::Point screen) {
  // The region state learns of the click and the window's title before the menu opens; region_menu
  // then works from that state and the chosen command.
  region_shift_click(region_state(), pf::GetText(window));
  pf::MenuHandle menu = pf::CreatePopupMenu();
  pf::MenuAppend(menu, "setRegion", kCmdSetRegion);
  pf::MenuAppend(menu, "findRegion", kCmdFindRegion);
  pf::MenuAppend(menu, "closeRegion", kCmdCloseRegion);
  int command = pf::TrackPopupMenu(menu, window, {screen.x, screen.y + kMenuDrop});
  pf::DestroyMenu(menu);
  if (command != 0) run_region_step(window, region_menu(region_state(), command));
}

void on_bitmap_event(const pf::Event& e) {
  if (state().exiting) return;
  WindowHandle window = e.top;
  switch (e.kind) {
    case pf::EventKind::kMouseDown:
      if (e.modifiers & pf::kModBothButtons) {
        reload_picture(window);
      } else if (e.button == pf::MouseButton::kLeft && (e.modifiers & pf::kModShift)) {
        region_menu_at(window, e.screen);
      } else if (e.button == pf::MouseButton::kLeft) {
        run_region_step(window, region_click(region_state(), pf::GetText(window), e.pos.x, e.pos.y));
      } else if (e.button == pf::MouseButton::kRight) {
        run_divirizav(window, callback_call());
      }
      break;
    case pf::EventKind::kDoubleClick:
      run_region_step(window,
                      region_double_click(region_state(), pf::GetText(window), e.pos.x, e.pos.y));
      break;
    case pf::EventKind::kKeyDown:
      if (e.key == pf::kKeySpace) reload_picture(window);
      break;
    case pf::EventKind::kCommand:
      if (e.command == kMsgRefresh) reload_picture(window);
      break;
    case pf::EventKind::kCloseRequested:
      pf::DestroyWindow(window);
      break;
    case pf::EventKind::kDestroyed:
      bitmap_window_destroyed(bitmap_table(), window);
      // A bitmap window opened by a show request holds a slot in both tables. It never raised the
      // show-window count, hence false; one opened directly has no show slot, and the call then
      // changes nothing.
      showwin::show_window_destroyed(show_table(), window, false);
      bitmap_files().erase(window);
      break;
    default:
      break;
  }
}

unsigned frame_style(bool borderless) {
  return borderless ? unsigned{pf::kStyleBorderOnly} : unsigned{pf::kStyleTopWindow};
}

// --- the text editor ---------------------------------------------------------------------------------

constexpr int kEditorMenuBold = 40001;
constexpr int kEditorMenuSave = 1001;
constexpr int kEditorMenuExit = 1002;
constexpr int kEditorMargin = 2;

// The editor has no other flag for unsaved text than a "*" at the end of the title. "notes.txt*"
// gives the file name "notes.txt".
std::string title_without_mark(std::string title) {
  if (!title.empty() && title.back() == '*') title.pop_back();
  return title;
}

void save_editor(WindowHandle window) {
  std::string file = title_without_mark(pf::GetText(window));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Leaving here keeps the title as it is, so a mark for unsaved text stays.
  if (!out) {
    error_box(window, "Cannot write " + file);
    return;
  }
  out << pf::GetText(pf::GetControl(window, kEditorControlId));
  pf::SetText(window, file);
}

void close_editor(WindowHandle window) {
  std::string title = pf::GetText(window);
  // Without the mark the window closes with no question asked. Cancel keeps it open, and No goes
  // straight on to the destruction below.
  if (!title.empty() && title.back() == '*') {
    pf::BoxAnswer a = pf::ShowMessageBox({window, "Save changes ?", "TAVI Editor",
                                          pf::BoxButtons::kYesNoCancel, pf::BoxIcon::kQuestion});
    if (a == pf::BoxAnswer::kCancel) return;
    if (a == pf::BoxAnswer::kYes) save_editor(window);
  }
  pf::DestroyWindow(window);
}

void on_editor_event(const pf::Event& e) {
  if (state().exiting) return;
  WindowHandle window = e.top;
  switch (e.kind) {
    case pf::EventKind::kTextChanged:
      if (e.control_id == kEditorControlId) {
        std::string title = pf::GetText(window);
        // The mark is added once: the first change turns "notes.txt" into "notes.txt*", and later
        // ones leave the title alone.
        if (title.empty() || title.back() != '*') pf::SetText(window, title + "*");
      }
      break;
    case pf::EventKind::kCommand:
      // The class menu's Save and Exit carry their own numbers; they do what 1801 and 1802 do.
      if (e.command == kCmdEditorSave || e.command == kEditorMenuSave) save_editor(window);
      else if (e.command == kCmdEditorClose || e.command == kEditorMenuExit) close_editor(window);
      break;
    case pf::EventKind::kResized:
      // The margin is taken off the width as well as added on the left, so the right edge still
      // meets the window: a client width of 300 gives a control from 2 to 300.
      pf::MoveWindow(pf::GetControl(window, kEditorControlId),
                     {kEditorMargin, 0, e.size.width - kEditorMargin, e.size.height}, true);
      break;
    case pf::EventKind::kCloseRequested:
      close_editor(window);
      break;
    default:
      break;
  }
}

}  // namespace

// --- the interface ------------------------------------------------------------------------------------

void enable_show_windows() {
  State& s = state();
  // The tables are made now, so that they outlive the exit handler registered below.
  bitmap_table();
  // The static initialiser registers note_exit once, however often the layer is enabled and
  // disabled.
  static bool exit_noted = [] { return std::atexit(note_exit) == 0; }();
  (void)exit_noted;
  show_table() = ShowTable{};
  clear_break_table(break_table());
  s.shows.clear();
  s.view = std::make_unique<WindowStepView>();
  s.link = std::make_unique<BreakLink>(break_table(), *s.view);
  g_debug.display = s.link.get();
  set_show_windows_hook(show_hook);
  s.enabled = true;
}

void disable_show_windows() {
  State& s = state();
  set_show_windows_hook(nullptr);
  // Withdrawn only if the display is still this link, so that one installed later by someone else
  // is kept. It must happen before the reset, or g_debug would point to a destroyed object. The
  // link goes before the view, since it was made from it.
  if (g_debug.display == s.link.get()) g_debug.display = nullptr;
  s.link.reset();
  s.view.reset();
  s.enabled = false;
}

bool show_windows_enabled() { return state().enabled; }

WindowHandle show_text_or_picture(std::string_view text, std::string_view kind,
                                  std::string_view name) {
  // decide_show only names a slot. The slot is filled after the window exists, so a failed opening
  // leaves it free. For "c:\pics\map.bmp" with kind "File" and an empty table, a bitmap window
  // with the title "c:\pics\map.bmp File" goes into slot 0.
  ShowDecision d = decide_show(show_table(), text, kind, name, state().refreshing, g.odb_open);
  WindowHandle w = kNoHandle;
  switch (d.action) {
    case ShowAction::kNothing:
      return kNoHandle;
    case ShowAction::kRefuseFull:
      warning_box(kTooManyShowWindows);
      return kNoHandle;
    case ShowAction::kWarnLoadOdb:
      warning_box(kLoadOdbFirst);
      return kNoHandle;
    case ShowAction::kOpenBitmap:
      w = open_bitmap_window(d.title, std::string(text), false);
      break;
    case ShowAction::kOpenText:
      w = open_show_window(d.title, kShowFile, false);
      break;
  }
  if (w != kNoHandle) put_show_window(show_table(), d.slot, w);
  return w;
}

WindowHandle open_show_window(std::string_view title, const std::string& file, bool borderless) {
  // The count is checked here apart from the slots, because a caller may open a window directly,
  // without asking decide_show for a slot.
  if (show_windows_full(show_table())) {
    warning_box(kTooManyShowWindows);
    return kNoHandle;
  }
  pf::WindowSpec top;
  top.class_name = kRichEditClass;
  top.text = std::string(title);
  top.style = frame_style(borderless);
  top.handler = on_show_window_event;
  WindowHandle window = pf::CreateWindow(top);
  if (window == kNoHandle) return kNoHandle;
  pf::Size client = pf::GetClientSize(window);
  pf::WindowSpec edit;
  edit.kind = pf::ControlKind::kRichEdit;
  edit.parent = window;
  edit.control_id = kRichEditControlId;
  edit.rect = {0, 0, client.width, client.height};
  // Read-only: a key typed into a show window is a command (space refreshes), not an edit.
  edit.style = pf::kStyleBorder | pf::kStyleVScroll | pf::kStyleHScroll | pf::kStyleMultiLine |
               pf::kStyleReadOnly;
  WindowHandle control = pf::CreateWindow(edit);
  // The record has to exist before load_rich_edit moves the window; a resize event without it
  // would be dropped and the control would keep its old size.
  state().shows[window] = {std::string(title), control, true};
  pf::FontSpec font;
  font.face = "Arial";
  font.points = kShowWindowFontPoints;
  pf::SetFont(control, font);
  load_rich_edit(window, control, file, true);
  // Matches the record's `counted`, which is true: the destroyed event takes this one off again.
  ++show_table().count;
  colour_selector_words(control);
  pf::ShowWindow(window, true);
  return window;
}

WindowHandle open_bitmap_window(std::string_view title, const std::string& file, bool borderless) {
  BitmapTable& table = bitmap_table();
  // Looked up before the file is read, so a full table costs no loading. Until put_bitmap_window
  // below, every return leaves the slot unused.
  int slot = find_bitmap_slot(table);
  if (slot < 0) {
    print(kTooMuchBmpWindow);
    return kNoHandle;
  }
  BmpResult bitmap = load_bmp_file(file);
  if (bitmap.status != BmpStatus::kOk) {
    print(bitmap.message + "\n");
    return kNoHandle;
  }
  WindowRect r = bitmap_window_rect(table, bitmap.picture.width, bitmap.picture.height);
  pf::WindowSpec top;
  top.class_name = kBitmapClass;
  top.text = std::string(title);
  // The rectangle's -1 is this layer's own sign for "no position" and is translated into the
  // platform's default value.
  top.rect = {r.x < 0 ? pf::kDefault : r.x, r.y < 0 ? pf::kDefault : r.y, r.width, r.height};
  top.style = frame_style(borderless);
  top.handler = on_bitmap_event;
  WindowHandle window = pf::CreateWindow(top);
  if (window == kNoHandle) return kNoHandle;
  pf::WindowSpec picture;
  picture.kind = pf::ControlKind::kPicture;
  picture.parent = window;
  picture.control_id = kPictureControlId;
  picture.rect = {0, 0, bitmap.picture.width, bitmap.picture.height};
  WindowHandle control = pf::CreateWindow(picture);
  pf::SetPicture(control, image_of(bitmap.picture));
  // The slot takes over the picture here, so `bitmap` must not be read after this line.
  put_bitmap_window(table, slot, window, std::move(bitmap));
  // reload_picture reads the file again under this name, which cannot always be taken from the
  // title.
  bitmap_files()[window] = file;
  pf::ShowWindow(window, true);
  return window;
}

void destroy_all_show_windows() {
  // The table is emptied before the first window goes, and the loop runs over a separate list. The
  // destroyed events can therefore change the table during the loop; they find no slot left to
  // free, and the count stays at 0.
  for (WindowId w : take_all_show_windows(show_table())) pf::DestroyWindow(w);
}

WindowHandle show_window_control(WindowHandle window) {
  const ShowRecord* rec = record_of(window);
  return rec == nullptr ? kNoHandle : rec->control;
}

WindowHandle open_editor_window(const std::string& file) {
  pf::WindowSpec top;
  top.class_name = kEditorClass;
  // The title is also the name that save_editor writes to, so it has to be the file name itself.
  top.text = file;
  top.style = pf::kStyleTopWindow;
  top.handler = on_editor_event;
  WindowHandle window = pf::CreateWindow(top);
  if (window == kNoHandle) return kNoHandle;
  pf::MenuHandle bar = pf::CreateMenuBar();
  pf::MenuHandle menu = pf::CreatePopupMenu();
  pf::MenuAppend(menu, "Bold", kEditorMenuBold);
  pf::MenuAppend(menu, "&Save", kEditorMenuSave);
  pf::MenuAppend(menu, "E&xit", kEditorMenuExit);
  pf::MenuAppendSubmenu(bar, "EditorMenu", menu);
  pf::SetWindowMenu(window, bar);
  pf::Size client = pf::GetClientSize(window);
  pf::WindowSpec edit;
  edit.kind = pf::ControlKind::kEdit;
  edit.parent = window;
  edit.control_id = kEditorControlId;
  edit.rect = {kEditorMargin, 0, client.width - kEditorMargin, client.height};
  edit.style = pf::kStyleMultiLine | pf::kStyleWantReturn | pf::kStyleVScroll;
  WindowHandle control = pf::CreateWindow(edit);
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty editor; saving later creates it under the name in
  // the title.
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    std::string t = text.str();
    // Every "\r" is dropped, so "a\r\nb" reaches the control as "a\nb".
    std::erase(t, '\r');
    pf::SetText(control, t);
  }
  pf::ShowWindow(window, true);
  return window;
}

}  // namespace quarn::showwin
