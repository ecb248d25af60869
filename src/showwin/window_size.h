// The size a show window gets from the raw bytes of the file it loads, estimated line by line
// with the text extents of the window's font (the window layer supplies the measuring).
//
// Rules (kept by estimate_show_window_size):
//  1. A line ends at "\r", at "\n", or at "\r\n" (one end); the bytes of a line are measured,
//     at most 256 of them, and in rich text only the first five unless the line begins with
//     "\par".
//  2. The widest measured line gives the width. Each line end adds the line's extent height
//     + 1 - 0.2 * k pixels (toward zero) to the height, where k starts at 1 and grows by 1 at
//     each line end of rich text and by 2 at each line end of plain text. A last line without
//     an end counts for the width only.
//  3. The width is at most 450 and the height 100 to 600; the window is width + 30 wide and
//     height high.
#pragma once

#include <functional>
#include <string_view>

namespace quarn::showwin {

struct Extent {
  int width = 0;
  int height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

using MeasureLine = std::function<Extent(std::string_view line)>;

Extent estimate_show_window_size(std::string_view raw, bool rich, const MeasureLine& measure);

}  // namespace quarn::showwin
