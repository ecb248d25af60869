// `place_window`: the placement rules of placement.h applied to a real window through the
// platform layer. Every window of every layer that is placed goes through here, so that they
// share the one cascade.
//
// Invariants:
//  1. The window keeps its outer width and height; only its top-left corner moves.
//  2. The cascade advances on every call, also for a window that does not exist.
#pragma once

#include "platform/platform.h"

namespace quarn {

// `parent` may be kNoHandle (centre on the desktop in mode 1).
void place_window(platform::WindowHandle parent, platform::WindowHandle window, int offset,
                  int mode);

}  // namespace quarn
