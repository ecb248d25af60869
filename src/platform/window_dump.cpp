/*
 * Turns a window and its children into plain text by querying the backend anew on every call.
 * DumpWindowState writes the window's own line and passes each child to DumpControl, which appends
 * one line for the control and then, indented beneath it, the rows of a list or the colour and
 * format runs of a rich edit. The helpers all append to one shared string, so the order of the
 * calls is the order of the text.
 */
#include "platform/window_dump.h"

#include "platform/box_text.h"
#include "platform/control_kind.h"

namespace quarn::platform {
namespace {

std::string ColourText(Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

void DumpRows(Backend& b, WindowHandle c, std::string& out) {
  int selected = b.ListSelection(c);
  int n = b.ListCount(c);
  for (int i = 0; i < n; ++i)
    out += (i == selected ? "  > " : "    ") + std::to_string(i) + " " + b.ListRow(c, i) + "\n";
}

// Joins neighbouring characters of equal colour into runs whose end is exclusive. For black, red,
// red, black the output is one line, "1-3" with the red colour; the black runs print nothing but
// still move i forward.
void DumpColours(Backend& b, WindowHandle c, std::size_t length, std::string& out) {
  std::size_t i = 0;
  while (i < length) {
    Rgb colour = b.EditGetColour(c, static_cast<int>(i));
    std::size_t j = i + 1;
    while (j < length && b.EditGetColour(c, static_cast<int>(j)) == colour) ++j;
    if (colour != Rgb{})
      out += "    colour " + std::to_string(i) + "-" + std::to_string(j) + " " + ColourText(colour) + "\n";
    i = j;
  }
}

// Each part brings its own leading space, so the result can follow the run's range directly, and a
// size of 0 or an empty face adds nothing.
std::string FormatText(const CharFormat& f) {
  std::string t;
  if (f.bold) t += " bold";
  if (f.italic) t += " italic";
  if (f.underline) t += " underline";
  if (f.points > 0) t += " " + std::to_string(f.points) + "pt";
  if (!f.face.empty()) t += " " + QuoteText(f.face);
  return t;
}

// Works like DumpColours, but a run breaks when the whole CharFormat differs, and a
// default-constructed one counts as unformatted.
void DumpFormats(Backend& b, WindowHandle c, std::size_t length, std::string& out) {
  std::size_t i = 0;
  while (i < length) {
    CharFormat format = b.EditGetFormat(c, static_cast<int>(i));
    std::size_t j = i + 1;
    while (j < length && b.EditGetFormat(c, static_cast<int>(j)) == format) ++j;
    if (format != CharFormat{})
      out += "    format " + std::to_string(i) + "-" + std::to_string(j) + FormatText(format) + "\n";
    i = j;
  }
}

void DumpControl(Backend& b, WindowHandle c, WindowHandle focus, std::string& out) {
  ControlKind kind = b.GetKind(c);
  std::string text = b.GetText(c);
  out += "  ";
  out += DumpKindName(kind);
  out += " " + std::to_string(b.GetControlId(c));
  if (IsList(kind)) {
    int n = b.ListCount(c);
    int selected = b.ListSelection(c);
    if (kind == ControlKind::kComboBox) out += " " + QuoteText(text);
    out += ": " + std::to_string(n) + (n == 1 ? " row" : " rows");
    if (selected >= 0) out += ", row " + std::to_string(selected) + " selected";
  } else if (kind != ControlKind::kPicture) {
    // The mask keeps the length visible: a text of "abc" is dumped as three stars.
    bool password = kind == ControlKind::kEdit && (b.GetStyle(c) & kStylePassword) != 0;
    out += " " + QuoteText(password ? std::string(text.size(), '*') : text);
  }
  if (kind == ControlKind::kCheckBox && b.IsChecked(c)) out += " checked";
  if (!b.IsVisible(c)) out += " hidden";
  if (!b.IsEnabled(c)) out += " disabled";
  if (focus == c) out += " focused";
  out += "\n";
  if (IsList(kind)) DumpRows(b, c, out);
  if (kind == ControlKind::kRichEdit) {
    DumpColours(b, c, text.size(), out);
    DumpFormats(b, c, text.size(), out);
  }
}

}  // namespace

const char* DumpKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kTopWindow: return "window";
    case ControlKind::kStatic: return "static";
    case ControlKind::kButton: return "button";
    case ControlKind::kDefaultButton: return "default-button";
    case ControlKind::kCheckBox: return "check";
    case ControlKind::kGroupBox: return "group";
    case ControlKind::kEdit: return "edit";
    case ControlKind::kRichEdit: return "rich";
    case ControlKind::kListBox: return "list";
    case ControlKind::kComboBox: return "combo";
    case ControlKind::kPicture: return "picture";
  }
  // Reached only by a value without a case above. Leaving out a default label lets compilers warn
  // when a new enumerator has no word.
  return "control";
}

std::string DumpWindowState(Backend& b, WindowHandle w) {
  if (!b.IsWindow(w)) return "no window\n";
  std::string out = "window " + b.GetClassName(w) + " " + QuoteText(b.GetText(w));
  if (!b.IsVisible(w)) out += " hidden";
  if (!b.IsEnabled(w)) out += " disabled";
  if (b.GetModalWindow() == w) out += " modal";
  out += "\n";
  WindowHandle focus = b.GetFocus();
  for (WindowHandle c : b.GetChildren(w)) DumpControl(b, c, focus, out);
  return out;
}

}  // namespace quarn::platform
