/*
 * Measures the window, its parent and the desktop, lets compute_placement choose the position, and
 * moves the window there. A missing parent leaves parent_client unset in the request.
 */
#include "host/window_placement.h"

#include "host/placement.h"

namespace quarn {

void place_window(platform::WindowHandle parent, platform::WindowHandle window, int offset,
                  int mode) {
  platform::Rect r = platform::GetWindowRect(window);
  PlacementRequest request;
  request.mode = mode;
  request.offset = offset;
  request.window_width = r.width;
  request.window_height = r.height;
  if (parent != platform::kNoHandle && platform::IsWindow(parent)) {
    platform::Size client = platform::GetClientSize(parent);
    platform::Point origin = platform::ClientToScreen(parent, {0, 0});
    request.parent_client = ScreenRect{origin.x, origin.y, client.width, client.height};
  }
  platform::Rect desktop = platform::GetDesktopRect();
  request.desktop = {desktop.x, desktop.y, desktop.width, desktop.height};
  // Computed before the window is checked, because this call is what advances the shared cascade,
  // even when there is nothing to move.
  Placement p = compute_placement(request, window_cascade());
  if (!p.move || !platform::IsWindow(window)) return;
  platform::MoveWindow(window, {p.origin.x, p.origin.y, r.width, r.height}, p.redraw_frame);
  if (p.to_bottom) platform::LowerWindow(window);
}

}  // namespace quarn
