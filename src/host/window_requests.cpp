/*
 * Hands each request to the installed sender or, without one, writes it out as a message and
 * evaluates that text in one shot. Either way the caller gets a WindowReply.
 */
#include "host/window_requests.h"

#include <cstdio>

#include "core/driver.h"

namespace quarn {
namespace {

WindowRequestSender installed;

}  // namespace

WindowReply evaluate_message_text(const std::string& text) {
  WindowReply reply;
  int rc = eval_one_shot(text);
  std::fflush(stdout);
  // Describes the latest pass, so it is read right after the evaluation, before another can
  // replace it.
  const PassOutcome& o = last_pass_outcome();
  reply.ok = rc == 0 && o.result == PassResult::kEvaluated;
  reply.value = reply.ok && !o.nil;
  if (reply.ok) reply.result = o.echo;
  return reply;
}

void set_window_request_sender(WindowRequestSender sender) { installed = std::move(sender); }

WindowReply send_window_request(const WindowRequest& request) {
  return installed ? installed(request) : evaluate_message_text(request_message_text(request));
}

bool window_request_sender_installed() { return static_cast<bool>(installed);
}

std::string request_message_text(const WindowRequest& r) {
  std::string text = "(" + r.receiver + " " + r.selector;
  if (r.arg1) text += " " + *r.arg1;
  if (r.arg2) text += " " + *r.arg2;
  return text + ")";
}

}  // namespace quarn
