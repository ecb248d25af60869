#include "host/window_session.h"

#include "browser/bridge_call.h"
#include "browser/browser.h"
#include "browser/browser_state.h"
#include "host/input_box_window.h"
#include "host/settings_dialog.h"
#include "host/window_requests.h"
#include "showwin/break_table.h"
#include "showwin/show_windows.h"

namespace quarn {
namespace {
WindowProgram registered = nullptr;

// The host's windows (the input boxes, Settings) send their requests through the Browser's
// bridge, the Settings dialog keeps its switches and the break state in the Browser's state,
// where the bridge and the Browser's commands read them, and OK and Cancel of an input box end
// the Browser's pick mode.
void connect_host_windows() {
  set_window_request_sender([](const WindowRequest& r) {
    BridgeOutcome o = bridge_call(r.code, r.variant, r.receiver, r.selector, r.arg1, r.arg2);
    return WindowReply{o.ok, o.value(), o.result};
  });
  SettingsLink link;
  link.read = [] {
    const BrowserSettings& s = browser_state().settings;
    return SettingsSwitches{s.world_prefix, s.hold_pattern, s.resize, s.break_armed};
  };
  link.store = [](const SettingsSwitches& s) {
    browser_state().settings = BrowserSettings{s.world_prefix, s.hold_pattern, s.resize, s.break_armed};
  };
  link.clear_break_points = [] { showwin::clear_break_table(showwin::break_table()); };
  set_settings_link(std::move(link));
  InputBoxHooks hooks;
  hooks.end_pick_mode = [] { browser_state().pick = PickMode::kNone; };
  hooks.show_help_file = [](const std::string& file) {
    showwin::open_show_window(file, file, false);
  };
  set_input_box_hooks(std::move(hooks));
}

}  // namespace

void set_window_program(WindowProgram program) { registered = program; }
WindowProgram window_program() { return registered; }

void register_window_programs() {
  set_window_program(run_browser);
  connect_host_windows();
}

}  // namespace quarn
