// The rollback journal: the layer of the file layer that makes a save atomic and durable.
//
// Every change that the tree, the object cache and the primitives make to the files of a
// database directory goes through a JournaledFileSystem. From the first change after a
// completed save until the next save is committed, the layer first records in the journal file
// "rollback-journal" (in the database directory) what a rollback needs to give back the state
// of that save, and makes the record durable before a change that overwrites or removes
// anything of that save can reach the disk (invariant 1):
//  - for every file the first time it is changed: its length then, or that it did not exist;
//  - for every 512-byte page of a file about to be overwritten, truncated or removed, the
//    page's original bytes (once per page; pages past the original length need none);
//  - every directory created or removed.
// A commit writes the pending changes, syncs every changed file and directory, and then removes
// the journal: the removal is the one atomic step after which the new state stands. (Many
// changed files are synced with one sync of the whole file system instead of one by one.)
// roll_back_journal, run when a database is opened, puts a left-over journal's originals back.
// Pages that still hold unrecorded originals are kept in memory when they are written (up to
// 8 MiB) and recorded together, with one sync, at the next flush; the database flushes before
// another program (a shell command) may look at its files.
//
// Journal file layout (little-endian):
//
//   Header (32 bytes)
//   | Offset | Size | Field                                                     |
//   |--------|------|-----------------------------------------------------------|
//   | 0      | 8    | magic "QRNJRNL1"                                           |
//   | 8      | 4    | int32 version (1)                                          |
//   | 12     | 4    | int32 header size (32)                                     |
//   | 16     | 4    | int32 page size (512)                                      |
//   | 20     | 4    | int32 reserved, 0                                          |
//   | 24     | 4    | uint32 salt: differs between journals, part of every checksum |
//   | 28     | 4    | uint32 CRC-32 of bytes 0..27                               |
//
//   Record (24 bytes, then the path, then the data), records following each other
//   | Offset | Size | Field                                                     |
//   |--------|------|-----------------------------------------------------------|
//   | 0      | 4    | int32 kind: 1 file changed, 2 original bytes, 3 directory   |
//   |        |      | created, 4 directory removed                              |
//   | 4      | 4    | int32 path length L (1..1024)                              |
//   | 8      | 8    | int64 kind 1: length before the change, -1 when the file   |
//   |        |      | did not exist; kind 2: offset of the bytes; else 0         |
//   | 16     | 4    | int32 data length n (kind 2; else 0), at most 16 MiB       |
//   | 20     | 4    | uint32 CRC-32 of the salt, bytes 0..19, the path and the data |
//   | 24     | L    | path, relative to the database directory, "/" separated    |
//   | 24+L   | n    | data                                                      |
//
// Invariants:
//  1. A change that overwrites, truncates or removes bytes or entries of the last save reaches
//     the inner layer only after every record it depends on has been synced to the journal;
//     pages not yet recorded still hold their original bytes on the inner layer. A change that
//     only adds (a new file, bytes past a file's original length) follows the write of its
//     record at once, before that record is synced: a killed program has written both in this
//     order, and a power cut can at most leave bytes or files that nothing refers to.
//  2. Records are appended; a record whose checksum fails (a torn tail) ends the journal, and
//     no change that depended on it or on a later record has reached the inner layer.
//  3. Rolling back is idempotent: a rollback interrupted at any point can simply run again.
//  4. Reads through the layer see every change made through it, pending or written.
//  5. A write that fails leaves its change pending: a later flush or commit retries it, so a
//     failed save loses nothing that a later save could write.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "odb/format/odb_file.h"

namespace quarn {

// Longer than any world name, so that it can never collide with a world's directory.
inline constexpr char kJournalFile[] = "rollback-journal";

// What a rollback did.
struct RollbackSummary {
  bool found = false;        // a journal was there
  int files_restored = 0;    // files given back their length or bytes
  int files_removed = 0;     // files created since the save, removed
  int dirs_changed = 0;      // directories created or removed since the save, undone
};

// Rolls back and removes a journal left in `fs`'s root (after a crash). OK with
// summary->found false when there is none.
Status roll_back_journal(OdbFileSystem& fs, RollbackSummary* summary);

class JournaledFileSystem final : public OdbFileSystem {
 public:
  explicit JournaledFileSystem(OdbFileSystem& inner);
  // Pending changes are dropped (a database abandoned without a save is rolled back when it
  // is opened again).
  ~JournaledFileSystem() override = default;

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
  // Descriptors are the inner layer's: changes it has not yet received need none.
  void keep_open(const std::string& path) override { inner_.keep_open(path); }
  Status close_kept(const std::string& path) override { return inner_.close_kept(path); }

  // Writes every pending change (its records first).
  Status flush();
  // Ends the epoch: flush, sync every changed file and directory, remove the journal, sync
  // the root. OK at once when nothing changed since the last commit.
  Status commit();
  // True while changes have been made since the last commit.
  bool changed_since_commit() const { return !files_.empty() || !dirs_.empty(); }

 private:
  static constexpr uint64_t kPage = 512;
  struct FileState {
    bool orig_exists = false;
    uint64_t orig_len = 0;
    bool exists = false;     // as seen through the layer
    uint64_t len = 0;        // as seen through the layer
    bool on_disk = false;    // the inner layer has the file
    uint64_t disk_len = 0;   // its length on the inner layer
    std::vector<bool> saved;  // per original page: its bytes are in the journal
    std::map<uint64_t, std::vector<uint8_t>> dirty;  // page number -> page, not yet written
  };

  Status touch(const std::string& path, FileState** out);
  Status read_range(const std::string& path, FileState& st, uint64_t offset, uint8_t* dst,
                    std::size_t size);
  // Records the original bytes of the pages [first, last] that are not recorded yet.
  Status save_originals(const std::string& path, FileState& st, uint64_t first, uint64_t last);
  Status save_all_originals(const std::string& path, FileState& st);
  void add_record(int32_t kind, const std::string& path, int64_t value, const uint8_t* data,
                  std::size_t size);
  // Appends the buffered records to the journal (creating it first) and, with `sync`, syncs
  // it together with records written before without a sync.
  Status write_journal(bool sync = true);
  Status apply_pending(const std::string& path, FileState& st);
  bool dir_holds_files(const std::string& dir) const;

  OdbFileSystem& inner_;
  std::unordered_map<std::string, FileState> files_;
  std::set<std::string> dirs_;     // directories created or removed since the commit
  std::vector<uint8_t> records_;   // records not yet in the journal
  bool journal_made_ = false;
  bool journal_unsynced_ = false;    // records written but not yet synced
  bool originals_unsynced_ = false;  // records other than lengths not yet synced
  bool dir_unsynced_ = false;        // the journal's directory entry not yet synced
  uint64_t journal_len_ = 0;
  uint32_t salt_ = 0;
  std::size_t pending_bytes_ = 0;
};

}  // namespace quarn
