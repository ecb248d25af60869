// The windows' side of sy_funcall: std::string arguments copied into buffers of the call's own
// (the bridge may cut a quoted argument in place), and the outcome in one record.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace quarn {

struct BridgeOutcome {
  bool ok = false;      // sy_funcall returned 0
  int status = 0;       // sy_status after the call
  std::string text;     // the show buffer's text after the call
  std::string result;   // sy_result as displayed (empty when there is none)
  bool value() const { return ok && status == 0; }
};

// Sends one request; the result stays in sy_result until the next call.
BridgeOutcome bridge_call(int code, int variant, const std::string& receiver,
                          const std::string& selector,
                          const std::optional<std::string>& arg1 = std::nullopt,
                          const std::optional<std::string>& arg2 = std::nullopt,
                          std::FILE* output = nullptr);

}  // namespace quarn
