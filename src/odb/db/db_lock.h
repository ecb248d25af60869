// The lock that keeps two programs from writing one database: whoever opens a database holds
// an exclusive lock on the file "quarn.lock" in its directory until it closes it.
//
// Invariants:
//  1. A DbLock holds at most one lock; the lock lives exactly as long as its descriptor, so a
//     program that dies releases it with its descriptors and no stale lock can remain.
//  2. Taking a lock never waits: a database locked elsewhere is refused at once.
#pragma once

#include <string>

namespace quarn {

inline constexpr char kLockFileName[] = "quarn.lock";

class DbLock {
 public:
  DbLock() = default;
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;
  ~DbLock() { release(); }

  enum class Result { kLocked, kBusy, kError };
  // Locks the database in `dir` (an existing directory). kBusy when another holder has it.
  Result acquire(const std::string& dir);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace quarn
