// The Settings dialog ("QUARN Settings") without its window: the values its controls start
// with, which controls the "&Tracer" box enables, and what OK does with the values. The window
// shell binds the controls, sends the requests through the bridge in order, and keeps the
// Browser switches and the break state where the Browser keeps them.
//
// Invariants:
//  1. The depth field, the level list, "&Break", the "Tracer Settings" group and its two labels
//     are enabled exactly while "&Tracer" is checked.
//  2. OK stores the Browser switches and the break state first (the bridge adds the break
//     argument to trace_on: while the state is armed), then sends the error switch, then the
//     tracer switch; the password comes last, after the dialog has closed (password.h).
//  3. Turning the tracer off, or leaving "&Break" unchecked, disarms the break state; leaving
//     "&Break" unchecked with the tracer on also clears every break point.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/window_request.h"

namespace quarn {

inline constexpr char kSettingsCaption[] = "QUARN Settings";

// Control numbers of the dialog.
enum SettingsControl : int {
  kSettingsOk = 1,
  kSettingsCancel = 2,
  kSettingsError = 1000,
  kSettingsBreak = 1001,
  kSettingsHoldPat = 1002,
  kSettingsWorld = 1003,
  kSettingsResize = 1004,
  kSettingsLevel = 1005,
  kSettingsDepth = 1008,
  kSettingsTracer = 1009,
  kSettingsDepthLabel = 1010,
  kSettingsLevelLabel = 1011,
  kSettingsTracerGroup = 1012,
  kSettingsPassword = 1013,
  kSettingsConfirm = 1014,
};

inline constexpr std::array<int, 6> kTracerControls = {
    kSettingsDepth, kSettingsLevel, kSettingsBreak, kSettingsTracerGroup, kSettingsDepthLabel,
    kSettingsLevelLabel};
inline constexpr std::array<const char*, 4> kTraceLevelRows = {"1", "2", "3", "4"};

// What the dialog shows when it opens.
struct SettingsSources {
  bool world_prefix = false;  // "./&WORLD"
  bool hold_pattern = false;  // "Hold Pat"
  bool resize = false;        // "&Resize" (shown, not used)
  bool error_report = false;  // the interpreter's error-report flag
  bool tavi_traced = false;   // the traced bit that gettrace: of TAVI answers
  bool break_armed = false;   // the break state "b"
  int trace_level = 0;
  int max_trace_depth = 0;
};

// The values of the controls.
struct SettingsForm {
  bool world_prefix = false;
  bool hold_pattern = false;
  bool resize = false;
  bool error = false;
  bool tracer = false;
  std::string depth;
  int level_row = 0;  // the selected row of the level list, -1 for none
  bool break_on = false;
  std::string password;
  std::string confirmation;
};

// The request whose answer (T or 0) is SettingsSources::tavi_traced.
WindowRequest settings_trace_query();
SettingsForm settings_form(const SettingsSources& sources);
// Whether the control is enabled in this state of the form (invariant 1).
bool settings_control_enabled(const SettingsForm& form, int control);

struct SettingsApplied {
  bool world_prefix = false;
  bool hold_pattern = false;
  bool break_armed = false;
  bool clear_break_points = false;
  std::vector<WindowRequest> requests;  // to send in order
};
SettingsApplied apply_settings(const SettingsForm& form);

}  // namespace quarn
