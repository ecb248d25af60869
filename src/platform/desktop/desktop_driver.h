// The event script on real widgets: a driver for the desktop backend, so that a session file
// that runs headless also runs on a display (under Xvfb in the tests), where screenshots can
// be taken at named points.
//
// Invariants:
//  1. The driver acts as the headless backend does: it changes the widgets from code and
//     reports the events of each gesture itself, in the order of platform.h point 8; what the
//     toolkit reports of those changes is dropped, timers and sizes excepted.
//  2. Boxes and file dialogs are answered by the script without showing a native dialog;
//     popup menus are shown natively while the script's lines run, and closed when answered.
//  3. Script lines run from the toolkit's idle time, one at a time, so that the windows paint
//     between them; lines that answer something modal run inside its nested loop.
#pragma once

#include <memory>

#include "platform/backend.h"
#include "platform/ui_driver.h"

namespace quarn::platform {

// A driver for `desktop` (made by MakeDesktopBackend), attached to it until destroyed; null
// for any other backend.
std::unique_ptr<UiDriver> MakeDesktopDriver(Backend& desktop);

}  // namespace quarn::platform
