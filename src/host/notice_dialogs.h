// The notice, query and yes/no dialogs: the primitives `notice:`, `query:` and `YesNo?:` hand a
// request to the Browser window as a numbered command, and the Browser shows the box through
// the functions below; `xwin:` asks for the Browser. The object-input dialog (OBJINPUTBOX) is
// built here on the platform interface, so that it runs the same on every backend.
//
// Invariants:
//  1. The primitives work only while the Browser is up (BrowserLink::is_up); otherwise they
//     print the warning and give NIL, and nothing is shown.
//  2. At most one request is in flight: the primitive fills it, sends the command, and reads
//     the answer back when the command returns (the Browser's handler runs synchronously).
//  3. The message text and the caption are cut to kMaxNoticeText characters each.
//  4. The object-input dialog closes only on Cancel or on OK with a non-empty field whose
//     text the receiving object accepted (StrToValue gave a value); otherwise it stays open.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace quarn {

inline constexpr int kCmdNotice = 900;
inline constexpr int kCmdObjectInput = 901;
inline constexpr int kCmdQuestion = 902;
inline constexpr int kCmdInputCommand = 2402;  // the Browser's "&input:"
inline constexpr std::size_t kMaxNoticeText = 255;
inline constexpr std::size_t kMaxObjectInput = 1023;

// The dialog resource OBJINPUTBOX: its controls.
inline constexpr int kObjInputEdit = 103;
inline constexpr int kObjInputPrompt = 109;
inline constexpr int kObjInputOk = 1;
inline constexpr int kObjInputCancel = 2;
inline constexpr char kObjInputClass[] = "OBJINPUTBOX";

// The request a primitive hands to the Browser.
struct NoticeRequest {
  std::string receiver;  // the caption's text, or the object that receives the input
  std::string text;      // the message, prompt or question
  char answer = 0;       // 'Y', 'N' or 0
};

// What the primitives need of the Browser; installed by the Browser when its window exists.
struct BrowserLink {
  std::function<bool()> is_up;        // the Browser-up flag is set (the message loop runs)
  std::function<bool()> is_running;   // a Browser exists (for xwin:)
  std::function<platform::WindowHandle()> window;  // the Browser window
  // Sends `StrToValue` with "input:" and the quoted text to the object (code 256 of the
  // bridge); true when the call succeeded with a value (status 0).
  std::function<bool(const std::string& object, const std::string& quoted)> str_to_value;
};
void set_browser_link(BrowserLink link);
const BrowserLink& browser_link();

// The request in flight (invariant 2); the Browser's commands 900 to 902 read it.
NoticeRequest& current_notice_request();

// The Browser's commands:
// 900: "Notice %s", information icon, task-modal.
void show_notice(platform::WindowHandle owner, const NoticeRequest& request);
// 902: "Question %s", Yes/No/Cancel, question icon; stores 'Y', 'N' or 0 in the request.
void ask_question(platform::WindowHandle owner, NoticeRequest& request);
// 901 and 2402: the object-input dialog for `object` with the prompt; runs modally until OK is
// accepted or Cancel. Returns true when the input was accepted.
bool run_object_input_dialog(platform::WindowHandle owner, const std::string& object,
                             const std::string& prompt);
// The prompt of the Browser's "&input:" command for an object.
std::string object_input_prompt(const std::string& object_name);
// Dispatches a Browser command of this module (900, 901, 902); false for other numbers.
bool handle_notice_command(platform::WindowHandle browser, int command);

}  // namespace quarn
