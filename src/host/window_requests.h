// Sending a window's request to the interpreter. The program installs the Browser's bridge
// (sy_funcall) here when it registers its window programs (window_session.cpp); without one (a
// test, an embedding without the Browser), a request is evaluated as the message it stands for,
// through the read-eval loop in one-shot mode, and its result is echoed as a typed line's is.
//
// Invariants:
//  1. Exactly one sender is in use: the installed one, else the one-shot evaluation.
//  2. A reply has a value only when the call succeeded and its result is not NIL.
#pragma once

#include <functional>
#include <string>

#include "host/window_request.h"

namespace quarn {

struct WindowReply {
  bool ok = false;     // the call succeeded
  bool value = false;  // ... with a value other than NIL
  std::string result;  // the result as displayed (empty when none)
};

using WindowRequestSender = std::function<WindowReply(const WindowRequest&)>;
// An empty sender puts the one-shot evaluation back.
void set_window_request_sender(WindowRequestSender sender);
WindowReply send_window_request(const WindowRequest& request);
bool window_request_sender_installed();
// A message text evaluated in one-shot mode, its result echoed as a typed line's is.
WindowReply evaluate_message_text(const std::string& text);

// The message a request stands for, as it would be typed: "(receiver selector arg1 arg2)".
std::string request_message_text(const WindowRequest& request);

}  // namespace quarn
