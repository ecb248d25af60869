// A double click in an input field: the word under the click is selected, and the click's
// coordinates are reported to the language through the show-window protocol (the method
// StrToValue of Divirizav/SHOW with "coordinate").
#pragma once

#include <string_view>

#include "host/text_range.h"
#include "host/window_request.h"

namespace quarn {

inline constexpr int kClickWordMax = 128;
inline constexpr char kCoordinateNilText[] = "QUARN returned NIL on pv: coordinate";
inline constexpr char kCoordinateNilCaption[] = "QUARN Error";

// The word at `position`: back to a blank or line break, forward up to a blank, line break,
// ")" or "]", at most kClickWordMax characters. Empty at a separator or outside the text.
TextSpan word_at(std::string_view text, int position);

// The request that reports a click at (x, y) in the field's client coordinates.
WindowRequest coordinate_callback(long x, long y);

}  // namespace quarn
