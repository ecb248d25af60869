// The Settings dialog ("QUARN Settings") on the platform interface: the controls of the form in
// settings_form.h, run modally over the Browser. OK sends the error and tracer requests through
// the window requests (window_requests.h), then, after the dialog has closed, takes the
// password (password.h).
//
// Invariants:
//  1. The tracer-bound controls are enabled exactly while "&Tracer" is checked, from the
//     opening on and after every click on it.
//  2. Cancel, the close box and an aborted modal loop change nothing.
//  3. The Browser's switches and the break state live where the link keeps them: the
//     Browser's state once the program installs its link (window_session.cpp), else this
//     module's own.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace quarn {

struct SettingsSwitches {
  bool world_prefix = false;  // "./&WORLD"
  bool hold_pattern = false;  // "Hold Pat"
  bool resize = false;        // "&Resize" (shown, not used)
  bool break_armed = false;   // the break state "b"
};

struct SettingsLink {
  std::function<SettingsSwitches()> read;
  std::function<void(const SettingsSwitches&)> store;
  std::function<void()> clear_break_points;  // every entry of the break-point table
};
// An empty link (no `read`) puts this module's own switches back.
void set_settings_link(SettingsLink link);
// This module's own switches (used while no link is installed).
SettingsSwitches& own_settings_switches();

// Runs the dialog over `owner`; true when it was closed with OK.
bool run_settings_dialog(platform::WindowHandle owner);

}  // namespace quarn
