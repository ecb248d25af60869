/*
 * Gathers the current settings into a SettingsForm, shows them in a modal window built from a
 * table of controls, and acts on the form once the window reports OK. The controls are copied back
 * into the form only on OK, before the modal loop ends, so the later steps work from the form and
 * never from the window. Switches are read and stored through the installed link, or in this
 * module's own copy when the link lacks the function. Requests go out while the window still
 * exists; the password is handled after it is destroyed.
 */
#include "host/settings_dialog.h"

#include <string>

#include "core/debugger.h"
#include "core/interp.h"
#include "host/password.h"
#include "host/placement.h"
#include "host/settings_form.h"
#include "host/window_placement.h"
#include "host/window_requests.h"
#include "showwin/break_table.h"

namespace quarn {
namespace {

namespace pf = platform;

constexpr int kTraceOnCode = 59;
// Shared by the frames and labels that are never looked up by number. The tracer's frame and
// labels have numbers of their own because update_enabling has to reach them.
constexpr int kNoId = -1;
constexpr int kPlaceOverBrowser = 1;
constexpr int kPlaceOffset = 1;

SettingsLink link;
SettingsSwitches own;

// Reading and storing each test their own function of the link, so a link must supply both for a
// stored value to be read back.
SettingsSwitches read_switches() { return link.read ? link.read() : own; }

void store_switches(const SettingsSwitches& s) {
  if (link.store) link.store(s);
  else own = s;
}

void clear_break_points() {
  if (link.clear_break_points) link.clear_break_points();
  else showwin::clear_break_table(showwin::break_table());
}

// Without the Browser's bridge, the break argument that the bridge adds to trace_on: while the
// break state is armed is added here.
WindowReply send(const WindowRequest& r, bool break_armed) {
  // The text is built here only when no sender is installed. An installed sender gets the request
  // unchanged, because the bridge adds the break argument itself and a second one must not be
  // added.
  if (window_request_sender_installed() || r.code != kTraceOnCode || !break_armed)
    return send_window_request(r);
  std::string text = request_message_text(r);
  // request_message_text ends with ")", so size() - 1 is the place just before it: "(TAVI
  // trace_on: 10 4)" becomes "(TAVI trace_on: 10 4 "b")".
  text.insert(text.size() - 1, " \"b\"");
  return evaluate_message_text(text);
}

struct ControlSpec {
  pf::ControlKind kind;
  int id;
  const char* text;
  pf::Rect rect;
  unsigned style = 0;
};

// SETTINGSBOX, 183 by 231 dialog units of "MS Sans Serif" 8, in pixels.
const ControlSpec kControls[] = {
    {pf::ControlKind::kGroupBox, kNoId, "Browser Settings", {10, 8, 255, 52}},
    {pf::ControlKind::kCheckBox, kSettingsWorld, "./&WORLD", {20, 28, 80, 22}},
    {pf::ControlKind::kCheckBox, kSettingsHoldPat, "Hold Pat", {104, 28, 76, 22}},
    {pf::ControlKind::kCheckBox, kSettingsResize, "&Resize", {184, 28, 76, 22}},
    {pf::ControlKind::kGroupBox, kNoId, "QUARN Settings", {10, 68, 255, 52}},
    {pf::ControlKind::kCheckBox, kSettingsError, "&Error", {20, 88, 100, 22}},
    {pf::ControlKind::kCheckBox, kSettingsTracer, "&Tracer", {130, 88, 100, 22}},
    {pf::ControlKind::kGroupBox, kSettingsTracerGroup, "Tracer Settings", {10, 128, 255, 88}},
    {pf::ControlKind::kStatic, kSettingsDepthLabel, "Depth:", {20, 152, 50, 20}},
    {pf::ControlKind::kEdit, kSettingsDepth, "", {72, 148, 56, 24}, pf::kStyleBorder},
    {pf::ControlKind::kStatic, kSettingsLevelLabel, "Level:", {140, 152, 46, 20}},
    {pf::ControlKind::kComboBox, kSettingsLevel, "", {190, 148, 64, 24}},
    {pf::ControlKind::kCheckBox, kSettingsBreak, "&Break", {20, 182, 100, 22}},
    {pf::ControlKind::kGroupBox, kNoId, "Password Settings", {10, 224, 255, 92}},
    {pf::ControlKind::kStatic, kNoId, "Password:", {20, 248, 112, 20}},
    {pf::ControlKind::kEdit, kSettingsPassword, "", {136, 244, 118, 24},
     pf::kStyleBorder | pf::kStylePassword | pf::kStyleAutoHScroll},
    {pf::ControlKind::kStatic, kNoId, "Confirm Password:", {20, 280, 112, 20}},
    {pf::ControlKind::kEdit, kSettingsConfirm, "", {136, 276, 118, 24},
     pf::kStyleBorder | pf::kStylePassword | pf::kStyleAutoHScroll},
    {pf::ControlKind::kDefaultButton, kSettingsOk, "OK", {40, 330, 84, 28}},
    {pf::ControlKind::kButton, kSettingsCancel, "Cancel", {152, 330, 84, 28}},
};
constexpr int kDialogWidth = 281;
constexpr int kDialogHeight = 400;

struct SettingsDialog {
  pf::WindowHandle window = pf::kNoHandle;
  SettingsForm form;

  pf::WindowHandle control(int id) const { return pf::GetControl(window, id); }

  // Meant to run once per window, since the level rows are appended and a second call would list
  // them twice. The password fields are not filled from the form.
  void show_form() {
    pf::SetChecked(control(kSettingsWorld), form.world_prefix);
    pf::SetChecked(control(kSettingsHoldPat), form.hold_pattern);
    pf::SetChecked(control(kSettingsResize), form.resize);
    pf::SetChecked(control(kSettingsError), form.error);
    pf::SetChecked(control(kSettingsTracer), form.tracer);
    pf::SetChecked(control(kSettingsBreak), form.break_on);
    pf::SetText(control(kSettingsDepth), form.depth);
    pf::WindowHandle level = control(kSettingsLevel);
    for (const char* row : kTraceLevelRows) pf::ListAppend(level, row);
    // The selection is a row index, so the rows have to be in the list first.
    pf::ListSelect(level, form.level_row);
    // Comes after the boxes are set, because it takes the tracer state from the check box and not
    // from the form.
    update_enabling();
  }

  // Refreshes form.tracer first, since settings_control_enabled decides from that field. The other
  // fields keep their opening values until OK.
  void update_enabling() {
    form.tracer = pf::IsChecked(control(kSettingsTracer));
    for (int id : kTracerControls)
      pf::EnableWindow(control(id), settings_control_enabled(form, id));
  }

  void read_form() {
    form.world_prefix = pf::IsChecked(control(kSettingsWorld));
    form.hold_pattern = pf::IsChecked(control(kSettingsHoldPat));
    form.resize = pf::IsChecked(control(kSettingsResize));
    form.error = pf::IsChecked(control(kSettingsError));
    form.tracer = pf::IsChecked(control(kSettingsTracer));
    form.break_on = pf::IsChecked(control(kSettingsBreak));
    form.depth = pf::GetText(control(kSettingsDepth));
    // With no row selected this is -1, which level_text later turns into level "0".
    form.level_row = pf::ListSelection(control(kSettingsLevel));
    // Both entries are cut to the same limit, so two that differ only beyond it become equal.
    // Position 0 is valid for an empty field too, so substr cannot throw here.
    form.password = pf::GetText(control(kSettingsPassword)).substr(0, kPasswordFieldMax);
    form.confirmation = pf::GetText(control(kSettingsConfirm)).substr(0, kPasswordFieldMax);
  }

  void on_event(const pf::Event& e) {
    if (e.kind == pf::EventKind::kCloseRequested) {
      pf::EndModal(window, kSettingsCancel);
      return;
    }
    if (e.kind != pf::EventKind::kCommand) return;
    switch (e.command) {
      case kSettingsTracer:
        update_enabling();
        break;
      case kSettingsOk:
        // The values must be in the form before the loop ends, because run_settings_dialog applies
        // the form without looking at the controls again.
        read_form();
        pf::EndModal(window, kSettingsOk);
        break;
      case kSettingsCancel:
        pf::EndModal(window, kSettingsCancel);
        break;
      default:
        break;
    }
  }
};

SettingsSources current_sources() {
  SettingsSwitches s = read_switches();
  SettingsSources src;
  src.world_prefix = s.world_prefix;
  src.hold_pattern = s.hold_pattern;
  src.resize = s.resize;
  src.break_armed = s.break_armed;
  src.error_report = g.error_report;
  src.trace_level = g.trace_level;
  src.max_trace_depth = g.max_trace_depth;
  // Asks the interpreter instead of reading a flag. The break state is passed as false because
  // this is a query, not a trace_on: request.
  WindowReply traced = send(settings_trace_query(), false);
  // A failed call and a NIL result both leave value false, so they count as untraced, just like
  // the answer "0".
  src.tavi_traced = traced.value && traced.result != "0";
  return src;
}

// On failure the caller cleans up: when a control cannot be created, d.window already holds the
// dialog window.
bool build(SettingsDialog& d, pf::WindowHandle owner) {
  pf::WindowSpec desc;
  desc.class_name = "SETTINGSBOX";
  desc.text = kSettingsCaption;
  desc.parent = owner;
  desc.rect = {pf::kDefault, pf::kDefault, kDialogWidth, kDialogHeight};
  desc.style = pf::kStyleDialog | pf::kStyleCaption | pf::kStyleSysMenu;
  d.window = pf::CreateWindow(desc);
  if (d.window == pf::kNoHandle) return false;
  pf::SetFont(d.window, {"MS Sans Serif", 0, 0, 8});
  for (const ControlSpec& c : kControls) {
    pf::WindowSpec cd;
    cd.kind = c.kind;
    cd.parent = d.window;
    cd.control_id = c.id;
    cd.text = c.text;
    cd.rect = c.rect;
    cd.style = c.style;
    if (pf::CreateWindow(cd) == pf::kNoHandle) return false;
  }
  return true;
}

// The steps of OK that come before the dialog closes: the switches and the break state, the
// error switch, the tracer (settings_form.h, invariant 2).
void apply(const SettingsForm& form) {
  SettingsApplied a = apply_settings(form);
  SettingsSwitches s = read_switches();
  s.world_prefix = a.world_prefix;
  s.hold_pattern = a.hold_pattern;
  // Taken from the form directly, as SettingsApplied has no field for it.
  s.resize = form.resize;
  s.break_armed = a.break_armed;
  // Has to precede the requests, since an installed bridge looks at the stored break state when
  // trace_on: reaches it.
  store_switches(s);
  // Clearing and disarming are separate steps. With the tracer off the points are only disarmed
  // and stay in the table; with the tracer on and "&Break" unchecked they are cleared as well.
  if (a.clear_break_points) clear_break_points();
  // The break state 0 disarms the break points at once; armed, they are armed by trace_on:
  // with the break argument among the requests.
  if (!a.break_armed) disarm_break_points();
  // Replies are not examined, so a failed error request does not hold back the tracer request.
  for (const WindowRequest& r : a.requests) send(r, a.break_armed);
}

// A message box appears only if settings_password puts text in the notice. It belongs to the
// dialog's owner, because the dialog itself is gone by then.
void take_password(pf::WindowHandle owner, const SettingsForm& form) {
  PasswordNotice notice;
  settings_password(form.password, form.confirmation, &notice);
  if (notice.text.empty()) return;
  pf::ShowMessageBox({owner, notice.text, notice.caption, pf::BoxButtons::kOk,
                      pf::BoxIcon::kError, pf::BoxModality::kSystem});
}

}  // namespace

void set_settings_link(SettingsLink l) { link = std::move(l); }
SettingsSwitches& own_settings_switches() { return own; }

bool run_settings_dialog(pf::WindowHandle owner) {
  SettingsDialog d;
  d.form = settings_form(current_sources());
  if (!build(d, owner)) {
    pf::DestroyWindow(d.window);
    return false;
  }
  d.show_form();
  // The handler refers to the local d, so the window must not outlive this call; it is destroyed
  // below before d goes out of scope.
  pf::SetHandler(d.window, [&d](const pf::Event& e) { d.on_event(e); });
  place_window(owner, d.window, kPlaceOffset, kPlaceOverBrowser);
  int code = pf::RunModal(d.window);
  // Every code other than kSettingsOk counts as a cancel, and the form is then dropped unapplied.
  bool ok = code == kSettingsOk;
  if (ok) apply(d.form);
  pf::DestroyWindow(d.window);
  if (ok) take_password(owner, d.form);
  return ok;
}

}  // namespace quarn
