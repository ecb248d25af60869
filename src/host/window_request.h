// A request that a window sends to the interpreter through the bridge: the primitive code (256
// for a method written in the language), the variant handed to its handler, the receiver and
// selector texts and up to two argument texts. Plain data, so that the logic behind a window
// can say what it sends without holding the bridge.
#pragma once

#include <optional>
#include <string>

namespace quarn {

inline constexpr int kMethodRequestCode = 256;

struct WindowRequest {
  int code = 0;
  int variant = 0;
  std::string receiver;
  std::string selector;
  std::optional<std::string> arg1;
  std::optional<std::string> arg2;
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

}  // namespace quarn
