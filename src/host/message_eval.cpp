/*
 * Cleans a typed text, bounds its length, runs it through the evaluator once and condenses the
 * outcome into a status, with the echo filled in only on success.
 */
#include "host/message_eval.h"

#include <cstdio>

#include "core/driver.h"

namespace quarn {

std::string field_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (char c : raw)
    if (c != '\r') out += c;
  return out;
}

TypedTextResult evaluate_typed_text(std::string_view text) {
  TypedTextResult r;
  std::string typed = field_text(text);
  // The length counts after the carriage returns are gone: 2044 characters pass, 2045 are refused.
  if (typed.size() > kTypedTextMax) {
    std::fputs(kTypedTextTooLong, stdout);
    std::fflush(stdout);
    r.status = TypedTextStatus::kTooLong;
    return r;
  }
  int rc = eval_one_shot(typed);
  const PassOutcome& o = last_pass_outcome();
  if (rc != 0 || o.result == PassResult::kSyntaxError || o.result == PassResult::kFailed) {
    std::fputs(kTypedTextFailed, stdout);
    std::fflush(stdout);
    // A nonzero rc outranks the pass result, so kSyntaxError is reported only when rc is 0.
    r.status = rc != 0 || o.result == PassResult::kFailed ? TypedTextStatus::kFailed
                                                           : TypedTextStatus::kSyntaxError;
    return r;
  }
  if (o.result == PassResult::kNothing) return r;
  r.status = TypedTextStatus::kEvaluated;
  r.echo = o.echo;
  r.nil = o.nil;
  return r;
}

}  // namespace quarn
