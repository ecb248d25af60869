// Which front end a run gets, decided before any toolkit starts: the terminal console alone (as
// in batch mode and on machines without a display), the desktop windows on a display (the
// terminal stays the console), or a headless session driven by an event script.
//
// Invariants:
//  1. The choice never aborts the program: a missing display, a build without the toolkit, or
//     a toolkit that fails to start all fall back to the terminal console, with a one-line
//     note on standard error saying why (none when the console was asked for).
//  2. The display is probed without starting the toolkit (an X connection opened and closed,
//     or a Wayland socket found), so that the toolkit never meets a missing display.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace quarn::platform {

enum class FrontEnd { kConsole, kDesktop, kHeadless };

struct FrontEndRequest {
  bool batch = false;          // -B
  bool console = false;        // --console: stay on the terminal even with a display
  std::string ui_script;       // --ui FILE: a headless session driven by FILE
  bool windows_built = true;   // a window program exists; without one the run stays on the console
};

struct FrontEndChoice {
  FrontEnd front_end = FrontEnd::kConsole;
  std::string note;  // why the console was chosen instead of the desktop (empty otherwise)
};

FrontEndChoice ChooseFrontEnd(const FrontEndRequest& request);

// True when this program was built with the desktop backend.
bool DesktopBackendBuilt();
// True when a display answers (invariant 2); `why` tells what is missing otherwise.
bool DisplayReachable(std::string& why);
// Starts the toolkit and makes the desktop backend; null (with `why`) when it cannot start.
std::unique_ptr<Backend> MakeDesktopBackend(std::string& why);

}  // namespace quarn::platform
