// The region gestures of bitmap windows as plain data: which method of "Divirizav/SHOW" a
// gesture calls, with which arguments, what error box a failure shows, and how the window's
// title and the region state change. The window layer sends the calls (code 256) and shows
// the boxes (titled "QUARN Error").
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

struct DivirizavCall {
  std::string method;              // e.g. "setRegion"
  std::vector<std::string> args;   // argument texts as the bridge takes them
  std::string failure_box;         // the error box's text when the call fails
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

}  // namespace quarn::showwin
