/*
 * Keeps a group of file changes undoable until commit: old content goes to a journal file before
 * it is altered on disk, and a rollback plays that journal backwards. A change first passes
 * touch(), which notes the file's original state, and then either waits as dirty pages in memory
 * or is written through if its originals are recorded. flush() queues missing originals, writes
 * the journal and only then the pages. commit() flushes, syncs what changed and removes the
 * journal, which ends the epoch. Reads of touched files lay the dirty pages over the disk content.
 */
#include "odb/format/rollback_journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "odb/format/byte_order.h"

namespace quarn {
namespace {

constexpr char kMagic[8] = {'Q', 'R', 'N', 'J', 'R', 'N', 'L', '1'};
// Header layout: magic at 0, version at 8, header size at 12, page size at 16, a zero word at 20,
// salt at 24 and at 28 the CRC of the first 28 bytes.
constexpr std::size_t kHeaderSize = 32;
// Record layout: kind at 0, path length at 4, the 64-bit value at 8, data length at 16, CRC at 20,
// then the path and the data without padding.
constexpr std::size_t kRecordHead = 24;
constexpr int32_t kVersion = 1;
constexpr int32_t kPageSize = 512;
// The value is the file's original length, or -1 if it did not exist; the record carries no data.
constexpr int32_t kKindFile = 1;
// The value is the byte offset at which the data stood in the original file.
constexpr int32_t kKindBytes = 2;
constexpr int32_t kKindDirCreated = 3;
constexpr int32_t kKindDirRemoved = 4;
constexpr std::size_t kMaxPath = 1024;
constexpr std::size_t kMaxData = 16u * 1024u * 1024u;
// Original bytes are recorded in runs of at most this many pages, and pending pages are
// written in runs of at most this many.
constexpr uint64_t kRunPages = 2048;
// Pending changes beyond this many bytes are written at once (journal first).
constexpr std::size_t kMaxPending = 8u * 1024u * 1024u;
// A commit that changed more files than this syncs the whole file system at once.
constexpr std::size_t kSyncOneByOne = 16;

// Table for the reflected CRC-32, one entry per byte value, built on first use.
const std::array<uint32_t, 256>& crc_table() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// The inversion on entry undoes the one on exit, so calls can be chained: feeding the result for
// one buffer in as `crc` for the next gives the CRC of both joined. Start with 0.
uint32_t crc_update(uint32_t crc, const uint8_t* p, std::size_t n) {
  const auto& t = crc_table();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Low word first. The -1 of a file that did not exist becomes two words of 0xFFFFFFFF, and get_i64
// gives -1 back.
void put_i64(uint8_t* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  put_i32(p, static_cast<int32_t>(static_cast<uint32_t>(u)));
  put_i32(p + 4, static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

int64_t get_i64(const uint8_t* p) {
  uint64_t lo = static_cast<uint32_t>(get_i32(p));
  uint64_t hi = static_cast<uint32_t>(get_i32(p + 4));
  return static_cast<int64_t>(lo | (hi << 32));
}

// The salt goes in first, so a record left from a journal with another salt does not match. Only
// 20 bytes of the head are covered, because bytes 20 to 23 hold this CRC itself.
uint32_t record_crc(uint32_t salt, const uint8_t* head, const uint8_t* path, std::size_t path_len,
                    const uint8_t* data, std::size_t data_len) {
  uint8_t s[4];
  put_i32(s, static_cast<int32_t>(salt));
  uint32_t c = crc_update(0, s, 4);
  c = crc_update(c, head, 20);
  c = crc_update(c, path, path_len);
  return crc_update(c, data, data_len);
}

// The counter separates two calls within one clock tick: it sits at bit 40, and the fold by 32
// brings it down to bit 8 of the result. The final `| 1u` keeps the salt from being 0.
uint32_t fresh_salt() {
  static uint32_t counter = 0;
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  uint64_t x = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(++counter) << 40);
  return static_cast<uint32_t>(x ^ (x >> 32)) | 1u;
}

// A path without a slash lies in the database directory itself, which is written as the empty
// string.
std::string parent_dir(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A journal names only places inside the database directory.
bool path_is_inside(const std::string& path) {
  if (path.empty() || path.size() > kMaxPath || path[0] == '/' || path == kJournalFile)
    return false;
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  // `<=` lets the loop see an empty last part: for "a/" the second round starts at 2, equal to the
  // size, finds "" and refuses the path. For "a" the start becomes 2, past the size of 1, and the
  // loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// `data` points into the journal buffer given to parse_journal, so that buffer must outlive the
// records and stay unchanged.
struct Record {
  int32_t kind;
  std::string path;
  int64_t value;
  const uint8_t* data;
  std::size_t size;
};

// The valid records of a journal, up to the first torn or damaged one.
std::vector<Record> parse_journal(const std::vector<uint8_t>& j) {
  std::vector<Record> out;
  if (j.size() < kHeaderSize || std::memcmp(j.data(), kMagic, sizeof kMagic) != 0) return out;
  if (static_cast<uint32_t>(get_i32(j.data() + 28)) != crc_update(0, j.data(), 28)) return out;
  if (get_i32(j.data() + 8) != kVersion || get_i32(j.data() + 12) != kHeaderSize ||
      get_i32(j.data() + 16) != kPageSize)
    return out;
  uint32_t salt = static_cast<uint32_t>(get_i32(j.data() + 24));
  std::size_t pos = kHeaderSize;
  // `pos` cannot pass the end, since a record is stepped over only after `need` was found to fit;
  // the subtraction therefore does not wrap.
  while (j.size() - pos >= kRecordHead) {
    const uint8_t* h = j.data() + pos;
    int32_t kind = get_i32(h);
    int32_t path_len = get_i32(h + 4);
    int64_t value = get_i64(h + 8);
    int32_t data_len = get_i32(h + 16);
    // The lengths are checked before they are used for sizes or pointers. A bad record ends the
    // scan rather than being skipped, because its lengths are also the only way to find the next
    // one.
    if (kind < kKindFile || kind > kKindDirRemoved || path_len <= 0 ||
        static_cast<std::size_t>(path_len) > kMaxPath || data_len < 0 ||
        static_cast<std::size_t>(data_len) > kMaxData)
      break;
    std::size_t need = kRecordHead + static_cast<std::size_t>(path_len) + static_cast<std::size_t>(data_len);
    if (j.size() - pos < need) break;
    const uint8_t* path = h + kRecordHead;
    const uint8_t* data = path + path_len;
    if (static_cast<uint32_t>(get_i32(h + 20)) !=
        record_crc(salt, h, path, static_cast<std::size_t>(path_len), data,
                   static_cast<std::size_t>(data_len)))
      break;
    Record r{kind, std::string(reinterpret_cast<const char*>(path), static_cast<std::size_t>(path_len)),
             value, data, static_cast<std::size_t>(data_len)};
    if (!path_is_inside(r.path)) break;
    if (kind == kKindBytes && value < 0) break;
    out.push_back(std::move(r));
    pos += need;
  }
  return out;
}

}  // namespace

// --- rollback ------------------------------------------------------------------------------

Status roll_back_journal(OdbFileSystem& fs, RollbackSummary* summary) {
  *summary = RollbackSummary{};
  // Has to live as long as `records`, whose data pointers lead into it.
  std::vector<uint8_t> j;
  Status s = fs.read_file(kJournalFile, &j);
  // Without a journal no epoch was open, so there is nothing to undo and `found` stays false.
  if (s.is_not_found()) return Status::Ok();
  if (!s.ok()) return s;
  summary->found = true;
  std::vector<Record> records = parse_journal(j);
  std::set<std::string> restored;  // files whose bytes were given back
  std::set<std::string> files;     // every file named
  std::set<std::string> dirs{""};  // directories whose entries may have changed
  // Newest first: a directory removed after its files is made again before they come back,
  // and a file's length is restored after its bytes.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const Record& r = *it;
    dirs.insert(parent_dir(r.path));
    switch (r.kind) {
      case kKindBytes:
        s = fs.write_at(r.path, static_cast<uint64_t>(r.value), r.data, r.size);
        if (!s.ok()) return s;
        restored.insert(r.path);
        files.insert(r.path);
        break;
      case kKindFile: {
        files.insert(r.path);
        bool there = fs.exists(r.path);
        // The file did not exist when the epoch began, so whatever stands there now goes.
        if (r.value < 0) {
          if (there) {
            s = fs.remove_file(r.path);
            if (!s.ok()) return s;
            ++summary->files_removed;
          }
          break;
        }
        bool changed = restored.count(r.path) != 0 || !there;
        if (!there && !(s = fs.create_empty(r.path)).ok()) return s;
        uint64_t size = 0;
        if (!(s = fs.file_size(r.path, &size)).ok()) return s;
        // Corrects the length in both directions. A file of 1000 bytes that had grown to 5000 is
        // cut back to 1000; this comes after its byte records, since the file record is the oldest
        // one for its path.
        if (size != static_cast<uint64_t>(r.value)) {
          changed = true;
          if (!(s = fs.truncate_file(r.path, static_cast<uint64_t>(r.value))).ok()) return s;
        }
        if (changed) ++summary->files_restored;
        break;
      }
      case kKindDirCreated:
        // A failed removal is not an error here: the directory stays, is not counted, and the
        // rollback goes on.
        if (fs.exists(r.path) && fs.remove_dir(r.path).ok()) ++summary->dirs_changed;
        break;
      case kKindDirRemoved:
        if (!fs.exists(r.path)) {
          if (!(s = fs.make_dir(r.path)).ok()) return s;
          ++summary->dirs_changed;
        }
        break;
    }
  }
  // The restored state must be durable before the journal goes, or a crash could lose both. Ten
  // files and seven directories make 17, over the limit of 16, and take the single sync of
  // everything.
  if (files.size() + dirs.size() > kSyncOneByOne) {
    if (!(s = fs.sync_all()).ok()) return s;
  } else {
    for (const std::string& f : files)
      if (fs.exists(f) && !(s = fs.sync_file(f)).ok()) return s;
    for (const std::string& d : dirs)
      if ((d.empty() || fs.exists(d)) && !(s = fs.sync_dir(d)).ok()) return s;
  }
  // From here on the rollback cannot be repeated; the directory sync then makes the removal itself
  // durable.
  if (!(s = fs.remove_file(kJournalFile)).ok()) return s;
  return fs.sync_dir("");
}

// --- the journaled layer -------------------------------------------------------------------

JournaledFileSystem::JournaledFileSystem(OdbFileSystem& inner)
    : inner_(inner), salt_(fresh_salt()) {}

// Only queues the record in memory; write_journal() must run before the change it protects reaches
// the disk. A file record does not set `originals_unsynced_`, so by itself it does not force a
// sync before a write-through.
void JournaledFileSystem::add_record(int32_t kind, const std::string& path, int64_t value,
                                     const uint8_t* data, std::size_t size) {
  if (kind != kKindFile) originals_unsynced_ = true;
  uint8_t h[kRecordHead];
  put_i32(h, kind);
  put_i32(h + 4, static_cast<int32_t>(path.size()));
  put_i64(h + 8, value);
  put_i32(h + 16, static_cast<int32_t>(size));
  const auto* p = reinterpret_cast<const uint8_t*>(path.data());
  put_i32(h + 20, static_cast<int32_t>(record_crc(salt_, h, p, path.size(), data, size)));
  records_.insert(records_.end(), h, h + kRecordHead);
  records_.insert(records_.end(), p, p + path.size());
  if (size) records_.insert(records_.end(), data, data + size);
}

Status JournaledFileSystem::write_journal(bool sync) {
  // With nothing queued there may still be work: records written earlier without a sync need one
  // now if the caller asks for it.
  if (records_.empty() && !(sync && journal_unsynced_)) return Status::Ok();
  Status s;
  bool first = !journal_made_;
  // The journal is created with the first records, so an epoch that changes nothing leaves no
  // file. `journal_made_` is set only after the header is written; if that fails, the next call
  // starts over.
  if (first) {
    uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    put_i32(h + 8, kVersion);
    put_i32(h + 12, kHeaderSize);
    put_i32(h + 16, kPageSize);
    put_i32(h + 24, static_cast<int32_t>(salt_));
    put_i32(h + 28, static_cast<int32_t>(crc_update(0, h, 28)));
    if (!(s = inner_.create_empty(kJournalFile)).ok()) return s;
    // Records are appended one change at a time: one descriptor for the whole epoch.
    inner_.keep_open(kJournalFile);
    if (!(s = inner_.write_at(kJournalFile, 0, h, sizeof h)).ok()) return s;
    journal_made_ = true;
    journal_len_ = kHeaderSize;
    journal_unsynced_ = true;
    dir_unsynced_ = true;
  }
  if (!records_.empty()) {
    if (!(s = inner_.write_at(kJournalFile, journal_len_, records_.data(), records_.size())).ok())
      return s;
    // The length moves and the queue empties only after a successful write. After a failure the
    // same records are written again at the same offset.
    journal_len_ += records_.size();
    records_.clear();
    journal_unsynced_ = true;
  }
  if (!sync) return Status::Ok();
  if (!(s = inner_.sync_file(kJournalFile)).ok()) return s;
  // The journal's own entry must be durable before anything it protects changes.
  if (dir_unsynced_ && !(s = inner_.sync_dir("")).ok()) return s;
  // The flags fall only when both syncs have succeeded, so a failed one is tried again by the next
  // syncing call.
  dir_unsynced_ = false;
  journal_unsynced_ = false;
  originals_unsynced_ = false;
  return Status::Ok();
}

// Entry point for changes to a file. The first call in an epoch fixes the original length and
// existence and queues one file record; later calls return the same state. That record therefore
// precedes the file's byte records, which the backward rollback relies on.
Status JournaledFileSystem::touch(const std::string& path, FileState** out) {
  auto it = files_.find(path);
  if (it != files_.end()) {
    *out = &it->second;
    return Status::Ok();
  }
  if (path == kJournalFile) return Status::IoError(path + " belongs to the journal");
  FileState st;
  uint64_t size = 0;
  Status s = inner_.file_size(path, &size);
  if (s.ok()) {
    // Opening for writing, changing nothing: a read-only file is refused before any record.
    if (!(s = inner_.write_at(path, size, nullptr, 0)).ok()) return s;
    st.orig_exists = st.exists = st.on_disk = true;
    st.orig_len = st.len = st.disk_len = size;
    // One flag per original page, rounded up so that a partly filled last page counts. A file that
    // did not exist keeps the vector empty, and so none of its pages has an original to save.
    st.saved.assign(static_cast<std::size_t>((size + kPage - 1) / kPage), false);
  } else if (s.is_not_found()) {
    std::string dir = parent_dir(path);
    if (!dir.empty() && !inner_.exists(dir)) return Status::NotFound("no directory for " + path);
  } else {
    return s;
  }
  add_record(kKindFile, path, st.orig_exists ? static_cast<int64_t>(st.orig_len) : -1, nullptr, 0);
  *out = &files_.emplace(path, std::move(st)).first->second;
  return Status::Ok();
}

// Queues the unsaved original pages from `first` to `last`, both included. It reads them from
// disk, so it must run before those pages are overwritten, and the caller must write the journal
// before changing them. With pages 0 to 9 asked for and page 4 already saved, it makes two
// records: 0 to 3 and 5 to 9.
Status JournaledFileSystem::save_originals(const std::string& path, FileState& st,
                                           uint64_t first, uint64_t last) {
  uint64_t pages = st.saved.size();
  if (pages == 0 || first >= pages) return Status::Ok();
  last = std::min(last, pages - 1);
  uint64_t p = first;
  while (p <= last) {
    if (st.saved[p]) {
      ++p;
      continue;
    }
    uint64_t q = p;
    while (q + 1 <= last && !st.saved[q + 1] && q + 1 - p < kRunPages) ++q;
    uint64_t start = p * kPage;
    // The last original page may be partial; bytes past the original length are not part of what
    // has to come back.
    uint64_t end = std::min((q + 1) * kPage, st.orig_len);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(end - start), 0);
    std::size_t got = 0;
    Status s = inner_.read_at(path, start, bytes.data(), bytes.size(), &got);
    if (!s.ok()) return s;
    bytes.resize(got);  // a file cut short elsewhere: only what is there can come back
    add_record(kKindBytes, path, static_cast<int64_t>(start), bytes.data(), bytes.size());
    for (uint64_t k = p; k <= q; ++k) st.saved[k] = true;
    p = q + 1;
  }
  return Status::Ok();
}

Status JournaledFileSystem::save_all_originals(const std::string& path, FileState& st) {
  // With no pages, `size() - 1` would wrap to the largest value.
  if (st.saved.empty()) return Status::Ok();
  return save_originals(path, st, 0, st.saved.size() - 1);
}

// Fills `dst` piece by piece, from a dirty page where there is one and otherwise from disk up to
// the next dirty page. The callers keep the range within `st.len`.
Status JournaledFileSystem::read_range(const std::string& path, FileState& st, uint64_t offset,
                                       uint8_t* dst, std::size_t size) {
  uint64_t pos = offset;
  uint64_t end = offset + size;
  while (pos < end) {
    uint64_t p = pos / kPage;
    auto d = st.dirty.lower_bound(p);
    if (d != st.dirty.end() && d->first == p) {
      uint64_t stop = std::min(end, (p + 1) * kPage);
      std::memcpy(dst + (pos - offset), d->second.data() + (pos - p * kPage), stop - pos);
      pos = stop;
      continue;
    }
    uint64_t stop = end;
    if (d != st.dirty.end()) stop = std::min(end, d->first * kPage);
    uint8_t* out = dst + (pos - offset);
    std::size_t want = static_cast<std::size_t>(stop - pos);
    std::size_t got = 0;
    // The file can be longer than its disk copy while writes are pending. What lies past
    // `disk_len`, and whatever a short read leaves, is zeroed below.
    if (st.on_disk && pos < st.disk_len) {
      std::size_t from_disk = static_cast<std::size_t>(std::min(stop, st.disk_len) - pos);
      Status s = inner_.read_at(path, pos, out, from_disk, &got);
      if (!s.ok()) return s;
    }
    std::memset(out + got, 0, want - got);
    pos = stop;
  }
  return Status::Ok();
}

Status JournaledFileSystem::read_file(const std::string& path, std::vector<uint8_t>* out) {
  auto it = files_.find(path);
  if (it == files_.end()) return inner_.read_file(path, out);
  out->clear();
  FileState& st = it->second;
  if (!st.exists) return Status::NotFound("no file " + path);
  // Checked before the buffer is sized, so an oversized file costs no memory.
  if (st.len > kMaxReadFile) return Status::Corruption(path + " is too large");
  out->resize(static_cast<std::size_t>(st.len));
  Status s = read_range(path, st, 0, out->data(), out->size());
  if (!s.ok()) out->clear();
  return s;
}

Status JournaledFileSystem::read_at(const std::string& path, uint64_t offset, uint8_t* dst,
                                    std::size_t size, std::size_t* got) {
  auto it = files_.find(path);
  if (it == files_.end()) return inner_.read_at(path, offset, dst, size, got);
  *got = 0;
  FileState& st = it->second;
  if (!st.exists) return Status::NotFound("no file " + path);
  // Reading at or past the end succeeds with `*got` at 0; a read that crosses the end is cut to
  // the bytes there are.
  if (offset >= st.len) return Status::Ok();
  std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, st.len - offset));
  Status s = read_range(path, st, offset, dst, n);
  if (s.ok()) *got = n;
  return s;
}

Status JournaledFileSystem::write_at(const std::string& path, uint64_t offset, const uint8_t* src,
                                     std::size_t size) {
  if (files_.find(path) == files_.end() && size > 0 && size <= kPage && inner_.exists(path)) {
    // Rewriting bytes with their own value (the object cache's test for a writable file)
    // changes nothing and needs no journal; the file must still open for writing.
    std::vector<uint8_t> now(size);
    std::size_t got = 0;
    if (inner_.read_at(path, offset, now.data(), size, &got).ok() && got == size &&
        std::memcmp(now.data(), src, size) == 0)
      return inner_.write_at(path, offset, nullptr, 0);
  }
  FileState* st = nullptr;
  Status s = touch(path, &st);
  if (!s.ok()) return s;
  // Also brings back a file removed earlier in this epoch. Its originals were recorded at the
  // removal and its `saved` flags remain, so they are not recorded again.
  st->exists = true;
  if (!st->on_disk) {
    // A file new since the save: its record goes first, then the file may appear.
    if (!(s = write_journal(false)).ok()) return s;
    if (!(s = inner_.create_empty(path)).ok()) return s;
    st->on_disk = true;
    st->disk_len = 0;
  }
  uint64_t end = offset + size;
  st->len = std::max(st->len, end);
  // Pages whose originals are recorded (or that have none: past the original length) are
  // written at once; pages still holding unrecorded originals wait in `dirty` for a flush,
  // which records them all with one sync of the journal.
  uint64_t through_from = 0;
  bool through = false;
  // Writes the bytes from `through_from` up to `to` directly to the file. It clears `through`
  // first, so the loop can open a new run afterwards.
  auto write_through = [&](uint64_t to) -> Status {
    through = false;
    if (to <= through_from) return Status::Ok();
    // Only pages whose originals are synced, or that have none, are written through; what
    // they still need is the file's length record, which may follow unsynced (invariant 1).
    Status w = write_journal(originals_unsynced_);
    if (w.ok()) w = inner_.write_at(path, through_from, src + (through_from - offset), to - through_from);
    if (w.ok()) st->disk_len = std::max(st->disk_len, to);
    return w;
  };
  // Take a write over pages 3 to 6 of a file that had 5 pages, with page 3 saved, page 4 not, and
  // none dirty. Page 3 opens a run; page 4 forces that run out and goes to `dirty`; pages 5 and 6
  // lie past the original end and form a second run, written after the loop.
  for (uint64_t p = offset / kPage; p * kPage < end; ++p) {
    uint64_t ps = p * kPage;
    uint64_t from = std::max(offset, ps);
    uint64_t to = std::min(end, ps + kPage);
    auto it = st->dirty.find(p);
    bool original = p < st->saved.size() && !st->saved[p];
    // A page already in `dirty` must be changed there even if its original is saved; otherwise the
    // older buffered copy would later overwrite the new bytes.
    if (it == st->dirty.end() && !original) {
      if (!through) {
        through = true;
        through_from = from;
      }
      continue;
    }
    if (through && !(s = write_through(from)).ok()) return s;
    if (it == st->dirty.end()) {
      std::vector<uint8_t> page(kPage, 0);
      bool whole = offset <= ps && end >= ps + kPage;
      // A dirty page later replaces the whole page on disk, so a partial write must first load the
      // bytes around it. A fully covered page skips the read.
      if (!whole && ps < st->disk_len) {
        std::size_t got = 0;
        std::size_t want = static_cast<std::size_t>(std::min(ps + kPage, st->disk_len) - ps);
        if (!(s = inner_.read_at(path, ps, page.data(), want, &got)).ok()) return s;
      }
      it = st->dirty.emplace(p, std::move(page)).first;
      pending_bytes_ += kPage;
    }
    std::memcpy(it->second.data() + (from - ps), src + (from - offset), to - from);
  }
  if (through && !(s = write_through(end)).ok()) return s;
  if (pending_bytes_ > kMaxPending) return flush();
  return Status::Ok();
}

// Empties the file, or creates it. If it is not on disk yet, only the state changes here, and
// apply_pending() creates it at the next flush.
Status JournaledFileSystem::create_empty(const std::string& path) {
  FileState* st = nullptr;
  Status s = touch(path, &st);
  if (!s.ok()) return s;
  // The buffered bytes are void now. The `min` keeps the unsigned counter from wrapping below
  // zero.
  pending_bytes_ -= std::min(pending_bytes_, st->dirty.size() * kPage);
  st->dirty.clear();
  if (st->on_disk && st->disk_len > 0) {
    // Dropped dirty pages may still have their only original on disk, so the remaining originals
    // are journaled before the file is emptied.
    if (!(s = save_all_originals(path, *st)).ok()) return s;
    if (!(s = write_journal()).ok()) return s;
    if (!(s = inner_.create_empty(path)).ok()) return s;
    st->disk_len = 0;
  }
  st->exists = true;
  st->len = 0;
  return Status::Ok();
}

Status JournaledFileSystem::remove_file(const std::string& path) {
  // Checked before touch(), which accepts a missing path as a new file and would queue a record
  // for it.
  auto it = files_.find(path);
  if (it == files_.end() ? !inner_.exists(path) : !it->second.exists)
    return Status::NotFound("no file " + path);
  FileState* st = nullptr;
  Status s = touch(path, &st);
  if (!s.ok()) return s;
  pending_bytes_ -= std::min(pending_bytes_, st->dirty.size() * kPage);
  st->dirty.clear();
  if (!(s = save_all_originals(path, *st)).ok()) return s;
  if (!(s = write_journal()).ok()) return s;
  if (st->on_disk) {
    if (!(s = inner_.remove_file(path)).ok()) return s;
    st->on_disk = false;
    st->disk_len = 0;
  }
  // The entry stays in `files_`, so later reads answer "not found" from it and commit() still
  // syncs the parent directory.
  st->exists = false;
  st->len = 0;
  return Status::Ok();
}

Status JournaledFileSystem::rename_file(const std::string& from, const std::string& to) {
  if (!exists(from)) return Status::NotFound("no file " + from);
  FileState* a = nullptr;
  FileState* b = nullptr;
  Status s = touch(from, &a);
  if (s.ok()) s = touch(to, &b);
  if (!s.ok()) return s;
  a = &files_.find(from)->second;  // touching `to` may have moved the table
  if (!(s = save_all_originals(from, *a)).ok()) return s;
  // The target's old content is destroyed by the rename, so it needs saving just as the source's
  // does.
  if (!(s = save_all_originals(to, *b)).ok()) return s;
  // Writes out the journal and then the pending pages, so that the file being moved is complete on
  // disk.
  if (!(s = flush()).ok()) return s;
  if (!(s = inner_.rename_file(from, to)).ok()) return s;
  b->exists = b->on_disk = true;
  // Lengths move to the new name, but `saved` stays with each path, since it tells what that path
  // held when the epoch began.
  b->len = a->len;
  b->disk_len = a->disk_len;
  a->exists = a->on_disk = false;
  a->len = a->disk_len = 0;
  return Status::Ok();
}

Status JournaledFileSystem::make_dir(const std::string& path) {
  // No record for a directory that is already there: a rollback would otherwise try to remove one
  // that the epoch did not create.
  if (inner_.exists(path)) return inner_.make_dir(path);
  add_record(kKindDirCreated, path, 0, nullptr, 0);
  Status s = write_journal();
  if (!s.ok()) return s;
  dirs_.insert(path);
  return inner_.make_dir(path);
}

// Looks only at files touched in this epoch, including those that exist in memory alone and that
// the inner file system cannot see yet. The slash in the prefix keeps "ab/x" from counting as a
// file of "a".
bool JournaledFileSystem::dir_holds_files(const std::string& dir) const {
  std::string prefix = dir + "/";
  for (const auto& [path, st] : files_)
    if (st.exists && path.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

Status JournaledFileSystem::remove_dir(const std::string& path) {
  if (!inner_.exists(path)) return Status::NotFound("no directory " + path);
  if (dir_holds_files(path)) return Status::IoError("directory not empty: " + path);
  add_record(kKindDirRemoved, path, 0, nullptr, 0);
  Status s = write_journal();
  if (!s.ok()) return s;
  dirs_.insert(path);
  return inner_.remove_dir(path);
}

bool JournaledFileSystem::exists(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? inner_.exists(path) : it->second.exists;
}

Status JournaledFileSystem::file_size(const std::string& path, uint64_t* size) {
  auto it = files_.find(path);
  if (it == files_.end()) return inner_.file_size(path, size);
  *size = it->second.exists ? it->second.len : 0;
  return it->second.exists ? Status::Ok() : Status::NotFound("no file " + path);
}

Status JournaledFileSystem::truncate_file(const std::string& path, uint64_t size) {
  if (!exists(path)) return Status::NotFound("no file " + path);
  FileState* st = nullptr;
  Status s = touch(path, &st);
  // Flushing first leaves no dirty page behind that could later be written past the new end.
  if (s.ok()) s = flush();
  if (s.ok()) s = save_all_originals(path, *st);
  if (s.ok()) s = write_journal();
  if (s.ok()) s = inner_.truncate_file(path, size);
  if (!s.ok()) return s;
  st->len = st->disk_len = size;
  return Status::Ok();
}

Status JournaledFileSystem::sync_file(const std::string& path) {
  // Flushes the pending pages of all files, not just this one, as they share one journal.
  Status s = flush();
  return s.ok() ? inner_.sync_file(path) : s;
}

Status JournaledFileSystem::sync_all() {
  Status s = flush();
  return s.ok() ? inner_.sync_all() : s;
}

Status JournaledFileSystem::sync_dir(const std::string& path) {
  Status s = flush();
  return s.ok() ? inner_.sync_dir(path) : s;
}

// Writes the dirty pages in runs of neighbours: pages 2, 3, 4 and 7 take two writes. The originals
// of these pages must be in the journal before the call.
Status JournaledFileSystem::apply_pending(const std::string& path, FileState& st) {
  Status s;
  if (st.exists && !st.on_disk) {
    if (!(s = inner_.create_empty(path)).ok()) return s;
    st.on_disk = true;
    st.disk_len = 0;
  }
  std::vector<uint8_t> run;
  while (!st.dirty.empty()) {
    auto first = st.dirty.begin();
    uint64_t start = first->first;
    auto last = first;
    uint64_t count = 1;
    while (count < kRunPages) {
      auto next = std::next(last);
      if (next == st.dirty.end() || next->first != last->first + 1) break;
      last = next;
      ++count;
    }
    uint64_t begin = start * kPage;
    // Cut at the file length, or the unused tail of the last page would make the file longer.
    uint64_t end = std::min((last->first + 1) * kPage, st.len);
    run.assign(static_cast<std::size_t>(end - begin), 0);
    for (auto it = first;; ++it) {
      uint64_t ps = it->first * kPage;
      std::size_t n = static_cast<std::size_t>(std::min(ps + kPage, end) - ps);
      std::memcpy(run.data() + (ps - begin), it->second.data(), n);
      if (it == last) break;
    }
    if (!(s = inner_.write_at(path, begin, run.data(), run.size())).ok()) return s;
    st.disk_len = std::max(st.disk_len, end);
    // Pages leave `dirty` only after their write succeeded; after a failure they are still pending
    // and readable.
    st.dirty.erase(first, std::next(last));
    pending_bytes_ -= std::min<std::size_t>(pending_bytes_, count * kPage);
  }
  return Status::Ok();
}

// Works in two passes so that one journal write covers the originals of all files before any
// pending page is applied.
Status JournaledFileSystem::flush() {
  Status s;
  for (auto& [path, st] : files_) {
    // Runs of dirty pages inside the original length: their originals go first.
    auto it = st.dirty.begin();
    // Pages from `saved.size()` on lie past the original end and have nothing to save; the map's
    // order lets the loop stop at the first of them.
    while (it != st.dirty.end() && it->first < st.saved.size()) {
      uint64_t a = it->first;
      uint64_t b = a;
      for (++it; it != st.dirty.end() && it->first == b + 1; ++it) ++b;
      if (!(s = save_originals(path, st, a, b)).ok()) return s;
    }
  }
  if (!(s = write_journal()).ok()) return s;
  for (auto& [path, st] : files_)
    if (!(s = apply_pending(path, st)).ok()) return s;
  return Status::Ok();
}

Status JournaledFileSystem::commit() {
  Status s = flush();
  if (!s.ok()) return s;
  if (!journal_made_ && files_.empty() && dirs_.empty()) return Status::Ok();
  if (files_.size() + dirs_.size() > kSyncOneByOne) {
    if (!(s = inner_.sync_all()).ok()) return s;
  } else {
    std::set<std::string> dirs{""};
    for (const auto& [path, st] : files_) {
      // A file removed in this epoch has nothing to sync itself; its parent directory below
      // carries the removal.
      if (st.on_disk && !(s = inner_.sync_file(path)).ok()) return s;
      dirs.insert(parent_dir(path));
    }
    // Creating or removing a directory changes an entry in its parent, so the parent is what gets
    // synced.
    for (const std::string& d : dirs_) dirs.insert(parent_dir(d));
    for (const std::string& d : dirs)
      if ((d.empty() || inner_.exists(d)) && !(s = inner_.sync_dir(d)).ok()) return s;
  }
  if (journal_made_) {
    // The one step that ends the epoch.
    if (!(s = inner_.remove_file(kJournalFile)).ok() && !s.is_not_found()) return s;
    (void)inner_.close_kept(kJournalFile);  // its descriptor is gone with the file already
    if (!(s = inner_.sync_dir("")).ok()) return s;
  }
  files_.clear();
  dirs_.clear();
  records_.clear();
  journal_made_ = false;
  journal_unsynced_ = originals_unsynced_ = dir_unsynced_ = false;
  journal_len_ = 0;
  pending_bytes_ = 0;
  // A new salt for the next epoch, so that its journal does not accept records of the one just
  // ended.
  salt_ = fresh_salt();
  return Status::Ok();
}

}  // namespace quarn
