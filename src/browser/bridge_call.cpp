/*
 * Wraps one bridge request so that the windows can pass and receive std::string texts, gathering
 * the outcome from the bridge's global results.
 */
#include "browser/bridge_call.h"

#include <vector>

#include "browser/bridge.h"
#include "core/printer.h"

namespace quarn {

BridgeOutcome bridge_call(int code, int variant, const std::string& receiver,
                          const std::string& selector, const std::optional<std::string>& arg1,
                          const std::optional<std::string>& arg2, std::FILE* output) {
  std::vector<char> a1, a2;
  // An absent argument goes on as null, an empty one as a buffer holding just the NUL, so the two
  // stay distinct.
  if (arg1) a1.assign(arg1->begin(), arg1->end()), a1.push_back('\0');
  if (arg2) a2.assign(arg2->begin(), arg2->end()), a2.push_back('\0');
  BridgeOutcome out;
  out.ok = sy_funcall(output, 1, variant, code, receiver.c_str(), selector.c_str(),
                      arg1 ? a1.data() : nullptr, arg2 ? a2.data() : nullptr) == 0;
  out.status = sy_status;
  out.text = show_text();
  if (sy_result != nullptr) out.result = print_to_string(sy_result, kModeDisplay, false);
  return out;
}

}  // namespace quarn
