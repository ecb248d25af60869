/*
 * Builds input boxes as platform windows and runs them until they are destroyed. open_input_box
 * checks the gate, creates the window, lays out and builds its controls, and only then records the
 * box in a map keyed by window handle. Events look the box up by that handle and go to one
 * function per button. Handlers and language requests can close a box while it is being served, so
 * code after such a call checks the handle again. A box ends when its window is destroyed; the
 * destroyed event clears the shared state.
 */
#include "host/input_box_window.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "core/interp.h"
#include "core/request_codes.h"
#include "host/field_click.h"
#include "host/message_input.h"
#include "host/message_record.h"
#include "host/output.h"
#include "host/placement.h"
#include "host/selector_colour.h"
#include "host/window_placement.h"
#include "host/window_requests.h"

namespace quarn {
namespace {

namespace pf = platform;

constexpr int kBoxX = 100;
constexpr int kBoxY = 100;
constexpr int kMessageBoxOffset = 200;
constexpr int kDialogBoxOffset = 100;
constexpr int kPlaceMessageBox = 3;
constexpr int kPlaceDialogBox = 1;
constexpr pf::Rgb kBlack{0, 0, 0};
constexpr int kVariantGv = 1;

pf::Rgb rgb(TextColour c) { return {c.r, c.g, c.b}; }

// edits[i] shows fields[i]; restoring a refused dialog depends on the two having the same order. A
// dialog uses logic too, for pretty printing.
struct InputBox {
  pf::WindowHandle window = pf::kNoHandle;
  std::string title;
  std::string help_topic;
  bool message_box = false;
  InputBoxHandler handler;
  std::vector<FieldSpec> fields;  // the initial texts, with "\r\n" line ends
  std::vector<pf::WindowHandle> edits;
  MessageInputBox logic;  // history (message input box) and the pretty print's last text
};

// Owns the open boxes. A box is freed when its entry is erased in forget_box, so a reference to it
// must not be used after a call that may destroy the window.
std::map<pf::WindowHandle, std::unique_ptr<InputBox>> boxes;
InputBoxGate gate;
InputBoxHooks hooks;
pf::WindowHandle message_box_window = pf::kNoHandle;
// The edit last pressed or focused in a box, or set from outside. Pretty print works on it, since
// a click on a button is not recorded here.
pf::WindowHandle clicked_edit = pf::kNoHandle;

InputBox* find_box(pf::WindowHandle w) {
  auto it = boxes.find(w);
  return it == boxes.end() ? nullptr : it->second.get();
}

// Every bare line feed becomes carriage return plus line feed, as the field's copy keeps it.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Existing pairs stay as they are: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// Edits hold "\n" line ends only (the platform's rule); the copies keep "\r\n".
std::string edit_text(const std::string& text) { return field_text(text); }

void show_error(pf::WindowHandle owner, const std::string& text, const std::string& caption,
                pf::BoxModality modality = pf::BoxModality::kApplication) {
  pf::ShowMessageBox({owner, text, caption, pf::BoxButtons::kOk, pf::BoxIcon::kError, modality});
}

// Brings an edit to the state the message logic computed. The text goes first because the spans
// and the caret are positions in it; black then wipes older colours before red and green are laid
// on. Without a new text only colours and caret change.
void apply_update(pf::WindowHandle edit, const FieldUpdate& up) {
  if (up.text) pf::SetText(edit, *up.text);
  int length = static_cast<int>(pf::GetText(edit).size());
  pf::EditSetColour(edit, {0, length}, kBlack);
  if (up.bracket) pf::EditSetColour(edit, {up.bracket->start, up.bracket->end}, rgb(kBracketRed));
  for (const TextSpan& s : up.selectors)
    pf::EditSetColour(edit, {s.start, s.end}, rgb(kSelectorGreen));
  pf::EditSetSelection(edit, {up.caret, up.caret});
}

std::vector<std::string> field_texts(const InputBox& box) {
  std::vector<std::string> texts;
  for (pf::WindowHandle e : box.edits) texts.push_back(field_text(pf::GetText(e)));
  return texts;
}

void end_pick_mode() {
  if (hooks.end_pick_mode) hooks.end_pick_mode();
}

bool ask_restore(pf::WindowHandle window) {
  return pf::ShowMessageBox({window, kNilOnInputText, kNilOnInputCaption, pf::BoxButtons::kYesNo,
                             pf::BoxIcon::kError, pf::BoxModality::kApplication}) ==
         pf::BoxAnswer::kYes;
}

// The message box sends its text and stays open. A dialog passes its field texts to its handler: a
// nonzero answer closes it, zero offers to put the opening texts back.
void on_ok(InputBox& box) {
  pf::WindowHandle window = box.window;
  end_pick_mode();
  if (box.message_box) {
    std::string text = box.edits.empty() ? std::string() : pf::GetText(box.edits[0]);
    SendOutcome out = box.logic.send(text);
    if (out.ask_restore && pf::IsWindow(window)) ask_restore(window);  // nothing to restore
    return;
  }
  std::vector<std::string> texts = field_texts(box);
  InputBoxHandler handler = box.handler;  // the handler may close the box that holds it
  int accepted = handler ? handler(window, texts) : 1;
  // From here box may refer to freed memory, so the saved handle decides whether the dialog is
  // still there.
  if (find_box(window) == nullptr) return;
  if (accepted != 0) {
    pf::DestroyWindow(window);
    return;
  }
  if (!ask_restore(window)) return;
  InputBox* still = find_box(window);  // the user may have closed it meanwhile
  if (still == nullptr) return;
  for (std::size_t i = 0; i < still->edits.size(); ++i) {
    pf::SetText(still->edits[i], edit_text(*still->fields[i].initial));
    colour_edit_selectors(still->edits[i]);
  }
}

// In the message box Cancel only applies the update from its logic and keeps the window; a dialog
// is destroyed without calling its handler.
void on_cancel(InputBox& box) {
  end_pick_mode();
  if (box.message_box) {
    if (!box.edits.empty()) apply_update(box.edits[0], box.logic.cancel());
    return;
  }
  pf::DestroyWindow(box.window);
}

void show_help_file(pf::WindowHandle owner, const std::string& file) {
  if (hooks.show_help_file) {
    hooks.show_help_file(file);
    return;
  }
  pf::ShowMessageBox({owner, "Help file: " + file, "QUARN Help", pf::BoxButtons::kOk,
                      pf::BoxIcon::kInformation, pf::BoxModality::kApplication});
}

// A file name answered by the manual: a string's text without its quotes.
std::string unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

void on_help(InputBox& box) {
  // The conditional yields a new string, so the topic outlives the box if the help request closes
  // it.
  show_input_box_help(box.window,
                      box.message_box ? std::string(kMessageBoxHelpTopic) : box.help_topic);
}

void on_history(InputBox& box, bool back) {
  if (!box.message_box || box.edits.empty()) return;
  std::optional<FieldUpdate> up = back ? box.logic.back() : box.logic.forward();
  if (up) apply_update(box.edits[0], *up);
}

void on_pretty(InputBox& box) {
  auto it = std::find(box.edits.begin(), box.edits.end(), clicked_edit);
  if (clicked_edit == pf::kNoHandle || it == box.edits.end()) {
    show_error(box.window, kPrettyFieldText, kPrettyFieldCaption);
    return;
  }
  pf::WindowHandle edit = *it;
  int caret = pf::EditGetSelection(edit).end;
  apply_update(edit, box.logic.pretty_print(pf::GetText(edit), caret));
}

// A double click selects the word under it and reports the click's place to the language.
void on_double_click(InputBox& box, const pf::Event& e) {
  if (std::find(box.edits.begin(), box.edits.end(), e.window) == box.edits.end()) return;
  int at = pf::EditPositionAt(e.window, e.pos);
  if (at >= 0) {
    TextSpan word = word_at(pf::GetText(e.window), at);
    pf::EditSetSelection(e.window, {word.start, word.end});
  }
  pf::WindowHandle window = box.window;  // the request may run code that closes the box
  WindowReply reply = send_window_request(coordinate_callback(e.pos.x, e.pos.y));
  if (!reply.value && pf::IsWindow(window))
    show_error(window, kCoordinateNilText, kCoordinateNilCaption);
}

// Undoes what opening the box registered. The gate and the edit checks read the box, so erasing
// it, which frees it, has to be last.
void forget_box(pf::WindowHandle window) {
  InputBox* box = find_box(window);
  if (box == nullptr) return;
  gate.closed(box->title);
  if (std::find(box->edits.begin(), box->edits.end(), clicked_edit) != box->edits.end())
    clicked_edit = pf::kNoHandle;
  if (window == message_box_window) {
    message_box_window = pf::kNoHandle;
    set_output_title_listener(nullptr);
  }
  boxes.erase(window);
}

// Takes the events of one box. Its own destroyed event is handled before the lookup; one that
// names another window matches no case below and is dropped.
void on_box_event(pf::WindowHandle window, const pf::Event& e) {
  if (e.kind == pf::EventKind::kDestroyed && e.window == window) {
    forget_box(window);
    return;
  }
  InputBox* box = find_box(window);
  if (box == nullptr) return;
  switch (e.kind) {
    case pf::EventKind::kCloseRequested:
      // Nothing is cleaned up here; that waits for the destroyed event, so closing by the window
      // frame, OK or Cancel takes the same path through forget_box.
      pf::DestroyWindow(window);
      return;
    case pf::EventKind::kMouseDown:
    case pf::EventKind::kFocusGained:
      if (std::find(box->edits.begin(), box->edits.end(), e.window) != box->edits.end())
        clicked_edit = e.window;
      return;
    case pf::EventKind::kDoubleClick:
      on_double_click(*box, e);
      return;
    case pf::EventKind::kCommand:
      break;
    default:
      return;
  }
  switch (e.command) {
    case kInputOk: on_ok(*box); break;
    case kInputCancel: on_cancel(*box); break;
    case kInputHelp: on_help(*box); break;
    case kInputLineBack: on_history(*box, true); break;
    case kInputLineForward: on_history(*box, false); break;
    case kInputPretty: on_pretty(*box); break;
    default: break;
  }
}

pf::WindowHandle make_control(pf::ControlKind kind, pf::WindowHandle parent, int id,
                              const std::string& text, const PixelRect& r, unsigned style) {
  pf::WindowSpec desc;
  desc.kind = kind;
  desc.parent = parent;
  desc.control_id = id;
  desc.text = text;
  desc.rect = {r.x, r.y, r.width, r.height};
  desc.style = style;
  return pf::CreateWindow(desc);
}

const pf::FontSpec kFieldFont{"Fixedsys", -10, 8};
const pf::FontSpec kLabelFont{"Arial", 0, 0, 8};

// Creates the controls in field order, so the edits line up with the fields, then the buttons. It
// returns false at the first failure and leaves the controls already made to the caller, which
// destroys the window.
bool build_controls(InputBox& box, const InputBoxLayout& layout, int mode) {
  for (std::size_t i = 0; i < box.fields.size(); ++i) {
    const FieldSpec& f = box.fields[i];
    const FieldLayout& l = layout.fields[i];
    int n = static_cast<int>(i);
    pf::WindowHandle label = make_control(pf::ControlKind::kStatic, box.window,
                                          kLabelControlBase + n, f.label, l.label, 0);
    bool password = (f.flags & kFieldPassword) != 0;
    unsigned style = pf::kStyleBorder | pf::kStyleMultiLine | pf::kStyleWantReturn |
                     pf::kStyleVScroll | pf::kStyleHScroll | pf::kStyleAutoHScroll;
    // A password field replaces the style altogether: no multi-line flag, no scroll bars, and a
    // plain edit that colour_edit_selectors leaves alone.
    if (password) style = pf::kStyleBorder | pf::kStylePassword | pf::kStyleAutoHScroll;
    pf::WindowHandle edit =
        make_control(password ? pf::ControlKind::kEdit : pf::ControlKind::kRichEdit, box.window,
                     kEditControlBase + n, edit_text(*f.initial), l.edit, style);
    if (label == pf::kNoHandle || edit == pf::kNoHandle) return false;
    pf::SetFont(label, kLabelFont);
    pf::SetFont(edit, kFieldFont);
    if (!password) colour_edit_selectors(edit);
    box.edits.push_back(edit);
  }
  std::vector<ButtonSpec> buttons = input_box_buttons(mode);
  for (std::size_t i = 0; i < buttons.size() && i < layout.buttons.size(); ++i) {
    pf::ControlKind kind =
        buttons[i].id == kInputOk ? pf::ControlKind::kDefaultButton : pf::ControlKind::kButton;
    if (make_control(kind, box.window, buttons[i].id, buttons[i].text, layout.buttons[i], 0) ==
        pf::kNoHandle)
      return false;
  }
  return true;
}

}  // namespace

void set_input_box_hooks(InputBoxHooks h) { hooks = std::move(h); }

void set_last_clicked_edit(pf::WindowHandle edit) { clicked_edit = edit; }
pf::WindowHandle last_clicked_edit() { return clicked_edit; }

void colour_edit_selectors(pf::WindowHandle edit) {
  if (pf::GetKind(edit) != pf::ControlKind::kRichEdit) return;
  apply_update(edit, MessageInputBox::coloured(pf::GetText(edit)));
}

// Without g.odb_open a fixed help file is shown. Otherwise the manual object is asked for the
// topic, and its answer, stripped of quotes, names the file; a nil or empty answer gives an error
// box.
void show_input_box_help(pf::WindowHandle box, const std::string& topic) {
  if (!g.odb_open) {
    show_help_file(box, kSendMsgHelpFile);
    return;
  }
  WindowReply reply = send_window_request(
      WindowRequest{kPrimGv, kVariantGv, kHelpManualObject, "gv:", topic, std::nullopt});
  if (!reply.value || reply.result.empty()) {
    char text[96];
    std::snprintf(text, sizeof text, kHelpMissingFormat, topic.substr(0, 31).c_str());
    if (pf::IsWindow(box)) show_error(box, text, "QUARN Error");
    return;
  }
  show_help_file(box, unquoted(reply.result));
}

// Returns the new window, the existing one for a second message box, or kNoHandle when the gate
// refuses or building fails. The box enters the map and the gate after its controls exist, so a
// failed build has nothing to undo there.
pf::WindowHandle open_input_box(pf::WindowHandle owner, const std::string& title,
                                InputBoxHandler handler, int mode,
                                const std::vector<FieldSpec>& fields,
                                const std::string& help_topic) {
  if (!gate.may_open(title)) {
    pf::ShowMessageBox({owner, kOtherBoxOpenText, kOtherBoxOpenCaption, pf::BoxButtons::kOk,
                        pf::BoxIcon::kWarning, pf::BoxModality::kApplication});
    return pf::kNoHandle;
  }
  bool message_box = is_message_box_title(title);
  // The message box is unique: a second request raises it and ignores the new handler, fields and
  // mode.
  if (message_box && message_box_window != pf::kNoHandle) {
    pf::RaiseWindow(message_box_window);
    return message_box_window;
  }
  auto box = std::make_unique<InputBox>();
  box->title = title;
  box->help_topic = help_topic;
  box->message_box = message_box;
  box->handler = std::move(handler);
  for (FieldSpec f : fields) {
    if (f.initial) f.initial = with_crlf(*f.initial);
    box->fields.push_back(std::move(f));
  }
  pf::WindowSpec desc;
  desc.class_name = kInputBoxClass;
  desc.text = title;
  desc.parent = owner;
  // The size is provisional: the text is measured against this window and its font before the real
  // size can be computed.
  desc.rect = {kBoxX, kBoxY, 100, 100};
  desc.style = pf::kStyleTopWindow;
  pf::WindowHandle window = pf::CreateWindow(desc);
  if (window == pf::kNoHandle) return pf::kNoHandle;
  pf::SetFont(window, kFieldFont);
  std::vector<FieldSpec> measured;
  for (const FieldSpec& f : box->fields) {
    FieldSpec m = f;
    // Sizes are measured on the text as the edit will hold it, not on the stored copy with its
    // carriage returns.
    if (m.initial) m.initial = field_text(*m.initial);
    measured.push_back(std::move(m));
  }
  std::optional<InputBoxLayout> layout =
      layout_input_box(!message_box, measured, static_cast<int>(input_box_buttons(mode).size()),
                       [window](std::string_view line) {
                         pf::Size s = pf::MeasureText(window, line);
                         return std::pair<int, int>(s.width, s.height);
                       });
  box->window = window;
  if (!layout || !build_controls(*box, *layout, mode)) {
    // No handler is set yet, so forget_box does not run; the box is freed when its pointer goes
    // out of scope.
    pf::DestroyWindow(window);  // an absent initial text ends the construction
    return pf::kNoHandle;
  }
  pf::MoveWindow(window, {kBoxX, kBoxY, layout->width, layout->height}, false);
  InputBox* kept = box.get();
  boxes[window] = std::move(box);
  gate.opened(title);
  // Capturing the handle rather than the box means an event that arrives after erasure finds no
  // box and is ignored.
  pf::SetHandler(window, [window](const pf::Event& e) { on_box_event(window, e); });
  if (message_box) {
    message_box_window = window;
    set_output_title_listener([](const std::string& t) {
      if (message_box_window != pf::kNoHandle) pf::SetText(message_box_window, t);
    });
    place_window(owner, window, kMessageBoxOffset, kPlaceMessageBox);
  } else {
    place_window(pf::kNoHandle, window, kDialogBoxOffset, kPlaceDialogBox);
  }
  pf::ShowWindow(window, true);
  if (!kept->edits.empty()) pf::SetFocus(kept->edits[0]);
  return window;
}

pf::WindowHandle open_message_input_box(pf::WindowHandle owner) {
  // The record is created once per run, when the box is first wanted; a record that cannot be
  // made is reported then, and the box works without it.
  static bool record_tried = false;
  if (!record_tried) {
    record_tried = true;
    open_message_record();
  }
  // The empty string matters: with an absent initial text the layout would refuse the box.
  FieldSpec field{kMessageBoxLabel, std::string(), kMessageBoxWidth, kMessageBoxHeight, 0};
  return open_input_box(owner, kMessageBoxTitle, nullptr, 2, {field}, kMessageBoxHelpTopic);
}

pf::WindowHandle message_input_box() { return message_box_window; }

pf::WindowHandle open_dialog_box() {
  for (const auto& [window, box] : boxes)
    if (!box->message_box) return window;
  return pf::kNoHandle;
}

// Does nothing without an open dialog or for a field it lacks. The stored initial text is
// unchanged, so restoring after a refused OK still brings back the opening text.
void set_dialog_field_text(std::size_t field, const std::string& text) {
  InputBox* box = find_box(open_dialog_box());
  if (box == nullptr || field >= box->edits.size()) return;
  pf::SetText(box->edits[field], edit_text(text));
  colour_edit_selectors(box->edits[field]);
}

// Replaces the shown text and colours it; the history in logic is not touched. Without an open
// message box the call has no effect.
void set_message_input_text(const std::string& text) {
  InputBox* box = find_box(message_box_window);
  if (box == nullptr || box->edits.empty()) return;
  pf::SetText(box->edits[0], text);
  colour_edit_selectors(box->edits[0]);
}

}  // namespace quarn
