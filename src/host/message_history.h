// The history of the message input box: the texts sent from it, for stepping back and forth.
//
// Invariants:
//  1. 100 slots, a count and a position; 0 <= position <= count <= 99. Slot 0 starts empty.
//  2. Sending stores the text in slot count + 1 and makes that the count and the position, so
//     the newest text is always in slot `count`. When the count would reach 100, the older
//     half is dropped: slots 50 to 99 move down to 0 to 49, and the new text goes into slot 50.
//  3. Stepping never leaves [0, count]; at either end a step does nothing.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace quarn {

inline constexpr int kHistorySlots = 100;
inline constexpr int kHistoryKeep = 50;  // slots kept when the history is full

class MessageHistory {
 public:
  // A text sent from the box (without the line end that the evaluation appends).
  void add(const std::string& text);
  // "--Line": one slot back; the text the field shows then, or nothing at the oldest slot.
  std::optional<std::string> back();
  // "++Line": one slot forward; the text, or nothing at the newest slot.
  std::optional<std::string> forward();

  int count() const { return count_; }
  int position() const { return position_; }
  const std::string& slot(int index) const { return slots_.at(static_cast<std::size_t>(index)); }

 private:
  std::array<std::string, kHistorySlots> slots_{};
  int count_ = 0;
  int position_ = 0;
};

}  // namespace quarn
