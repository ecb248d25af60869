/*
 * Stores chains of 512-byte blocks in a world's object file, hands blocks out and takes them back.
 * The caller owns eofbnr: allocation reads and updates it through a pointer, while release needs
 * only its current value, because the released chain hangs on the link of that end-of-file block.
 * Allocation takes from the front of the released chain and release adds at the front, so the
 * chain given back last is reused first. A step that fails returns its Status at once and leaves
 * earlier writes in place.
 */
#include "odb/format/object_file.h"

#include <cstdio>
#include <cstring>

#include "odb/format/byte_order.h"

namespace quarn {
namespace {

// Only the low 24 bits count and the product is formed in 64 bits: block 3 begins at byte 1536,
// block 0xFFFFFF at 8589934080, which 32 bits cannot hold. A link of -1 would map to block
// 0xFFFFFF, so it has to be ruled out before the call.
uint64_t block_offset(int32_t b) {
  return static_cast<uint64_t>(static_cast<uint32_t>(b) & kBlockNumberMask) * kObjBlockSize;
}

Status read_link(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t* link) {
  uint8_t raw[4];
  std::size_t got = 0;
  Status s = fs.read_at(path, block_offset(b), raw, sizeof raw, &got);
  if (!s.ok()) return s;
  if (got != sizeof raw) return Status::Corruption(path + ": block beyond the end of the file");
  *link = get_i32(raw);
  return Status::Ok();
}

}  // namespace

std::string object_file_path(const char* world) {
  return std::string(world) + "/" + world + "_O";
}

Status read_object_block(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t* link,
                         uint8_t data[kObjBlockData]) {
  uint8_t raw[kObjBlockSize];
  std::size_t got = 0;
  Status s = fs.read_at(path, block_offset(b), raw, sizeof raw, &got);
  if (!s.ok()) return s;
  if (got != sizeof raw) return Status::Corruption(path + ": block cut short");
  *link = get_i32(raw);
  std::memcpy(data, raw + 4, kObjBlockData);
  return Status::Ok();
}

Status write_object_block(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t link,
                          const uint8_t data[kObjBlockData]) {
  uint8_t raw[kObjBlockSize];
  put_i32(raw, link);
  std::memcpy(raw + 4, data, kObjBlockData);
  return fs.write_at(path, block_offset(b), raw, sizeof raw);
}

Status write_block_link(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t link) {
  uint8_t raw[4];
  put_i32(raw, link);
  return fs.write_at(path, block_offset(b), raw, sizeof raw);
}

Status init_object_file(OdbFileSystem& fs, const std::string& path, bool system, int32_t* eofbnr) {
  Status s = fs.create_empty(path);
  if (!s.ok()) return s;
  uint8_t empty[kObjBlockData] = {};
  int32_t blocks = system ? 2 : 1;
  for (int32_t b = 0; b < blocks; ++b) {
    s = write_object_block(fs, path, b, -1, empty);
    if (!s.ok()) return s;
  }
  *eofbnr = blocks - 1;
  return Status::Ok();
}

Status alloc_object_block(OdbFileSystem& fs, const std::string& path, int32_t* eofbnr,
                          int32_t* block) {
  int32_t eof = *eofbnr;
  // The upper limit leaves room for the block after this one: 0xFFFFFF is refused because
  // 0x1000000 would be masked to block 0.
  if (eof < 0 || eof >= kBlockNumberMask) return Status::Corruption(path + ": eofbnr out of range");
  int32_t head = 0;
  Status s = read_link(fs, path, eof, &head);
  if (!s.ok()) return s;
  if (head != -1) {
    if (head < 0 || head >= eof) return Status::Corruption(path + ": released chain out of range");
    int32_t next = 0;
    s = read_link(fs, path, head, &next);
    if (!s.ok()) return s;
    if (next == head || (next != -1 && (next < 0 || next >= eof)))
      return Status::Corruption(path + ": released chain loops or leaves the file");
    // With eofbnr 9, head 4 and block 4 linking to 7, block 9 now links to 7 and block 4 is handed
    // out. Block 4 itself still links to 7 until the caller writes it.
    s = write_block_link(fs, path, eof, next);
    if (!s.ok()) return s;
    *block = head;
    return Status::Ok();
  }
  // The end-of-file block itself is taken; a new one follows it.
  uint8_t empty[kObjBlockData] = {};
  s = write_object_block(fs, path, eof + 1, -1, empty);
  if (!s.ok()) return s;
  *block = eof;
  *eofbnr = eof + 1;
  return Status::Ok();
}

Status alloc_and_write_last_block(OdbFileSystem& fs, const std::string& path, int32_t* eofbnr,
                                  const uint8_t data[kObjBlockData], int32_t* block) {
  int32_t eof = *eofbnr;
  if (eof < 0 || eof >= kBlockNumberMask) return Status::Corruption(path + ": eofbnr out of range");
  int32_t head = 0;
  Status s = read_link(fs, path, eof, &head);
  if (!s.ok()) return s;
  if (head != -1) {
    int32_t b = -1;
    if (!(s = alloc_object_block(fs, path, eofbnr, &b)).ok()) return s;
    if (!(s = write_object_block(fs, path, b, -1, data)).ok()) return s;
    *block = b;
    return Status::Ok();
  }
  // For eof 5 this becomes one write of 1024 bytes at 2560: block 5 with the data, then block 6,
  // empty and with link -1.
  uint8_t raw[2 * kObjBlockSize] = {};
  put_i32(raw, -1);
  std::memcpy(raw + 4, data, kObjBlockData);
  put_i32(raw + kObjBlockSize, -1);
  if (!(s = fs.write_at(path, block_offset(eof), raw, sizeof raw)).ok()) return s;
  *block = eof;
  *eofbnr = eof + 1;
  return Status::Ok();
}

Status release_object_chain(OdbFileSystem& fs, const std::string& path, int32_t eofbnr,
                            int32_t first, int32_t last, int save_mode) {
  if (eofbnr < 0 || first < 0 || first >= eofbnr || last < 0 || last >= eofbnr)
    return Status::Corruption(path + ": released chain out of range");
  int32_t head = 0;
  Status s = read_link(fs, path, eofbnr, &head);
  if (!s.ok()) return s;
  if (first == head) {
    std::printf("Garbage block loop! eofbnr=%ld Save=%d first=%ld last=%ld\n",
                static_cast<long>(eofbnr), save_mode, static_cast<long>(first),
                static_cast<long>(last));
    return Status::Corruption(path + ": chain released twice");
  }
  // The old head is attached behind the chain before the end-of-file block points to the chain, so
  // a failure between the two writes leaves the old released chain reachable. Links between first
  // and last are not read; the caller must pass the true ends.
  s = write_block_link(fs, path, last, head);
  if (!s.ok()) return s;
  return write_block_link(fs, path, eofbnr, first);
}

}  // namespace quarn
