// The desktop backend as a loadable module: the program itself does not link the toolkit, whose
// dozens of shared libraries would cost every run (batch runs and the console included) about
// 20 ms of loading and relocation; the module is loaded the first time a desktop is wanted.
//
// Invariants:
//  1. The module exports one C symbol, kDesktopPluginSymbol, that answers a table of entry
//     points; a table whose version differs from kDesktopPluginVersion is refused, so that a
//     module left over from another build is never called.
//  2. The module's undefined symbols are the platform layer's (quarn::platform), which the
//     program exports for it (src/platform/desktop/exports.list); the module never defines a
//     function the program exports under the same name, so that none of its calls is bound to
//     the program's copy by interposition.
//  3. Once loaded the module stays loaded: the toolkit cannot be unloaded from a process.
//  4. A program that links the backend's object file itself (the desktop tests) uses the table
//     of that copy and loads nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/ui_driver.h"

namespace quarn::platform {

inline constexpr int kDesktopPluginVersion = 1;
inline constexpr const char* kDesktopPluginSymbol = "quarn_desktop_plugin";
// The module's file name, looked for beside the program (a build tree), then in <lib>/quarn of
// the installation the program runs from, then in the folder it was installed to
// (QUARN_PLUGIN_DIR).
inline constexpr const char* kDesktopPluginFile = "quarn-desktop.so";

struct DesktopPluginTable {
  int version;
  // Starts the toolkit (once per process) and makes the backend; null with `why` otherwise.
  std::unique_ptr<Backend> (*start_backend)(std::string& why);
  // A driver for a backend made by start_backend; null for any other backend.
  std::unique_ptr<UiDriver> (*attach_driver)(Backend& desktop);
};

}  // namespace quarn::platform

extern "C" const quarn::platform::DesktopPluginTable* quarn_desktop_plugin();
