/*
 * Keeps one process-wide Browser state, built on first use; a reset assigns defaults into that
 * same object, so references already obtained stay valid.
 */
#include "browser/browser_state.h"

#include <algorithm>

namespace quarn {

BrowserState& browser_state() {
  static BrowserState state;
  return state;
}

void reset_browser_state() { browser_state() = BrowserState{}; }

std::string cut_state_name(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kStateNameMax)));
}

std::string cut_state_full_name(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), kStateFullNameMax)));
}

}  // namespace quarn
