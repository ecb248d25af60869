/*
 * Takes and drops an exclusive flock on a file in the database directory, keeping the descriptor
 * only when the lock was won.
 */
#include "odb/db/db_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace quarn {

DbLock::Result DbLock::acquire(const std::string& dir) {
  release();
  std::string path = dir + "/" + kLockFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Result::kError;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::kBusy : Result::kError;
  }
  fd_ = fd;
  return Result::kLocked;
}

void DbLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace quarn
