// The file layer of the object database: the only way the tree and the object cache reach
// the files of a database directory.
//
// Paths are relative to the database directory and use "/" as the separator on every
// platform. Three implementations sit behind the interface:
//  - DiskFileSystem: POSIX files under a root directory (the database directory, or "" for
//    the working directory);
//  - MemFileSystem: files and directories held in memory, for tests;
//  - FaultyFileSystem: wraps another file system and injects failures (no space, short write,
//    I/O error) into chosen writes or reads, or stops every change dead from a chosen write on
//    as a killed process would.
// The rollback journal (rollback_journal.h) is a fourth layer that wraps one of these.
//
// Invariants:
//  1. write_at never truncates: bytes beyond the written range keep their old contents. A
//     file is emptied only by create_empty. (A crash-safe save writes a whole new file under a
//     temporary name with create_empty + write_at and moves it into place with rename_file.)
//  2. A write into a directory that does not exist fails with NotFound; nothing is created on
//     the way.
//  3. read_file refuses files larger than kMaxReadFile (Corruption): no database file of a sane
//     database comes near it, and a hostile size must not exhaust memory.
//  4. Nothing is durable before sync_file (the file's bytes and length) and sync_dir (the
//     entries of a directory: files created, removed or renamed in it) have succeeded.
//  5. Keeping a file open (keep_open) changes no answer, only the cost: a kept file is read and
//     written through one descriptor instead of an open per call. A layer that holds one drops
//     it when the file is removed, renamed, emptied or replaced through it, and opens the file
//     again at its next use, so a kept descriptor never names a file the path no longer names.
//     DiskFileSystem also keeps two small windows of each kept file's bytes (the range last
//     read ahead, the range last written), so that reading the blocks of a file one after
//     another, or a block just written, costs no system call. A window holds only bytes the
//     file has: every write through the layer patches it, a failed write, a truncation, a
//     removal, a rename or the release of the descriptors drops it.
//  6. DiskFileSystem holds back the latest write to a kept file (a write-behind range): a
//     further write to the same file that starts inside the range or at its end joins it, so
//     that blocks written one after another reach the file in one call. Every other change
//     (a write elsewhere, a creation, removal, rename, truncation, directory change), every
//     sync, a read of that file that its windows cannot answer, a size or existence question
//     about it, the release of its descriptor and the layer's end issue the range first. So
//     the changes reach the system in the order they were made, only joined: a killed
//     program leaves what it would have left at an earlier moment, and a sync still makes
//     everything written before it durable. When issuing the range fails, the range stays
//     held and the change, sync or read that needed it fails with that status (nothing after
//     it overtakes it); the next such call tries again. A write error thus surfaces at the
//     latest at the next sync, which every commit of the rollback journal makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "odb/format/odb_status.h"

namespace quarn {

inline constexpr std::size_t kMaxReadFile = 256u * 1024u * 1024u;

class OdbFileSystem {
 public:
  virtual ~OdbFileSystem() = default;
  // The whole file. NotFound when it does not exist.
  virtual Status read_file(const std::string& path, std::vector<uint8_t>* out) = 0;
  // Up to `size` bytes at `offset`; *got receives the number read (fewer at the end of file).
  virtual Status read_at(const std::string& path, uint64_t offset, uint8_t* dst,
                         std::size_t size, std::size_t* got) = 0;
  // Writes all `size` bytes at `offset`, creating the file (mode 0666) if it is missing.
  virtual Status write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                          std::size_t size) = 0;
  // Creates the file empty, or empties it.
  virtual Status create_empty(const std::string& path) = 0;
  virtual Status remove_file(const std::string& path) = 0;
  virtual Status rename_file(const std::string& from, const std::string& to) = 0;
  // OK when the directory exists afterwards (also when it existed before).
  virtual Status make_dir(const std::string& path) = 0;
  virtual Status remove_dir(const std::string& path) = 0;
  virtual bool exists(const std::string& path) = 0;
  // The length of a file; NotFound when it does not exist.
  virtual Status file_size(const std::string& path, uint64_t* size) = 0;
  // Cuts or extends (with zero bytes) an existing file to `size` bytes.
  virtual Status truncate_file(const std::string& path, uint64_t size) = 0;
  // Makes a file's contents durable (invariant 4).
  virtual Status sync_file(const std::string& path) = 0;
  // Makes a directory's entries durable; "" is the root (the database directory).
  virtual Status sync_dir(const std::string& path) = 0;
  // Makes every change on the file system that holds the root durable, files and directory
  // entries alike: one call instead of a sync per file when many files changed.
  virtual Status sync_all() = 0;

  // Asks the layer to keep `path` open between calls (invariant 5) until close_kept. A layer
  // without descriptors ignores it.
  virtual void keep_open(const std::string& path) { (void)path; }
  // Closes the descriptor kept for `path` (if any) and stops keeping it; the status of the close.
  virtual Status close_kept(const std::string& path) {
    (void)path;
    return Status::Ok();
  }
};

// At most this many files are kept open by one DiskFileSystem: the object cache keeps seven
// (its table of open object files), the rollback journal one more. Keeping a further file closes the one
// used least recently.
inline constexpr std::size_t kMaxKeptFiles = 8;

class DiskFileSystem final : public OdbFileSystem {
 public:
  explicit DiskFileSystem(std::string root) : root_(std::move(root)) {}
  ~DiskFileSystem() override;
  DiskFileSystem(const DiskFileSystem&) = delete;
  DiskFileSystem& operator=(const DiskFileSystem&) = delete;
  Status read_file(const std::string& path, std::vector<uint8_t>* out) override;
  Status read_at(const std::string& path, uint64_t offset, uint8_t* dst, std::size_t size,
                 std::size_t* got) override;
  Status write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                  std::size_t size) override;
  Status create_empty(const std::string& path) override;
  Status remove_file(const std::string& path) override;
  Status rename_file(const std::string& from, const std::string& to) override;
  Status make_dir(const std::string& path) override;
  Status remove_dir(const std::string& path) override;
  bool exists(const std::string& path) override;
  Status file_size(const std::string& path, uint64_t* size) override;
  Status truncate_file(const std::string& path, uint64_t size) override;
  Status sync_file(const std::string& path) override;
  Status sync_dir(const std::string& path) override;
  Status sync_all() override;
  void keep_open(const std::string& path) override;
  Status close_kept(const std::string& path) override;
  // Closes every kept descriptor; the files stay kept and are opened again at their next use
  // (before another program may change the files behind our back). The first failed close.
  Status close_kept_handles();
  // Kept files that hold a descriptor now (tests).
  std::size_t open_descriptors() const;
  // Issues the held write-behind range (invariant 6), if any.
  Status flush_writes();
  // Tests: the writes issued to the system so far, and an error number that every write
  // issued from now on fails with (0: none).
  uint64_t writes_issued() const { return writes_issued_; }
  void inject_write_errno(int err) { injected_errno_ = err; }

 private:
  // A range of a kept file's bytes as they are on disk (invariant 5); empty when unused.
  struct Window {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;
  };
  static constexpr std::size_t kWindowBytes = 8192;
  // A file kept open: fd -1 until its next use; `writable` when fd was opened for writing.
  struct Kept {
    std::string path;
    int fd = -1;
    bool writable = false;
    uint64_t used = 0;
    Window windows[2];
  };
  std::string full(const std::string& path) const;
  Kept* kept(const std::string& path);
  // The kept descriptor of `path` for reading (opened on first use), or -1: open per call.
  int read_fd(const std::string& path);
  // The kept descriptor of `path` for writing, or -1: open per call.
  int write_fd(const std::string& path);
  // Closes the descriptor of `path`, which stays kept.
  void drop_fd(const std::string& path);
  // The windows of a kept file: a read they hold whole, a range to remember, a write to
  // copy into them, all forgotten.
  bool read_window(Kept& k, uint64_t offset, uint8_t* dst, std::size_t size);
  void remember_window(Kept& k, uint64_t offset, const uint8_t* src, std::size_t size);
  static void patch_windows(Kept& k, uint64_t offset, const uint8_t* src, std::size_t size);
  static void drop_windows(Kept& k);
  // The write-behind range of invariant 6; `bytes` empty when none is held.
  struct Held {
    std::string path;
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
  };
  static constexpr std::size_t kHeldBytes = 256 * 1024;
  bool holds(const std::string& path) const { return !held_.bytes.empty() && held_.path == path; }
  // Issues the held range when it is of `path` (of any file for "" and every change).
  Status flush_for(const std::string& path) { return holds(path) ? flush_writes() : Status::Ok(); }
  // Joins a write to the held range or holds it anew; false when it cannot be held.
  // The status of emptying or removing `path`, the held range of `path` let go or issued.
  Status held_after(const std::string& path, Status change);
  bool hold_write(const std::string& path, uint64_t offset, const uint8_t* src, std::size_t size);
  Status issue_write(int fd, const std::string& path, uint64_t offset, const uint8_t* src,
                     std::size_t size);
  // create_empty of a file not kept leaves its descriptor here for the write that follows
  // it at once (a whole file written anew); every other call closes it first.
  struct Created {
    std::string path;
    int fd = -1;
  };
  void settle_created();
  bool is_kept(const std::string& path) const;
  Created created_;
  std::string root_;
  std::vector<Kept> kept_;
  uint64_t clock_ = 0;
  Held held_;
  uint64_t writes_issued_ = 0;
  int injected_errno_ = 0;
};

class MemFileSystem final : public OdbFileSystem {
 public:
  Status read_file(const std::string& path, std::vector<uint8_t>* out) override;
  Status read_at(const std::string& path, uint64_t offset, uint8_t* dst, std::size_t size,
                 std::size_t* got) override;
  Status write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                  std::size_t size) override;
  Status create_empty(const std::string& path) override;
  Status remove_file(const std::string& path) override;
  Status rename_file(const std::string& from, const std::string& to) override;
  Status make_dir(const std::string& path) override;
  Status remove_dir(const std::string& path) override;
  bool exists(const std::string& path) override;
  Status file_size(const std::string& path, uint64_t* size) override;
  Status truncate_file(const std::string& path, uint64_t size) override;
  Status sync_file(const std::string& path) override;
  Status sync_dir(const std::string& path) override;
  Status sync_all() override;

  // Direct access for tests: the bytes of every file, by path.
  std::map<std::string, std::vector<uint8_t>>& files() { return files_; }

 private:
  bool parent_exists(const std::string& path) const;
  std::map<std::string, std::vector<uint8_t>> files_;
  std::set<std::string> dirs_;
};

enum class Fault : uint8_t {
  kNone,
  kNoSpace,     // nothing is written; NoSpace
  kShortWrite,  // the first half is written; IoError
  kIoError,     // nothing is written; IoError
  kStopDead,    // this change and every later one is dropped while reporting success, as if
                // the process had been killed at this write: the disk keeps what it had
};

class FaultyFileSystem final : public OdbFileSystem {
 public:
  explicit FaultyFileSystem(OdbFileSystem& inner) : inner_(inner) {}

  // From now on, after `skip` further writes (write_at, create_empty, rename_file and
  // truncate_file) whose path contains `path_part` have succeeded, every such write fails with
  // `fault`. kNone switches it off. With kStopDead every later change of any kind (also
  // removals and directories) is dropped, whatever its path.
  void fail_writes(Fault fault, int skip = 0, std::string path_part = "");
  // Reads of paths containing `path_part` fail with an I/O error (empty: switched off).
  void fail_reads(std::string path_part) { read_fault_path_ = std::move(path_part); }
  int writes_seen() const { return writes_seen_; }
  // Syncs succeed without reaching the inner layer (tests that kill rather than cut power).
  void skip_syncs(bool on) { skip_syncs_ = on; }

  Status read_file(const std::string& path, std::vector<uint8_t>* out) override;
  Status read_at(const std::string& path, uint64_t offset, uint8_t* dst, std::size_t size,
                 std::size_t* got) override;
  Status write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                  std::size_t size) override;
  Status create_empty(const std::string& path) override;
  Status remove_file(const std::string& path) override;
  Status rename_file(const std::string& from, const std::string& to) override;
  Status make_dir(const std::string& path) override;
  Status remove_dir(const std::string& path) override;
  bool exists(const std::string& path) override { return inner_.exists(path); }
  Status file_size(const std::string& path, uint64_t* size) override {
    return inner_.file_size(path, size);
  }
  Status truncate_file(const std::string& path, uint64_t size) override;
  Status sync_file(const std::string& path) override;
  Status sync_dir(const std::string& path) override;
  Status sync_all() override;
  void keep_open(const std::string& path) override { inner_.keep_open(path); }
  Status close_kept(const std::string& path) override { return inner_.close_kept(path); }
  // True once a kStopDead fault has been reached: the "process" is dead.
  bool dead() const { return dead_; }

 private:
  // The fault that applies to this write, counting it.
  Fault fault_for(const std::string& path);
  bool read_fails(const std::string& path) const;
  OdbFileSystem& inner_;
  Fault fault_ = Fault::kNone;
  int skip_ = 0;
  std::string path_part_;
  std::string read_fault_path_;
  int writes_seen_ = 0;
  bool dead_ = false;
  bool skip_syncs_ = false;
};

}  // namespace quarn
