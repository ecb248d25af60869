// Window placement: where `place_window` puts a window, kept as arithmetic on rectangles so that
// every window of every layer shares one cascade and the rules hold without a display.
//
// Invariants:
//  1. The cascade position advances on every placement, whatever its mode: x by 30, back to 0
//     once it passes 700; y by 35, back to 30 once it passes 500. Both start at 0.
//  2. A placement never changes the window's outer width and height; it only chooses the
//     window's top-left corner (and, for the cascade, that it goes to the bottom of the Z order
//     with its frame redrawn).
//  3. Only the low 16 bits of a mode word select the mode; an unknown mode moves nothing (the
//     cascade still advances).
#pragma once

#include <optional>

namespace quarn {

inline constexpr int kCascadeStepX = 30;
inline constexpr int kCascadeStepY = 35;
inline constexpr int kCascadeMaxX = 700;
inline constexpr int kCascadeMaxY = 500;
inline constexpr int kCascadeRestartY = 30;

enum PlacementMode : int {
  kPlaceCascade = 0,
  kPlaceCentred = 1,
  kPlaceTopLeft = 2,  // x 0, y 30
  kPlaceRight = 3,    // x 500, y offset + 30
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// A rectangle in screen coordinates.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct CascadePosition {
  int x = 0;
  int y = 0;
};

struct PlacementRequest {
  int mode = kPlaceCascade;  // the mode word; its low 16 bits count
  int offset = 0;            // vertical offset in pixels
  int window_width = 0;      // the window's outer size
  int window_height = 0;
  // The parent's client area in screen coordinates; none: centre on the desktop.
  std::optional<ScreenRect> parent_client;
  ScreenRect desktop;
};

struct Placement {
  bool move = false;          // false: leave the window where it is
  ScreenPoint origin;         // the new top-left corner
  bool to_bottom = false;     // put at the bottom of the Z order (cascade)
  bool redraw_frame = false;  // the cascade redraws the frame; the other modes do not repaint
};

// One step of the cascade (invariant 1).
void advance_cascade(CascadePosition& cascade);
// Where a window goes; advances `cascade` first.
Placement compute_placement(const PlacementRequest& request, CascadePosition& cascade);
// The process's one cascade, shared by every window that is placed.
CascadePosition& window_cascade();

}  // namespace quarn
