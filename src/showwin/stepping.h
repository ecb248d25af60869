// The debugger functions of show windows without a toolkit: setting and removing break
// points from a picked range, the stepping display (`show_step`) and the method entry while
// stepping (`show_method_entry`). The window layer implements StepView; the evaluator's
// break hook calls show_step and show_method_entry.
//
// Invariants:
//  1. These functions change the break-point table only as their comments say and never
//     read a cell (break_table.h, invariant 3).
//  2. Texts are taken from the view and cut to the lengths the rules name before they are
//     scanned; every range handed back to the view lies inside the text it was found in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "showwin/break_table.h"
#include "showwin/rich_text.h"
#include "showwin/text_range.h"

namespace quarn::showwin {

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kBreakBlue{0, 0, 255};
inline constexpr Colour kStepRed{255, 0, 0};

// The key codes the stepping display returns, read by the evaluator as "p", "q" and "r".
inline constexpr int kKeyStep = 112;      // F1: step
inline constexpr int kKeyStepInto = 113;  // F2: step into the next method
inline constexpr int kKeyRun = 114;       // F3: run on

inline constexpr int kMaxStepText = 2048;   // text read for the stepping display
inline constexpr int kMaxStepScan = 1000;   // a "(" is looked for up to this position

// What the stepping display needs from the windows.
class StepView {
 public:
  virtual ~StepView() = default;
  // Focus, show and update the window of the control.
  virtual void bring_forward(ControlId control) = 0;
  virtual void colour_text(ControlId control, Colour colour) = 0;  // the whole text
  virtual void colour_range(ControlId control, TextRange range, Colour colour) = 0;
  virtual std::string control_text(ControlId control) = 0;
  // Remove the selection's highlight and update the window.
  virtual void hide_selection(ControlId control) = 0;
  // Wait until a key is pressed and drop the events queued meanwhile; the key code of an F1,
  // F2 or F3 among them, else of another key (0 for none).
  virtual int wait_for_key() = 0;
  // The control of the show window titled `title`, or kNoControl.
  virtual ControlId find_show_window(std::string_view title) = 0;
  // Send `show:` with "met" and the method to the receiver, which opens the method's window;
  // its control, or kNoControl when none opened.
  virtual ControlId open_method_window(std::string_view receiver, std::string_view method) = 0;
  // Standard output.
  virtual void print(std::string_view text) = 0;
};

// The range of the stepping display in `text` from `from` (the entry's start): mode 0, the
// expression of the "(" after `list_number` others; a positive mode, from the
// `element_number`-th blank of the expression of the `list_number`-th "(" up to the next ";"
// at that depth or the expression's closing bracket (both included). Nothing when the range
// cannot be completed.
std::optional<TextRange> step_range(std::string_view text, int from, int list_number,
                                    int element_number, int mode);

// The stepping display for table entry `entry` (mode < 0 clears it). Returns kKeyStep,
// kKeyStepInto or kKeyRun as pressed, 0 for another key or a cleared display, 1 when the
// range cannot be completed.
int show_step(BreakTable& table, StepView& view, int entry, int list_number, int element_number,
              int mode);

// A method was entered while stepping: its window shows it and holds an execution-position
// entry for `cell`. `title` is "receiver met method". Returns 0.
int show_method_entry(BreakTable& table, StepView& view, std::string_view title,
                      const Val* cell);

enum class BreakResult { kSet, kNoCell, kTableFull };

// "Break" on the picked `range` of `control` whose text is `text`: the n of "PAR%d".
int break_ordinal(std::string_view text, TextRange range);
// Enters the cell that `gm:` returned for that n (null when the call failed); a full table
// prints kTooManyBreakPoints through `view`.
BreakResult set_break_point(BreakTable& table, StepView& view, ControlId control,
                            TextRange range, const Val* cell);
// "UnBreak": removes the entries of `control` from `range` on.
void unbreak(BreakTable& table, ControlId control, TextRange range);

}  // namespace quarn::showwin
