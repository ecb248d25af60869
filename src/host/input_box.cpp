/*
 * Computes pixel positions for a box's labels, edits and buttons, and holds the rules for which
 * buttons a box has and whether it may open. The layout calls no window function: text sizes come
 * from the caller's measure callback. It first checks the fields and fixes the shared inner width,
 * then places the fields downwards and the buttons under the last one. The gate is separate: its
 * caller asks may_open first and reports opened and closed afterwards.
 */
#include "host/input_box.h"

#include <algorithm>

namespace quarn {
namespace {

constexpr int kMargin = 8;
constexpr int kFieldGap = 16;
constexpr int kButtonHeight = 25;
constexpr int kButtonWidthMax = 70;
constexpr int kWindowExtraWidth = 38;
constexpr int kWindowBelowFields = 64;
constexpr int kEditExtraWidth = 30;
constexpr int kUnsizedEditExtra = 14;
constexpr int kDialogWideLimit = 300;
constexpr int kDialogWideWidth = 400;

struct TextExtent {
  int lines = 1;
  int widest = 0;
  int line_height = 0;
  int height() const { return lines * line_height; }
};

// Empty text still counts as one line, and a trailing "\n" adds an empty one. The height takes the
// tallest line's height for all lines.
TextExtent measure_text(std::string_view text, const MeasureLine& measure) {
  TextExtent e;
  e.lines = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto [w, h] = measure(line);
    e.widest = std::max(e.widest, w);
    e.line_height = std::max(e.line_height, h);
    ++e.lines;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return e;
}

int edit_height(bool dialog, const FieldSpec& f, const TextExtent& text) {
  int h;
  if (f.height == 0) {
    h = text.height() + 2;
  } else {
    h = f.height;
    bool empty_and_tall = f.initial->empty() && f.height >= kEditHeightMax;
    // A short text sets a dialog edit to 80 whatever height was asked: 40 with one line becomes
    // 80, and so does 120. An empty field asking for 300 or more is exempt and ends at 300.
    if (dialog && text.height() < kDialogMinEditHeight && !empty_and_tall) h = kDialogMinEditHeight;
  }
  // Cutting only ever lowers an edit: once the heights summed so far pass the limit, no later
  // edit grows to it.
  return std::min(h, kEditHeightMax);
}

}  // namespace

std::vector<ButtonSpec> input_box_buttons(int mode) {
  std::vector<ButtonSpec> b = {{kInputOk, "OK"}, {kInputCancel, "Cancel"}, {kInputHelp, "Help"}};
  if (mode >= 1) b.push_back({kInputPretty, "((.).)"});
  if (mode == 2) {
    b.push_back({kInputLineBack, "--Line"});
    b.push_back({kInputLineForward, "++Line"});
  }
  return b;
}

bool is_message_box_title(std::string_view title) {
  return title.substr(0, std::string_view(kMessageBoxTitlePrefix).size()) == kMessageBoxTitlePrefix;
}

bool InputBoxGate::may_open(std::string_view title) const {
  return is_message_box_title(title) || !dialog_open_;
}

void InputBoxGate::opened(std::string_view title) {
  if (!is_message_box_title(title)) dialog_open_ = true;
}

void InputBoxGate::closed(std::string_view title) {
  if (!is_message_box_title(title)) dialog_open_ = false;
}

std::optional<InputBoxLayout> layout_input_box(bool dialog, const std::vector<FieldSpec>& fields,
                                               int buttons, const MeasureLine& measure) {
  if (fields.empty() || fields.size() > static_cast<std::size_t>(kInputBoxFieldsMax))
    return std::nullopt;
  InputBoxLayout out;
  int widest = 0;
  for (const FieldSpec& f : fields) {
    // Later steps dereference the initial text, so this pass must reject an absent one first.
    if (!f.initial) return std::nullopt;
    widest = std::max(widest, f.width);
  }
  out.inner_width = widest + kMargin;
  if (dialog && out.inner_width > kDialogWideLimit) out.inner_width = kDialogWideWidth;
  int y = kMargin;
  int bottom = y;
  for (const FieldSpec& f : fields) {
    TextExtent label = measure_text(f.label, measure);
    TextExtent text = measure_text(*f.initial, measure);
    int label_height = f.height != 0 ? label.line_height + 2 : label.height();
    int eh = edit_height(dialog, f, text);
    FieldLayout l;
    l.label = {kMargin, y, out.inner_width, label_height + kMargin};
    y += l.label.height;
    int ew = f.width != 0 ? f.width + kEditExtraWidth : out.inner_width + kUnsizedEditExtra;
    l.edit = {kMargin, y, ew, eh + kMargin};
    y += l.edit.height;
    // Taken before the gap is added, so the buttons follow the last edit directly.
    bottom = y;
    y += kFieldGap;
    out.fields.push_back(l);
  }
  // The width fits three buttons in the inner width: 208 gives 61, 400 gives the cap of 70.
  // Further buttons continue the same row to the right.
  int bw = std::min((out.inner_width - 24) / 3, kButtonWidthMax);
  int by = bottom + kMargin;
  for (int i = 0; i < buttons; ++i)
    out.buttons.push_back({kMargin + i * (bw + kMargin), by, bw, kButtonHeight});
  out.width = out.inner_width + kWindowExtraWidth;
  out.height = bottom + kWindowBelowFields;
  return out;
}

}  // namespace quarn
