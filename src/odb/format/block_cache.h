// A small cache of freed fixed-size tree blocks (object blocks, property blocks, name blocks)
// kept for reuse, so that worlds that come and go do not churn the heap.
//
// Invariants:
//  1. At most kBlockCacheLimit blocks are kept; further ones go back to the heap.
//  2. A block handed out by take() is value-initialised (as a fresh `T{}`), whether it comes
//     from the cache or from the heap; null means the heap gave no memory.
#pragma once

#include <memory>
#include <new>
#include <vector>

namespace quarn {

inline constexpr std::size_t kBlockCacheLimit = 10;

template <typename T>
class BlockCache {
 public:
  std::unique_ptr<T> take() {
    if (!free_.empty()) {
      std::unique_ptr<T> b = std::move(free_.back());
      free_.pop_back();
      *b = T{};
      return b;
    }
    return std::unique_ptr<T>(new (std::nothrow) T{});
  }
  void give(std::unique_ptr<T> b) {
    if (b && free_.size() < kBlockCacheLimit) free_.push_back(std::move(b));
  }
  std::size_t size() const { return free_.size(); }

 private:
  std::vector<std::unique_ptr<T>> free_;
};

}  // namespace quarn
