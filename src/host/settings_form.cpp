/*
 * Translates in both directions between program state and the dialog's values: settings_form
 * produces the opening values, and apply_settings turns the finished form into switches and an
 * ordered list of requests. Nothing is sent or stored here; the caller does that, and must keep
 * the order of the list.
 */
#include "host/settings_form.h"
#include "core/request_codes.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quarn {
namespace {

constexpr int kVariantTraceOff = 1;
constexpr int kVariantTraceOn = 2;
constexpr int kVariantErrorOff = 3;
constexpr int kVariantErrorOn = 4;
constexpr int kVariantGettrace = 5;
constexpr char kTraceReceiver[] = "TAVI";
constexpr int kDefaultShownDepth = 10;
constexpr std::size_t kDepthDigits = 3;

// The row of the level list for a trace level: level n on row n - 1; level 0, and any level
// that has no row, selects the last row ("4").
int level_row(int level) {
  int rows = static_cast<int>(kTraceLevelRows.size());
  return level >= 1 && level <= rows ? level - 1 : rows - 1;
}

// The inverse of level_row for rows that exist: row 2 gives "3". Level 0 does not survive the
// round trip, as it is shown on row 3 and comes back as "4".
std::string level_text(int row) {
  if (row < 0 || row >= static_cast<int>(kTraceLevelRows.size())) return "0";
  return kTraceLevelRows[static_cast<std::size_t>(row)];
}

// The decimal value of the first three characters of the depth field (0 when they hold none).
int depth_value(std::string_view text) {
  // The copy gives atoi a terminated string. "1000" is cut to "100" and yields 100, while "12a"
  // yields 12.
  std::string first(text.substr(0, kDepthDigits));
  return std::atoi(first.c_str());
}

WindowRequest trace_request(int code, int variant, const char* selector) {
  return WindowRequest{code, variant, kTraceReceiver, selector, std::nullopt, std::nullopt};
}

}  // namespace

WindowRequest settings_trace_query() {
  return trace_request(kPrimGettrace, kVariantGettrace, "gettrace:");
}

SettingsForm settings_form(const SettingsSources& s) {
  SettingsForm f;
  f.world_prefix = s.world_prefix;
  f.hold_pattern = s.hold_pattern;
  f.resize = s.resize;
  f.error = s.error_report;
  f.tracer = s.tavi_traced;
  // Only the magnitude is shown: -25 appears as "25". A depth of 0 appears as "10", and OK then
  // sends 10 unless the field is edited.
  int depth = std::abs(s.max_trace_depth);
  f.depth = std::to_string(depth == 0 ? kDefaultShownDepth : depth);
  f.level_row = level_row(s.trace_level);
  f.break_on = s.break_armed;
  return f;
}

bool settings_control_enabled(const SettingsForm& form, int control) {
  bool tracer_bound = std::find(kTracerControls.begin(), kTracerControls.end(), control) !=
                      kTracerControls.end();
  return !tracer_bound || form.tracer;
}

// Yields two requests, error first. With the error box and "&Break" unchecked, the tracer checked,
// depth "10" and row 3, they are error_off: and trace_on: with 10 and 4, and clear_break_points is
// set.
SettingsApplied apply_settings(const SettingsForm& f) {
  SettingsApplied a;
  a.world_prefix = f.world_prefix;
  a.hold_pattern = f.hold_pattern;
  a.requests.push_back(f.error ? trace_request(kPrimTraceGroup, kVariantErrorOn, "error_on:")
                               : trace_request(kPrimTraceGroup, kVariantErrorOff, "error_off:"));
  if (f.tracer) {
    a.break_armed = f.break_on;
    a.clear_break_points = !f.break_on;
    WindowRequest on = trace_request(kPrimTraceOn, kVariantTraceOn, "trace_on:");
    on.arg1 = std::to_string(depth_value(f.depth));
    on.arg2 = level_text(f.level_row);
    a.requests.push_back(on);
  } else {
    a.break_armed = false;
    a.requests.push_back(trace_request(kPrimTraceGroup, kVariantTraceOff, "trace_off:"));
  }
  return a;
}

}  // namespace quarn
