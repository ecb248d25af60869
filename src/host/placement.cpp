/*
 * Computes a window's new corner from plain numbers and moves no window itself. compute_placement
 * steps the caller's cascade first and then picks the corner by mode, so callers that pass
 * window_cascade share its progress.
 */
#include "host/placement.h"

namespace quarn {
namespace {

ScreenPoint centred_on(const ScreenRect& area, int width, int height) {
  // A window larger than the area starts before the area's edge: width 1000 in 800 shifts left by
  // 100.
  return {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2};
}

}  // namespace

void advance_cascade(CascadePosition& cascade) {
  // Starting from 0, x reaches 690, then 720 exceeds 700 and becomes 0; y reaches 490, then 525
  // becomes 30.
  cascade.x += kCascadeStepX;
  if (cascade.x > kCascadeMaxX) cascade.x = 0;
  cascade.y += kCascadeStepY;
  if (cascade.y > kCascadeMaxY) cascade.y = kCascadeRestartY;
}

Placement compute_placement(const PlacementRequest& request, CascadePosition& cascade) {
  advance_cascade(cascade);
  Placement p;
  switch (request.mode & 0xFFFF) {
    case kPlaceCascade:
      p = {true, {cascade.x, cascade.y}, true, true};
      break;
    case kPlaceCentred: {
      const ScreenRect& area = request.parent_client ? *request.parent_client : request.desktop;
      p.move = true;
      p.origin = centred_on(area, request.window_width, request.window_height);
      p.origin.y += request.offset;
      break;
    }
    case kPlaceTopLeft:
      p = {true, {0, 30}, false, false};
      break;
    case kPlaceRight:
      p = {true, {500, request.offset + 30}, false, false};
      break;
    default:
      break;
  }
  return p;
}

CascadePosition& window_cascade() {
  static CascadePosition cascade;
  return cascade;
}

}  // namespace quarn
