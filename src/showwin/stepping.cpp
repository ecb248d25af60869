/*
 * Turns an evaluator step into coloured text: show_step resets the entry's colours, has step_range
 * locate the expression in the control's current text, paints it red and blocks until a key
 * arrives. show_method_entry supplies the execution-position entries that such steps refer to, and
 * set_break_point the user ones. The break table and the view come in from the caller, so no state
 * is kept between calls.
 */
#include "showwin/stepping.h"

#include <algorithm>

#include "showwin/brackets.h"
#include "showwin/show_title.h"

namespace quarn::showwin {
namespace {

// A null cell marks an entry as not in use, so a stale or out-of-range index makes show_step
// return 0 before it touches the view.
bool valid_entry(const BreakTable& table, int entry) {
  return entry >= 0 && entry < kBreakTableSize && table.entries[entry].cell != nullptr;
}

// The `n`-th "(" (1-based) at or after `from`, looking no further than kMaxStepScan.
int nth_open_paren(std::string_view text, int from, int n) {
  if (n < 1) return -1;
  // The size is cast before the subtraction, so an empty text gives -1 and the loop does not run,
  // instead of an unsigned wrap.
  int last = std::min(static_cast<int>(text.size()) - 1, kMaxStepScan);
  for (int i = std::max(from, 0); i <= last; ++i)
    if (text[static_cast<std::size_t>(i)] == '(' && --n == 0) return i;
  return -1;
}

// From the expression opened at `open`: its `element`-th blank at its own depth, then up to
// the next ";" at that depth or its closing bracket.
std::optional<TextRange> element_range(std::string_view text, int open, int element) {
  // With "(+ 1 2)" and element 2, the blanks at 2 and 4 are counted, start becomes 4 and the
  // closing bracket at 6 gives {4, 7}. Element 0 starts at the bracket itself.
  int depth = 0;
  int start = element <= 0 ? open : -1;
  int blanks = 0;
  for (int i = open; static_cast<std::size_t>(i) < text.size(); ++i) {
    char c = text[static_cast<std::size_t>(i)];
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return start >= 0 ? std::optional<TextRange>({start, i + 1})
                                                    : std::nullopt;
    // Blanks and ";" inside nested expressions belong to those, so they neither count as elements
    // nor end the range.
    if (depth != 1) continue;
    if (start < 0 && c == ' ' && ++blanks == element) start = i;
    if (start >= 0 && c == ';' && i > start) return TextRange{start, i + 1};
  }
  return std::nullopt;
}

int key_command(int key) {
  return key == kKeyStep || key == kKeyStepInto || key == kKeyRun ? key : 0;
}

}  // namespace

std::optional<TextRange> step_range(std::string_view text, int from, int list_number,
                                    int element_number, int mode) {
  text = text.substr(0, std::min<std::size_t>(text.size(), kMaxStepText));
  // For "(a (b) c)" from 0 with list_number 1, mode 0 looks for the second "(" and yields {3, 6};
  // a positive mode stays in the first.
  int open = nth_open_paren(text, from, mode == 0 ? list_number + 1 : list_number);
  if (open < 0) return std::nullopt;
  if (mode > 0) return element_range(text, open, element_number);
  int close = bracket_partner(text, open);
  if (close < 0) return std::nullopt;
  return TextRange{open, close + 1};
}

int show_step(BreakTable& table, StepView& view, int entry, int list_number, int element_number,
              int mode) {
  if (!valid_entry(table, entry)) return 0;
  const BreakPoint& shown = table.entries[entry];
  view.bring_forward(shown.control);
  int use = entry;
  // Clearing an execution position would blacken the whole text, so a user break in the same
  // control is preferred and its range turns blue again.
  if (mode < 0 && shown.kind == kExecPosition) {
    int user = first_break_of(table, shown.control, kUserBreak);
    if (user >= 0) use = user;
  }
  const BreakPoint& e = table.entries[use];
  if (e.kind == kExecPosition)
    view.colour_text(e.control, kBlack);
  else
    view.colour_range(e.control, e.range, kBreakBlue);
  if (mode < 0) return 0;
  std::string text = view.control_text(shown.control);
  std::optional<TextRange> range =
      step_range(text, shown.range.start, list_number, element_number, mode);
  // The old colours are already reset here, so a failed range leaves no red behind and waits for
  // no key.
  if (!range) return 1;
  view.colour_range(shown.control, *range, kStepRed);
  view.hide_selection(shown.control);
  return key_command(view.wait_for_key());
}

int show_method_entry(BreakTable& table, StepView& view, std::string_view title,
                      const Val* cell) {
  ControlId control = view.find_show_window(title);
  if (break_table_full(table)) {
    view.print(kTooMuchBreakPoint);
    return 0;
  }
  // A window already open keeps its single execution position; a new one is opened only for a
  // "met" title with a method name.
  if (control != kNoControl) {
    view.bring_forward(control);
    if (first_break_of(table, control, kExecPosition) >= 0) return 0;
  } else {
    TitleWords w = split_title(title);
    if (w.kind != "met" || w.name.empty()) return 0;
    control = view.open_method_window(w.receiver, w.name);
    if (control == kNoControl) return 0;
  }
  // The range {0, 0} makes later steps search the method's text from its beginning.
  add_break_point(table, {cell, kExecPosition, control, {0, 0}});
  return 0;
}

int break_ordinal(std::string_view text, TextRange range) {
  return paren_ordinal(text, range.start);
}

BreakResult set_break_point(BreakTable& table, StepView& view, ControlId control,
                            TextRange range, const Val* cell) {
  if (cell == nullptr || control == kNoControl) return BreakResult::kNoCell;
  if (add_break_point(table, {cell, kUserBreak, control, range}) < 0) {
    view.print(kTooManyBreakPoints);
    return BreakResult::kTableFull;
  }
  return BreakResult::kSet;
}

// Only the start of the range matters here; its end is ignored.
void unbreak(BreakTable& table, ControlId control, TextRange range) {
  remove_breaks_from(table, control, range.start);
}

}  // namespace quarn::showwin
