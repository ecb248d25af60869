// The input box without its window: the kinds of box, their buttons, the rule that at most one
// dialog box is open, and the layout of the fields and buttons in pixels. The window shell
// creates the controls where this says and hands OK's field texts to the box's handler.
//
// Invariants:
//  1. A box whose title begins with "Msg Input" is the message input box; any other is a dialog
//     box. At most one dialog box is open at a time, beside the message input box: the dialog
//     boxes share one handler slot and one field list, so a second one would take over the
//     first one's OK. Only closing the dialog box clears the open-dialog flag.
//  2. A box has 1 to kInputBoxFieldsMax fields, each with an initial text (empty for an empty
//     field); field i has the label control kLabelControlBase + i and the edit control
//     kEditControlBase + i.
//  3. Layout: fields top to bottom from y = 8 at x = 8, 16 pixels apart; no edit is higher than
//     kEditHeightMax; buttons in one row 8 pixels below the last field, 25 pixels high, at most
//     70 wide, 8 apart; the window is the inner width + 38 wide and ends 64 pixels below the
//     last field.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

inline constexpr char kMessageBoxTitlePrefix[] = "Msg Input";
inline constexpr char kInputBoxClass[] = "InputBoxWClass";
inline constexpr int kInputBoxFieldsMax = 10;
inline constexpr int kEditControlBase = 8000;
inline constexpr int kLabelControlBase = 9000;
inline constexpr int kEditHeightMax = 300;
inline constexpr int kDialogMinEditHeight = 80;
inline constexpr unsigned kFieldPassword = 1u;  // field flag bit 0
inline constexpr char kOtherBoxOpenText[] = "Close the other input box at first";
inline constexpr char kOtherBoxOpenCaption[] = "Warning";

enum InputBoxButton : int {
  kInputOk = 1,
  kInputCancel = 2,
  kInputHelp = 9,
  kInputLineBack = 2701,   // "--Line"
  kInputLineForward = 2702,  // "++Line"
  kInputPretty = 10350,    // "((.).)"
};

struct ButtonSpec {
  int id = 0;
  const char* text = "";
};
// Mode 0: OK, Cancel, Help; mode 1 adds "((.).)"; mode 2 adds "--Line" and "++Line" to
// those of mode 1 (the message input box, mode 2, re-indents its expressions too).
std::vector<ButtonSpec> input_box_buttons(int mode);

bool is_message_box_title(std::string_view title);

// The open-dialog flag (invariant 1).
class InputBoxGate {
 public:
  // Whether a box with this title may open now; a refused dialog box gets kOtherBoxOpenText.
  bool may_open(std::string_view title) const;
  void opened(std::string_view title);
  void closed(std::string_view title);
  bool dialog_open() const { return dialog_open_; }

 private:
  bool dialog_open_ = false;
};

struct FieldSpec {
  std::string label;
  std::optional<std::string> initial;  // absent: the box is not built
  int width = 0;   // 0: none given
  int height = 0;  // 0: none given
  unsigned flags = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct FieldLayout {
  PixelRect label;
  PixelRect edit;
};

struct InputBoxLayout {
  int inner_width = 0;
  int width = 0;
  int height = 0;
  std::vector<FieldLayout> fields;
  std::vector<PixelRect> buttons;
};

// Width and height in pixels of one line of text in the field font.
using MeasureLine = std::function<std::pair<int, int>(std::string_view line)>;

// The layout of a box (dialog: not the message input box) with these fields and this many
// buttons; nothing when a field has no initial text or there are no or too many fields.
std::optional<InputBoxLayout> layout_input_box(bool dialog, const std::vector<FieldSpec>& fields,
                                               int buttons, const MeasureLine& measure);

}  // namespace quarn
