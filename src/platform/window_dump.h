// The textual state of a window, read through the platform interface, so that every backend
// gives the same text for the same state: the headless backend's dumps and the event script's
// "show" use it, and a desktop test can compare the real widgets with what the logic meant.
//
// Invariants:
//  1. The text holds no handle, pointer, pixel or time: only the window's class and title, and
//     for each control in creation order its kind, number, text and state (checked, hidden,
//     disabled, focused), a list's rows with the selected one marked ">", a rich edit's
//     coloured runs that are not black and its runs of character formats that are not the
//     control's own.
//  2. A password edit shows one "*" per character, never its text.
#pragma once

#include <string>

#include "platform/backend.h"

namespace quarn::platform {

// "no window\n" for a handle that is not a window.
std::string DumpWindowState(Backend& backend, WindowHandle w);
// The word a dump uses for a kind: "edit", "list", "default-button" ...
const char* DumpKindName(ControlKind kind);

}  // namespace quarn::platform
