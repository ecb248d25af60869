/*
 * Shows modal notice, question and input boxes on behalf of evaluator primitives. prim_notice
 * evaluates the message, stores the receiver's text and the string argument in the shared request,
 * and sends a command to the browser window; handle_notice_command turns such a command into the
 * box, which works from the same request. A question's answer travels back through request.answer
 * and becomes YES, NO or nil. The input box instead hands its text to the link's str_to_value. The
 * browser must be up before prim_notice can show anything; otherwise it prints a warning and gives
 * nil.
 */
#include "host/notice_dialogs.h"

#include <cstdio>

#include "core/eval.h"
#include "core/interp.h"
#include "core/pool.h"
#include "core/prims.h"
#include "core/varl.h"
#include "host/placement.h"
#include "host/window_placement.h"

namespace quarn {
namespace {

constexpr int kCodeXwin = 89;
constexpr int kCodeNotice = 165;
constexpr int kCodeQuery = 166;
constexpr int kCodeYesNo = 175;
// These values are given to register_prim and select the case in prim_notice.
enum NoticeVariant : int { kVariantNotice = 1, kVariantQuery = 2, kVariantYesNo = 3 };

constexpr char kBadParameter[] =
    "Warning:notice: or query: has bad string param. or browser is not yet up!\n";
constexpr char kInputRefused[] = "QUARN returned NIL on input:";

BrowserLink link;
// One slot for all three variants: each call of prim_notice overwrites the previous request.
NoticeRequest request;

std::string cut(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The receiver's text as the caption shows it: names and strings as they are, numbers printed.
std::string receiver_text(const Val* v) {
  if (v == nullptr || is_one(v)) return {};
  if (is_text_type(v->Typ) && v->tep != nullptr) return text_of(v);
  if (is_number_type(v->Typ)) {
    char buf[48];
    number_text(v, buf, sizeof buf);
    return buf;
  }
  return {};
}

// Each callback is tested before it is called, and a window handle of 0 counts as not up.
bool browser_is_up() { return link.is_up && link.is_up() && link.window && link.window() != 0; }

// Shared handler of notice: (variant 1), query: (2) and YesNo?: (3).
int prim_notice(int variant, Val** result, Val* receiver_expr, Val* selector, Ctx& cx) {
  Val* receiver = nullptr;
  Val* args = eval_message_parts(&receiver, receiver_expr, selector, cx);
  if (args == nullptr) return PRIM_FAIL;
  Val* text = is_one(args) ? nullptr : args;
  // A missing or non-string text, or no browser, gives nil instead of PRIM_FAIL.
  if (text == nullptr || text->Typ != T_STRING || text->tep == nullptr || !browser_is_up()) {
    std::fputs(kBadParameter, stdout);
    return give_nil(result, cx);
  }
  // An optional second argument is the pattern the result has to match.
  Val* target = text->next != nullptr && !is_one(text->next) ? text->next : nullptr;
  platform::Beep();
  // Filled before the command is sent, because the box reads it. The answer starts at 0, so an
  // earlier Yes or No cannot carry over.
  request = NoticeRequest{cut(receiver_text(receiver), kMaxNoticeText),
                          cut(text_of(text), kMaxNoticeText), 0};
  // Notice and query return the receiver itself; only the question replaces it.
  Val* value = receiver;
  switch (variant) {
    case kVariantNotice:
      platform::SendCommand(link.window(), kCmdNotice);
      break;
    case kVariantQuery:
      platform::SendCommand(link.window(), kCmdObjectInput);
      break;
    case kVariantYesNo:
      // The answer is read on the next line, so this relies on the command being handled before
      // the call returns.
      platform::SendCommand(link.window(), kCmdQuestion);
      if (request.answer == 'Y') value = new_text(T_NAME, "YES", cx.sp);
      else if (request.answer == 'N') value = new_text(T_NAME, "NO", cx.sp);
      else value = new_nil(cx.sp);
      break;
    default:
      break;
  }
  // Also catches a null receiver, which notice and query would pass on unchanged.
  if (value == nullptr) return PRIM_FAIL;
  // A result pattern that does not match the answer fails the primitive.
  if (target != nullptr && match_result_to_target(value, target, cx.vl, cx.sp) != 0) return PRIM_FAIL;
  return give_value(result, value);
}

int prim_xwin(int, Val** result, Val*, Val*, Ctx& cx) {
  if (link.is_running && link.is_running()) {
    std::fputs("Sorry, browser must be started only once\n", stdout);
    return give_nil(result, cx);
  }
  std::fputs("Wait, browser is coming...\n", stdout);
  // No window is opened here: the primitive clears g.evaluating, then answers OK.
  g.evaluating = false;
  Val* ok = new_text(T_NAME, "OK", cx.sp);
  return ok != nullptr ? give_value(result, ok) : PRIM_FAIL;
}

// The OBJINPUTBOX dialog: 196 by 93 dialog units, at 2 pixels a unit in its Fixedsys font.
struct ObjectInputDialog {
  platform::WindowHandle window = 0;
  platform::WindowHandle edit = 0;
  std::string object;
  bool accepted = false;

  void on_event(const platform::Event& e) {
    if (e.kind == platform::EventKind::kCloseRequested) {
      // Closing the window counts as Cancel: accepted stays false and the modal loop ends.
      platform::EndModal(window, kObjInputCancel);
      return;
    }
    if (e.kind != platform::EventKind::kCommand) return;
    if (e.command == kObjInputCancel) platform::EndModal(window, kObjInputCancel);
    if (e.command == kObjInputOk) on_ok();
  }

  // OK with an empty field does nothing; an accepted value closes; a refused one keeps the
  // dialog open after the error box (invariant 4).
  void on_ok() {
    std::string text = cut(platform::GetText(edit), kMaxObjectInput);
    if (text.empty()) return;
    std::string quoted = "\"" + text + "\"";
    // The two added quotes count, so at most 1017 typed characters pass: 1017 makes 1019, while
    // 1018 makes 1020 and is refused. A missing callback is refused the same way.
    bool ok = quoted.size() < 1020 && link.str_to_value && link.str_to_value(object, quoted);
    if (ok) {
      accepted = true;
      platform::EndModal(window, kObjInputOk);
      return;
    }
    platform::ShowMessageBox({window, kInputRefused, "QUARN Error", platform::BoxButtons::kOk,
                              platform::BoxIcon::kError, platform::BoxModality::kTask});
  }
};

platform::WindowHandle make_control(platform::ControlKind kind, platform::WindowHandle parent,
                                    int id, const std::string& text, platform::Rect rect,
                                    unsigned style = 0) {
  platform::WindowSpec desc;
  desc.kind = kind;
  desc.parent = parent;
  desc.control_id = id;
  desc.text = text;
  desc.rect = rect;
  desc.style = style;
  return platform::CreateWindow(desc);
}

}  // namespace

void set_browser_link(BrowserLink l) { link = std::move(l); }
const BrowserLink& browser_link() { return link; }
NoticeRequest& current_notice_request() { return request; }

void show_notice(platform::WindowHandle owner, const NoticeRequest& r) {
  // The caption is cut again because the prefix lengthens a receiver text that may already be at
  // the limit; such a text loses its last 7 characters.
  platform::ShowMessageBox({owner, r.text, cut("Notice " + r.receiver, kMaxNoticeText),
                            platform::BoxButtons::kOk, platform::BoxIcon::kInformation,
                            platform::BoxModality::kTask});
}

void ask_question(platform::WindowHandle owner, NoticeRequest& r) {
  platform::BoxAnswer a = platform::ShowMessageBox(
      {owner, r.text, cut("Question " + r.receiver, kMaxNoticeText),
       platform::BoxButtons::kYesNoCancel, platform::BoxIcon::kQuestion,
       platform::BoxModality::kTask});
  // Cancel, or any answer other than Yes and No, becomes 0, which prim_notice turns into nil.
  r.answer = a == platform::BoxAnswer::kYes ? 'Y' : a == platform::BoxAnswer::kNo ? 'N' : 0;
}

bool run_object_input_dialog(platform::WindowHandle owner, const std::string& object,
                             const std::string& prompt) {
  // Lives on this stack frame while the event handler refers to it, so the window has to be
  // destroyed before the function returns.
  ObjectInputDialog dialog;
  dialog.object = object;
  platform::WindowSpec desc;
  desc.class_name = kObjInputClass;
  desc.text = "Object [input: " + object + "]";
  desc.parent = owner;
  // 196 by 93 dialog units at 2 pixels each make 392 by 186.
  desc.rect = {platform::kDefault, platform::kDefault, 392, 186};
  desc.style = platform::kStyleDialog | platform::kStyleCaption | platform::kStyleSysMenu;
  dialog.window = platform::CreateWindow(desc);
  if (dialog.window == 0) return false;
  make_control(platform::ControlKind::kStatic, dialog.window, kObjInputPrompt, prompt,
               {14, 10, 364, 40});
  dialog.edit = make_control(platform::ControlKind::kEdit, dialog.window, kObjInputEdit, "",
                             {14, 56, 364, 70},
                             platform::kStyleBorder | platform::kStyleMultiLine |
                                 platform::kStyleWantReturn | platform::kStyleVScroll);
  platform::SetFont(dialog.edit, {"Fixedsys", -12, 0});
  make_control(platform::ControlKind::kDefaultButton, dialog.window, kObjInputOk, "OK",
               {14, 140, 100, 28});
  make_control(platform::ControlKind::kButton, dialog.window, kObjInputCancel, "Cancel",
               {278, 140, 100, 28});
  // Set once the edit control exists, since on_ok reads its text through dialog.edit.
  platform::SetHandler(dialog.window, [&dialog](const platform::Event& e) { dialog.on_event(e); });
  place_window(owner, dialog.window, 0, kPlaceCentred);
  platform::SetFocus(dialog.edit);
  // Runs until on_event or on_ok calls EndModal; a refused value does not, so the user can correct
  // it and press OK again.
  platform::RunModal(dialog.window);
  platform::DestroyWindow(dialog.window);
  return dialog.accepted;
}

std::string object_input_prompt(const std::string& object_name) {
  return object_name + ":Type value for the slot \"input:\"";
}

// The result says whether the command was one of these three, not how the box ended: a cancelled
// input still gives true. False leaves the command to the caller.
bool handle_notice_command(platform::WindowHandle browser, int command) {
  switch (command) {
    case kCmdNotice:
      show_notice(browser, request);
      return true;
    case kCmdObjectInput:
      // The receiver's text serves as the object name and the message's string as the prompt.
      run_object_input_dialog(browser, request.receiver, request.text);
      return true;
    case kCmdQuestion:
      ask_question(browser, request);
      return true;
    default:
      return false;
  }
}

void register_notice_prims() {
  // Three codes share one handler, told apart by the variant it receives as its first argument.
  register_prim(kCodeNotice, prim_notice, kVariantNotice);
  register_prim(kCodeQuery, prim_notice, kVariantQuery);
  register_prim(kCodeYesNo, prim_notice, kVariantYesNo);
  register_prim(kCodeXwin, prim_xwin);
}

}  // namespace quarn
