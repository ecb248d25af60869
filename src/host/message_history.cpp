/*
 * Keeps sent texts in a fixed array, where adding moves the position to the newest and stepping
 * moves only the position.
 */
#include "host/message_history.h"

#include <utility>

namespace quarn {

void MessageHistory::add(const std::string& text) {
  if (count_ + 1 >= kHistorySlots) {
    for (int i = 0; i < kHistoryKeep; ++i)
      slots_[static_cast<std::size_t>(i)] = std::move(slots_[static_cast<std::size_t>(i + kHistoryKeep)]);
    for (int i = kHistoryKeep; i < kHistorySlots; ++i) slots_[static_cast<std::size_t>(i)].clear();
    // One below kHistoryKeep, because the increment that follows brings it to 50.
    count_ = kHistoryKeep - 1;
  }
  ++count_;
  slots_[static_cast<std::size_t>(count_)] = text;
  position_ = count_;
}

// After one add, the first step back gives slot 0's empty text, not nullopt.
std::optional<std::string> MessageHistory::back() {
  if (position_ <= 0) return std::nullopt;
  --position_;
  return slots_[static_cast<std::size_t>(position_)];
}

std::optional<std::string> MessageHistory::forward() {
  if (position_ >= count_) return std::nullopt;
  ++position_;
  return slots_[static_cast<std::size_t>(position_)];
}

}  // namespace quarn
