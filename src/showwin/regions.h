// The callbacks of show and bitmap windows to "Divirizav/SHOW" as plain data: the region
// gestures of bitmap windows, the word callback and the coordinate callback. For each: which
// method or primitive it sends, with which arguments, what error box a failure shows, and how
// the window's title and the region state change. The window layer sends the calls through
// the bridge and shows the boxes (titled "QUARN Error").
//
// Invariants of RegionState (one per process):
//  1. `picture` is the first word of the title of the bitmap window last Shift-clicked, or
//     empty; `region` is the file name part of that title, or empty after "closeRegion".
//  2. `mode` is kRegionNone, kRegionDefining or kRegionFinding.
//  3. Title changes of the region menu happen whether or not the call succeeds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "showwin/text_range.h"
#include "core/request_codes.h"

namespace quarn::showwin {

inline constexpr int kRegionNone = 0;
inline constexpr int kRegionDefining = 1;
inline constexpr int kRegionFinding = 2;

// Commands of the region menu.
inline constexpr int kCmdSetRegion = 2753;
inline constexpr int kCmdFindRegion = 2754;
inline constexpr int kCmdCloseRegion = 2755;

inline constexpr std::string_view kDivirizav = "Divirizav/SHOW";

struct RegionState {
  std::string picture;
  std::string region;
  int mode = kRegionNone;
};

RegionState& region_state();

// Variants of the bridge requests the callbacks send (codes: core/request_codes.h).
inline constexpr int kVariantPv = 1;
inline constexpr int kVariantGev = 2;

struct DivirizavCall {
  std::string method;              // the selector, e.g. "setRegion" or "pv:"
  std::vector<std::string> args;   // at most two argument texts, as the bridge takes them
  std::string failure_box;         // the error box's text when the call fails
  int code = kPrimMethod;
  int variant = 0;
};

struct RegionStep {
  std::vector<DivirizavCall> calls;  // in order; each failure shows its box, the rest go on
  std::optional<std::string> new_title;
};

// The click position as the argument "\"%ld %ld\"".
std::string click_argument(long x, long y);

// Shift and left button on a bitmap window titled `title`.
void region_shift_click(RegionState& state, std::string_view title);
// A command of the region menu.
RegionStep region_menu(RegionState& state, int command);
// Left button on a bitmap window titled `title`.
RegionStep region_click(const RegionState& state, std::string_view title, long x, long y);
// Double click on a bitmap window titled `title`.
RegionStep region_double_click(RegionState& state, std::string_view title, long x, long y);

// Right button on a bitmap window: the slot "callback" evaluated and printed (a NIL result
// counts as failure).
DivirizavCall callback_call();

inline constexpr std::string_view kTooMuchTextSelected = "Too much text selected";
inline constexpr std::size_t kMaxCallbackSelection = 127;

// Right button on the text of a show window or editor titled `title` with `selection`
// selected: the slots "shell" (the title up to its first blank) and "word" (the selection)
// set, then the callback. Nothing, when the selection is 128 characters or longer: the box
// kTooMuchTextSelected.
std::optional<std::vector<DivirizavCall>> word_callback_calls(std::string_view title,
                                                              std::string_view selection);

// Double click in a show window or input field: the word from the caret up to a line end,
// blank, ")" or "]", at most `max_bytes` long (120 in show windows, 128 in input fields).
TextRange word_at_caret(std::string_view text, int caret, int max_bytes);
// The coordinate callback: the method StrToValue with "coordinate" and "\"(x y)\"".
DivirizavCall coordinate_call(long x, long y);

}  // namespace quarn::showwin
