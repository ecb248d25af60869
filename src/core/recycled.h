// Records made once and reused for the life of the process.
//
// Invariants:
//  1. Every record ever made is owned by `all_` and never freed, so a pointer to one stays
//     valid for the process (blocks and lists may keep them after their user is done).
//  2. A record is either in use or on the free chain, linked through the member `Next`;
//     never both. take() hands out the most recently given back first.
//  3. take() leaves the record's fields as its last user left them, except `Next`; the
//     caller resets what it relies on.
#pragma once

#include <memory>
#include <vector>

namespace quarn {

template <class T, T* T::*Next>
class Recycled {
 public:
  T* take() {
    T* r = free_;
    if (r != nullptr) {
      free_ = r->*Next;
      return r;
    }
    all_.push_back(std::make_unique<T>());
    return all_.back().get();
  }

  void give_back(T* r) {
    r->*Next = free_;
    free_ = r;
  }

 private:
  std::vector<std::unique_ptr<T>> all_;
  T* free_ = nullptr;
};

}  // namespace quarn
