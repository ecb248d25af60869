/*
 * Carries out the database's file operations on disk, in memory, or through a wrapper that injects
 * failures. The disk layer keeps some descriptors open, gathers neighbouring writes into one held
 * range, and keeps recently used bytes of kept files in small windows. A read tries the held
 * range, then the windows, then the file. A write that cannot join the held range, and a change to
 * another file or to a directory, first sends that range out, which keeps changes in order. The
 * wrapper passes calls to an inner layer unless its settings make it fail or swallow them.
 */
#include "odb/format/odb_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quarn {
namespace {

// The error number comes in as an argument, so the string work here cannot disturb it. A path that
// leads through something other than a directory counts as not found, and an exhausted quota
// counts as a full disk.
Status errno_status(const std::string& what, const std::string& path, int err) {
  std::string m = what + " " + path + ": " + std::strerror(err);
  if (err == ENOENT || err == ENOTDIR) return Status::NotFound(m);
  if (err == ENOSPC || err == EDQUOT) return Status::NoSpace(m);
  return Status::IoError(m);
}

// Closes the descriptor when the scope ends.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    // Code that closes the descriptor by hand or passes it on sets fd to -1, which makes this a
    // no-op.
    if (fd >= 0) ::close(fd);
  }
  // A copy would close the same number twice, and the second close could hit a file opened in
  // between.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

}  // namespace

// --- DiskFileSystem ----------------------------------------------------------------------

std::string DiskFileSystem::full(const std::string& path) const {
  return root_.empty() ? path : root_ + "/" + path;
}

Status DiskFileSystem::read_file(const std::string& path, std::vector<uint8_t>* out) {
  settle_created();
  out->clear();
  // The read below goes through a descriptor of its own and sees only what has reached the file,
  // so held bytes must go out first.
  if (Status s = flush_for(path); !s.ok()) return s;
  Fd f(::open(full(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return errno_status("cannot open", path, errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errno_status("cannot stat", path, errno);
  if (!S_ISREG(st.st_mode)) return Status::IoError(path + " is not a file");
  // Tested before the resize, so an oversized file never causes an equally large allocation.
  if (static_cast<uint64_t>(st.st_size) > kMaxReadFile)
    return Status::Corruption(path + " is too large");
  out->resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < out->size()) {
    ssize_t n = ::read(f.fd, out->data() + got, out->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_status("cannot read", path, errno);
    // The file became shorter after fstat; the resize below cuts the result to the bytes that
    // arrived.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out->resize(got);
  return Status::Ok();
}

// --- kept descriptors ----------------------------------------------------------------------

// Nothing can report a failure here: a database is committed (and so flushed) before its
// layer goes; what an abandoned one still held is rolled back when it is opened again.
DiskFileSystem::~DiskFileSystem() { (void)close_kept_handles(); }

// Each successful lookup counts as a use and stamps the entry, and keep_open evicts the entry with
// the oldest stamp. The pointer leads into kept_, so do not hold it across a call that adds or
// erases entries.
DiskFileSystem::Kept* DiskFileSystem::kept(const std::string& path) {
  for (Kept& k : kept_)
    if (k.path == path) {
      k.used = ++clock_;
      return &k;
    }
  return nullptr;
}

// Only registers the path. The descriptor starts at -1 and is opened by the first read_fd or
// write_fd, so a file may be registered before it exists. Registering it again merely renews its
// stamp.
void DiskFileSystem::keep_open(const std::string& path) {
  settle_created();
  if (kept(path) != nullptr) return;
  if (kept_.size() >= kMaxKeptFiles) {
    auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                   [](const Kept& a, const Kept& b) { return a.used < b.used; });
    std::string victim = oldest->path;  // close_kept erases the entry that holds it
    (void)close_kept(victim);
  }
  kept_.push_back(Kept{path, -1, false, ++clock_, {}});
}

Status DiskFileSystem::close_kept(const std::string& path) {
  settle_created();
  auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
  if (it == kept_.end()) return Status::Ok();
  // A range that cannot be issued now stays held and goes out through a descriptor of its own.
  Status flushed = flush_for(path);
  // Searched again, so that the erase does not depend on the flush having left kept_ untouched.
  it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
  int fd = it->fd;
  kept_.erase(it);
  // The entry is gone by now whatever happens, and a failed flush takes precedence over a failed
  // close.
  if (fd >= 0 && ::close(fd) != 0 && flushed.ok()) return errno_status("cannot close", path, errno);
  return flushed;
}

// Reports the first failure but goes on closing the rest. The entries stay registered with fd -1,
// so the next access to such a file opens it again.
Status DiskFileSystem::close_kept_handles() {
  settle_created();
  Status first = flush_writes();
  for (Kept& k : kept_) {
    drop_windows(k);  // another program may change the files from now on
    if (k.fd >= 0 && ::close(k.fd) != 0 && first.ok())
      first = errno_status("cannot close", k.path, errno);
    k.fd = -1;
  }
  return first;
}

std::size_t DiskFileSystem::open_descriptors() const {
  return static_cast<std::size_t>(
      std::count_if(kept_.begin(), kept_.end(), [](const Kept& k) { return k.fd >= 0; }));
}

// A descriptor stays with the file it was opened on, not with the path. After a rename or removal
// it would still reach the old file, so it is closed here, while the entry stays and reopens by
// path later.
void DiskFileSystem::drop_fd(const std::string& path) {
  for (Kept& k : kept_)
    if (k.path == path) {
      drop_windows(k);
      if (k.fd >= 0) ::close(k.fd);  // the file is going away or being replaced: nothing of it is pending
      k.fd = -1;
    }
}

// Answers only when one window covers the whole request; otherwise dst is untouched. A window with
// bytes 1024 to 1535 serves 4 bytes at 1532 but not at 1534.
bool DiskFileSystem::read_window(Kept& k, uint64_t offset, uint8_t* dst, std::size_t size) {
  for (Window& w : k.windows)
    if (!w.bytes.empty() && offset >= w.offset && offset + size <= w.offset + w.bytes.size()) {
      std::memcpy(dst, w.bytes.data() + (offset - w.offset), size);
      w.used = ++clock_;
      return true;
    }
  return false;
}

void DiskFileSystem::remember_window(Kept& k, uint64_t offset, const uint8_t* src, std::size_t size) {
  // A larger range is not kept. Windows it overlaps must already have been corrected by
  // patch_windows.
  if (size == 0 || size > kWindowBytes) return;
  // The window used longest ago is replaced; a dropped one has stamp 0 and so goes first.
  Window& w = k.windows[0].used <= k.windows[1].used ? k.windows[0] : k.windows[1];
  w.offset = offset;
  w.bytes.assign(src, src + size);
  w.used = ++clock_;
}

// Keeps windows in step with a write, since read_window would otherwise return old bytes. For a
// window over bytes 1024 to 1535 and 512 bytes written at 1280, from is 1280 and to is 1536: 256
// bytes go from the start of src to position 256 of the window. The window does not grow.
void DiskFileSystem::patch_windows(Kept& k, uint64_t offset, const uint8_t* src, std::size_t size) {
  for (Window& w : k.windows) {
    if (w.bytes.empty()) continue;
    uint64_t from = std::max(offset, w.offset);
    uint64_t to = std::min(offset + size, w.offset + w.bytes.size());
    if (from < to)
      std::memcpy(w.bytes.data() + (from - w.offset), src + (from - offset),
                  static_cast<std::size_t>(to - from));
  }
}

void DiskFileSystem::drop_windows(Kept& k) {
  for (Window& w : k.windows) {
    w.bytes.clear();
    w.used = 0;
  }
}

// Tries read-write first, so that later writes can share the descriptor, and falls back to
// read-only. A result of -1 means not kept or not openable; read_at then opens the file itself and
// reports the error.
int DiskFileSystem::read_fd(const std::string& path) {
  Kept* k = kept(path);
  if (k == nullptr) return -1;
  if (k->fd < 0) {
    k->fd = ::open(full(path).c_str(), O_RDWR | O_CLOEXEC);
    k->writable = k->fd >= 0;
    if (k->fd < 0) k->fd = ::open(full(path).c_str(), O_RDONLY | O_CLOEXEC);
  }
  return k->fd;
}

// Creates the file if it is missing. A descriptor that read_fd could open only for reading is not
// replaced: the result is -1, and the caller opens one of its own for the write.
int DiskFileSystem::write_fd(const std::string& path) {
  Kept* k = kept(path);
  if (k == nullptr) return -1;
  if (k->fd < 0) {
    k->fd = ::open(full(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    k->writable = k->fd >= 0;
  }
  return k->writable ? k->fd : -1;
}

namespace {

// Continues from *got, which the caller must set to 0 first. The end of the file is no error: the
// result is Ok with *got below size, so callers have to compare the two.
Status pread_all(int fd, const std::string& path, uint64_t offset, uint8_t* dst, std::size_t size,
                 std::size_t* got) {
  while (*got < size) {
    ssize_t n = ::pread(fd, dst + *got, size - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_status("cannot read", path, errno);
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

// Resumes after a partial write: if 700 of 1024 bytes went out, the next call writes the other 324
// at offset + 700.
Status pwrite_all(int fd, const std::string& path, uint64_t offset, const uint8_t* src,
                  std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, src + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_status("cannot write", path, errno);
    // Without this a call that writes nothing would repeat forever.
    if (n == 0) return Status::IoError("short write to " + path);
    done += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

}  // namespace

// The descriptor create_empty left open names the file just created: the layer made no
// other call since. Its close was never reported, as before.
void DiskFileSystem::settle_created() {
  if (created_.fd < 0) return;
  ::close(created_.fd);
  created_.fd = -1;
  created_.path.clear();
}

// Unlike kept, this leaves the stamp alone, so asking does not affect which entry is evicted.
bool DiskFileSystem::is_kept(const std::string& path) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == path; });
}

// Held ranges and direct writes both pass through here, so the counter and the injected error
// cover both. A write refused by injection is counted too.
Status DiskFileSystem::issue_write(int fd, const std::string& path, uint64_t offset,
                                   const uint8_t* src, std::size_t size) {
  ++writes_issued_;
  if (injected_errno_ != 0) return errno_status("cannot write", path, injected_errno_);
  return pwrite_all(fd, path, offset, src, size);
}

Status DiskFileSystem::flush_writes() {
  if (held_.bytes.empty()) return Status::Ok();
  // A reference into held_, so it must not be used once the path is cleared below.
  const std::string& path = held_.path;
  Kept* k = nullptr;
  // Searched by hand instead of through kept, so that a flush does not count as a use of the file.
  for (Kept& c : kept_)
    if (c.path == path) k = &c;
  Status s = Status::Ok();
  if (k != nullptr && k->fd >= 0 && k->writable) {
    s = issue_write(k->fd, path, held_.offset, held_.bytes.data(), held_.bytes.size());
  } else {
    Fd f(::open(full(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (f.fd < 0) {
      s = errno_status("cannot open", path, errno);
    } else {
      s = issue_write(f.fd, path, held_.offset, held_.bytes.data(), held_.bytes.size());
      // Closed by hand, because the destructor of Fd could not report a late write error that
      // close returns.
      int rc = ::close(f.fd);
      f.fd = -1;
      if (s.ok() && rc != 0) s = errno_status("cannot close", path, errno);
    }
  }
  if (!s.ok()) {
    if (k != nullptr) drop_windows(*k);  // what reached the file is not known
    return s;  // still held: the next flush tries again
  }
  if (k != nullptr) {
    // The held range answered reads inside it; its end (where the next block's link is
    // read) stays at hand in a window.
    std::size_t tail = std::min(held_.bytes.size(), kWindowBytes);
    std::size_t from = held_.bytes.size() - tail;
    remember_window(*k, held_.offset + from, held_.bytes.data() + from, tail);
  }
  held_.bytes.clear();
  held_.path.clear();
  return Status::Ok();
}

// Joins a write that begins inside the held range or exactly at its end, if the result fits
// kHeldBytes. With bytes 1024 to 2047 held, 512 bytes at 2048 extend the range and 4 bytes at 1024
// overwrite its start, while a write at 2560 would leave a gap and is refused. On false the held
// range is unchanged.
bool DiskFileSystem::hold_write(const std::string& path, uint64_t offset, const uint8_t* src,
                                std::size_t size) {
  if (holds(path) && offset >= held_.offset && offset <= held_.offset + held_.bytes.size() &&
      offset + size - held_.offset <= kHeldBytes) {
    std::size_t at = static_cast<std::size_t>(offset - held_.offset);
    if (at + size > held_.bytes.size()) held_.bytes.resize(at + size);
    std::memcpy(held_.bytes.data() + at, src, size);
    return true;
  }
  // A new range begins only when nothing is held and a kept descriptor can write the file, so a
  // failure to open shows at the write itself and not at some later flush.
  if (!held_.bytes.empty() || size > kHeldBytes || write_fd(path) < 0) return false;
  held_.path = path;
  held_.offset = offset;
  held_.bytes.assign(src, src + size);
  return true;
}

Status DiskFileSystem::read_at(const std::string& path, uint64_t offset, uint8_t* dst,
                               std::size_t size, std::size_t* got) {
  settle_created();
  *got = 0;
  // The size is compared before it is subtracted, so the unsigned arithmetic cannot wrap. A
  // request only partly inside the held range falls through and is read from the file after the
  // flush below.
  if (holds(path) && offset >= held_.offset && size <= held_.bytes.size() &&
      offset - held_.offset <= held_.bytes.size() - size) {
    std::memcpy(dst, held_.bytes.data() + (offset - held_.offset), size);
    *got = size;
    return Status::Ok();
  }
  // The windows may be asked while bytes are still held, because write_at patches them with each
  // held write.
  if (Kept* k = kept(path); k != nullptr && read_window(*k, offset, dst, size)) {
    *got = size;
    return Status::Ok();
  }
  if (Status s = flush_for(path); !s.ok()) return s;
  if (int fd = read_fd(path); fd >= 0) {
    // A large read goes straight into dst, as a window could not serve more than it holds.
    if (size >= kWindowBytes) return pread_all(fd, path, offset, dst, size, got);
    // A short read takes the bytes after it along: the next block is likely read next.
    uint8_t ahead[kWindowBytes];
    std::size_t n = 0;
    Status s = pread_all(fd, path, offset, ahead, sizeof ahead, &n);
    if (!s.ok()) return s;
    remember_window(*kept(path), offset, ahead, n);
    *got = std::min(size, n);
    std::memcpy(dst, ahead, *got);
    return Status::Ok();
  }
  Fd f(::open(full(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (f.fd < 0) return errno_status("cannot open", path, errno);
  return pread_all(f.fd, path, offset, dst, size, got);
}

Status DiskFileSystem::write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                                std::size_t size) {
  // create_empty may have left its descriptor open for this very file; using it saves a second
  // open. For other paths, and for kept files, it is closed first.
  bool fresh = created_.fd >= 0 && created_.path == path && !is_kept(path);
  if (!fresh) settle_created();
  Status s = Status::Ok();
  if (size > 0) {
    bool held = hold_write(path, offset, src, size);
    if (!held && !held_.bytes.empty()) {
      // Not joined to the held range: that range goes out first (invariant 6).
      if (!(s = flush_writes()).ok()) return s;
      // With nothing held any more the write can start a range of its own, unless it is too large
      // or the file has no writable kept descriptor.
      held = hold_write(path, offset, src, size);
    }
    if (held) {
      // The held range itself answers reads inside it. (A range whose file stopped being
      // kept while it could not be issued has no windows.)
      if (Kept* k = kept(path); k != nullptr) patch_windows(*k, offset, src, size);
      return s;
    }
  } else if (!holds(path)) {
    // Asks only whether the file opens for writing, which may create it: a change.
    if (!(s = flush_writes()).ok()) return s;
  }
  if (int fd = write_fd(path); fd >= 0) {
    s = issue_write(fd, path, offset, src, size);
  } else {
    // The exchange passes ownership to f, so settle_created cannot close the same descriptor
    // again.
    Fd f(fresh ? std::exchange(created_.fd, -1)
               : ::open(full(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    created_.path.clear();
    if (f.fd < 0) return errno_status("cannot open", path, errno);
    s = issue_write(f.fd, path, offset, src, size);
    if (s.ok()) {
      int rc = ::close(f.fd);
      f.fd = -1;
      if (rc != 0) s = errno_status("cannot close", path, errno);
    }
  }
  if (Kept* k = kept(path); k != nullptr) {
    if (!s.ok()) {
      drop_windows(*k);  // what reached the file is not known
    } else {
      // Patching comes first, since the new bytes replace only one window and the other may
      // overlap them too.
      patch_windows(*k, offset, src, size);
      remember_window(*k, offset, src, size);
    }
  }
  return s;
}

// A held range of the file emptied or removed is let go once the change is made rather than
// issued before it: the change leaves nothing of it, and a killed program has left what it
// would have left just before the range was written. When the change fails (it changed
// nothing) the range still goes out. Any other held range goes out first (invariant 6).
Status DiskFileSystem::held_after(const std::string& path, Status change) {
  // The change has already run by now, and its errno is already in the Status, so the flush below
  // cannot alter what is reported.
  if (!holds(path)) return change;
  if (change.ok()) {
    held_.bytes.clear();
    held_.path.clear();
    return change;
  }
  (void)flush_writes();  // a failure here stays held and is reported by the next change
  return change;
}

Status DiskFileSystem::create_empty(const std::string& path) {
  settle_created();
  if (!holds(path))
    if (Status s = flush_writes(); !s.ok()) return s;
  // Windows of the old contents have to go before the file is emptied, or reads would still find
  // the old bytes.
  drop_fd(path);
  Fd f(::open(full(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (f.fd < 0) return held_after(path, errno_status("cannot create", path, errno));
  // For a file that is not kept, the descriptor stays open for a first write_at; the next other
  // call that settles created_ closes it.
  if (!is_kept(path)) {
    created_.path = path;
    created_.fd = std::exchange(f.fd, -1);
  }
  return held_after(path, Status::Ok());
}

Status DiskFileSystem::remove_file(const std::string& path) {
  settle_created();
  if (!holds(path))
    if (Status s = flush_writes(); !s.ok()) return s;
  drop_fd(path);
  if (::unlink(full(path).c_str()) != 0)
    return held_after(path, errno_status("cannot remove", path, errno));
  return held_after(path, Status::Ok());
}

Status DiskFileSystem::rename_file(const std::string& from, const std::string& to) {
  settle_created();
  // The held range knows its file by path only, so it has to go out while the old name is still
  // valid.
  if (Status s = flush_writes(); !s.ok()) return s;
  drop_fd(from);
  drop_fd(to);
  if (std::rename(full(from).c_str(), full(to).c_str()) != 0)
    return errno_status("cannot rename", from, errno);
  return Status::Ok();
}

Status DiskFileSystem::make_dir(const std::string& path) {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  if (::mkdir(full(path).c_str(), 0777) == 0) return Status::Ok();
  // Saved because stat may overwrite errno. A directory that already exists counts as success; a
  // plain file of that name does not.
  int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(full(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Status::Ok();
  return errno_status("cannot make directory", path, err);
}

Status DiskFileSystem::remove_dir(const std::string& path) {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  if (::rmdir(full(path).c_str()) != 0)
    return errno_status("cannot remove directory", path, errno);
  return Status::Ok();
}

// Held bytes need no flush here: hold_write starts a range only after write_fd has opened the
// file, creating it if necessary.
bool DiskFileSystem::exists(const std::string& path) {
  settle_created();
  struct stat st {};
  return ::stat(full(path).c_str(), &st) == 0;
}

Status DiskFileSystem::file_size(const std::string& path, uint64_t* size) {
  settle_created();
  *size = 0;
  // Held bytes may reach past the current end of the file, and stat would not count them.
  if (Status s = flush_for(path); !s.ok()) return s;
  struct stat st {};
  if (::stat(full(path).c_str(), &st) != 0) return errno_status("cannot stat", path, errno);
  if (!S_ISREG(st.st_mode)) return Status::IoError(path + " is not a file");
  *size = static_cast<uint64_t>(st.st_size);
  return Status::Ok();
}

Status DiskFileSystem::truncate_file(const std::string& path, uint64_t size) {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  // Windows may hold bytes beyond the new end. The descriptor can stay, as truncation keeps the
  // same file.
  for (Kept& k : kept_)
    if (k.path == path) drop_windows(k);
  if (::truncate(full(path).c_str(), static_cast<off_t>(size)) != 0)
    return errno_status("cannot truncate", path, errno);
  return Status::Ok();
}

namespace {

// A fresh descriptor will do, because fsync covers the file's data whichever descriptor wrote it.
// The second path serves only the messages.
Status sync_path(const std::string& full_path, const std::string& path, int flags) {
  Fd f(::open(full_path.c_str(), flags | O_CLOEXEC));
  if (f.fd < 0) return errno_status("cannot open", path, errno);
  while (::fsync(f.fd) != 0) {
    if (errno != EINTR) return errno_status("cannot sync", path, errno);
  }
  return Status::Ok();
}

}  // namespace

Status DiskFileSystem::sync_file(const std::string& path) {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  return sync_path(full(path), path, O_RDONLY);
}

Status DiskFileSystem::sync_all() {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  std::string dir = root_.empty() ? std::string(".") : root_;
  Fd f(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (f.fd < 0) return errno_status("cannot open", dir, errno);
#ifdef __linux__
  // Covers the whole file system that holds the root directory, not just the database. The sync
  // used on other platforms returns no result to check.
  if (::syncfs(f.fd) != 0) return errno_status("cannot sync", dir, errno);
#else
  ::sync();
#endif
  return Status::Ok();
}

// Syncing a directory makes the creations, renames and removals in it durable, which syncing the
// files alone need not do. An empty path means the root.
Status DiskFileSystem::sync_dir(const std::string& path) {
  settle_created();
  if (Status s = flush_writes(); !s.ok()) return s;
  std::string dir = path.empty() ? (root_.empty() ? std::string(".") : root_) : full(path);
  return sync_path(dir, path.empty() ? std::string(".") : path, O_RDONLY | O_DIRECTORY);
}

// --- MemFileSystem -----------------------------------------------------------------------

bool MemFileSystem::parent_exists(const std::string& path) const {
  // A path without a slash lies in the root, which needs no entry; "a/b/f" needs "a/b" in dirs_.
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos || dirs_.count(path.substr(0, slash)) != 0;
}

Status MemFileSystem::read_file(const std::string& path, std::vector<uint8_t>* out) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    out->clear();
    return Status::NotFound("no file " + path);
  }
  *out = it->second;
  return Status::Ok();
}

Status MemFileSystem::read_at(const std::string& path, uint64_t offset, uint8_t* dst,
                              std::size_t size, std::size_t* got) {
  *got = 0;
  auto it = files_.find(path);
  if (it == files_.end()) return Status::NotFound("no file " + path);
  const auto& bytes = it->second;
  // Reading at or past the end is Ok with *got 0, as on disk. The test also keeps the subtraction
  // below from wrapping.
  if (offset >= bytes.size()) return Status::Ok();
  std::size_t n = std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(dst, bytes.data() + offset, n);
  *got = n;
  return Status::Ok();
}

Status MemFileSystem::write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                               std::size_t size) {
  if (!parent_exists(path)) return Status::NotFound("no directory for " + path);
  // Limiting both values keeps their sum from wrapping and the vector from growing without bound.
  if (offset > kMaxReadFile || size > kMaxReadFile)
    return Status::NoSpace("memory file too large: " + path);
  auto& bytes = files_[path];
  std::size_t end = static_cast<std::size_t>(offset) + size;
  // A gap is filled with zeros: 4 bytes written at offset 10 of an empty file make it 14 bytes
  // long.
  if (bytes.size() < end) bytes.resize(end, 0);
  if (size) std::memcpy(bytes.data() + offset, src, size);
  return Status::Ok();
}

Status MemFileSystem::create_empty(const std::string& path) {
  if (!parent_exists(path)) return Status::NotFound("no directory for " + path);
  files_[path].clear();
  return Status::Ok();
}

Status MemFileSystem::remove_file(const std::string& path) {
  if (files_.erase(path) == 0) return Status::NotFound("no file " + path);
  return Status::Ok();
}

Status MemFileSystem::rename_file(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return Status::NotFound("no file " + from);
  if (!parent_exists(to)) return Status::NotFound("no directory for " + to);
  // The contents are moved out before the entry is erased, so renaming a file to its own name
  // keeps them.
  std::vector<uint8_t> bytes = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(bytes);
  return Status::Ok();
}

Status MemFileSystem::make_dir(const std::string& path) {
  if (!parent_exists(path)) return Status::NotFound("no parent for " + path);
  if (files_.count(path)) return Status::IoError(path + " is a file");
  dirs_.insert(path);
  return Status::Ok();
}

Status MemFileSystem::remove_dir(const std::string& path) {
  if (!dirs_.count(path)) return Status::NotFound("no directory " + path);
  // The slash keeps similar names apart: a file "ab/f" does not stop the removal of "a".
  std::string prefix = path + "/";
  for (const auto& f : files_)
    if (f.first.compare(0, prefix.size(), prefix) == 0)
      return Status::IoError("directory not empty: " + path);
  dirs_.erase(path);
  return Status::Ok();
}

bool MemFileSystem::exists(const std::string& path) {
  return files_.count(path) != 0 || dirs_.count(path) != 0;
}

Status MemFileSystem::file_size(const std::string& path, uint64_t* size) {
  auto it = files_.find(path);
  *size = it == files_.end() ? 0 : it->second.size();
  return it == files_.end() ? Status::NotFound("no file " + path) : Status::Ok();
}

Status MemFileSystem::truncate_file(const std::string& path, uint64_t size) {
  auto it = files_.find(path);
  if (it == files_.end()) return Status::NotFound("no file " + path);
  if (size > kMaxReadFile) return Status::NoSpace("memory file too large: " + path);
  it->second.resize(static_cast<std::size_t>(size), 0);
  return Status::Ok();
}

// Memory needs no syncing, but a missing file is still reported, as the disk layer would do.
Status MemFileSystem::sync_file(const std::string& path) {
  return files_.count(path) ? Status::Ok() : Status::NotFound("no file " + path);
}

Status MemFileSystem::sync_all() { return Status::Ok(); }

Status MemFileSystem::sync_dir(const std::string& path) {
  return path.empty() || dirs_.count(path) ? Status::Ok() : Status::NotFound("no directory " + path);
}

// --- FaultyFileSystem --------------------------------------------------------------------

void FaultyFileSystem::fail_writes(Fault fault, int skip, std::string path_part) {
  // Arms the fault for the calls that follow. dead_ is not reset here, so a layer that has already
  // stopped stays stopped.
  fault_ = fault;
  skip_ = skip;
  path_part_ = std::move(path_part);
}

// Decides the fate of one changing call. A skip of 2 lets two calls whose path matches through,
// and the third and later ones fail until other settings are made; calls on other paths do not use
// up the skip. Once kStopDead strikes, dead_ holds for every path.
Fault FaultyFileSystem::fault_for(const std::string& path) {
  ++writes_seen_;
  if (dead_) return Fault::kStopDead;
  if (fault_ == Fault::kNone) return Fault::kNone;
  if (!path_part_.empty() && path.find(path_part_) == std::string::npos) return Fault::kNone;
  if (skip_ > 0) {
    --skip_;
    return Fault::kNone;
  }
  if (fault_ == Fault::kStopDead) dead_ = true;
  return fault_;
}

// An empty setting means that no read fails. Reads ignore dead_, so after a stop they show what
// had reached the inner layer.
bool FaultyFileSystem::read_fails(const std::string& path) const {
  return !read_fault_path_.empty() && path.find(read_fault_path_) != std::string::npos;
}

Status FaultyFileSystem::read_file(const std::string& path, std::vector<uint8_t>* out) {
  if (read_fails(path)) {
    out->clear();
    return Status::IoError("injected read failure: " + path);
  }
  return inner_.read_file(path, out);
}

Status FaultyFileSystem::read_at(const std::string& path, uint64_t offset, uint8_t* dst,
                                 std::size_t size, std::size_t* got) {
  if (read_fails(path)) {
    *got = 0;
    return Status::IoError("injected read failure: " + path);
  }
  return inner_.read_at(path, offset, dst, size, got);
}

Status FaultyFileSystem::write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                                  std::size_t size) {
  switch (fault_for(path)) {
    case Fault::kNone: return inner_.write_at(path, offset, src, size);
    // Reports success but writes nothing: the caller runs on while the files stay as they were at
    // the stop.
    case Fault::kStopDead: return Status::Ok();
    case Fault::kNoSpace: return Status::NoSpace("injected: no space for " + path);
    case Fault::kIoError: return Status::IoError("injected: I/O error on " + path);
    case Fault::kShortWrite: {
      // Half the bytes, rounded down, really reach the file before the error: 256 of 512.
      Status s = inner_.write_at(path, offset, src, size / 2);
      if (!s.ok()) return s;
      return Status::IoError("injected: short write to " + path);
    }
  }
  return Status::IoError("unknown fault");
}

Status FaultyFileSystem::create_empty(const std::string& path) {
  Fault f = fault_for(path);
  if (f == Fault::kNone) return inner_.create_empty(path);
  if (f == Fault::kStopDead) return Status::Ok();
  if (f == Fault::kNoSpace) return Status::NoSpace("injected: no space for " + path);
  // Both kIoError and kShortWrite end here, since creating a file has no bytes to cut short.
  return Status::IoError("injected: cannot create " + path);
}

Status FaultyFileSystem::rename_file(const std::string& from, const std::string& to) {
  // The target name is matched, so a path part found only in the old name does not trigger the
  // fault.
  Fault f = fault_for(to);
  if (f == Fault::kNone) return inner_.rename_file(from, to);
  if (f == Fault::kStopDead) return Status::Ok();
  return Status::IoError("injected: cannot rename to " + to);
}

Status FaultyFileSystem::truncate_file(const std::string& path, uint64_t size) {
  Fault f = fault_for(path);
  if (f == Fault::kNone) return inner_.truncate_file(path, size);
  if (f == Fault::kStopDead) return Status::Ok();
  if (f == Fault::kNoSpace) return Status::NoSpace("injected: no space for " + path);
  return Status::IoError("injected: cannot truncate " + path);
}

// Removals and directory changes bypass fault_for: they are neither counted nor made to fail, and
// only a dead layer swallows them.
Status FaultyFileSystem::remove_file(const std::string& path) {
  return dead_ ? Status::Ok() : inner_.remove_file(path);
}

Status FaultyFileSystem::make_dir(const std::string& path) {
  return dead_ ? Status::Ok() : inner_.make_dir(path);
}

Status FaultyFileSystem::remove_dir(const std::string& path) {
  return dead_ ? Status::Ok() : inner_.remove_dir(path);
}

// With skip_syncs_ set, syncs succeed without reaching the inner layer, so its check for a missing
// file is skipped as well.
Status FaultyFileSystem::sync_file(const std::string& path) {
  return dead_ || skip_syncs_ ? Status::Ok() : inner_.sync_file(path);
}

Status FaultyFileSystem::sync_all() {
  return dead_ || skip_syncs_ ? Status::Ok() : inner_.sync_all();
}

Status FaultyFileSystem::sync_dir(const std::string& path) {
  return dead_ || skip_syncs_ ? Status::Ok() : inner_.sync_dir(path);
}

}  // namespace quarn
