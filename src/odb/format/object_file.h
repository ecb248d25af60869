// The object file W/W_O of a world: the stored forms of its objects in chains of 512-byte
// blocks, with a chain of released blocks headed by the end-of-file block.
//
// Block b (512 bytes, little-endian) begins at byte (b AND 0xFFFFFF) * 512:
//
//   OFFSET  SIZE  MEANING
//        0     4  int32 next block of the same chain (-1 = last)
//        4   508  data; a stored form continues seamlessly from block to block
//
// The block numbered `eofbnr` (kept in the world's registry entry) ends the file: its link is
// the head of the chain of released blocks (-1 = none). A new world's object file is block 0
// with link -1 and eofbnr 0; the system world's starts with blocks 0 and 1, both -1, and
// eofbnr 1 (block 0 is the stored form of TAVI/TAVI).
//
// Invariants:
//  1. Every block number taken from the file (a link) is checked against eofbnr before it is
//     followed: a released block lies below the end-of-file block.
//  2. Allocation never hands out the end-of-file block while released blocks remain, and never
//     a block that is itself the next released block (a one-block loop).
#pragma once

#include <cstdint>
#include <string>

#include "odb/format/odb_file.h"

namespace quarn {

inline constexpr int kObjBlockSize = 512;
inline constexpr int kObjBlockData = 508;
inline constexpr int32_t kBlockNumberMask = 0xFFFFFF;

std::string object_file_path(const char* world);

// Reads block b. Corruption when the file ends inside it.
Status read_object_block(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t* link,
                         uint8_t data[kObjBlockData]);
Status write_object_block(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t link,
                          const uint8_t data[kObjBlockData]);
Status write_block_link(OdbFileSystem& fs, const std::string& path, int32_t b, int32_t link);

// Creates the object file of a new world (system: the two blocks of the system world) and
// gives its eofbnr.
Status init_object_file(OdbFileSystem& fs, const std::string& path, bool system, int32_t* eofbnr);
// Takes a block: the first released one, else the end-of-file block (eofbnr grows by one).
Status alloc_object_block(OdbFileSystem& fs, const std::string& path, int32_t* eofbnr,
                          int32_t* block);
// A chain of one block: takes a block as alloc_object_block does and writes `data` into it
// with the link -1. When the end-of-file block is taken, it and the new end-of-file block
// after it are written with one write; if that fails, eofbnr is left as it was (the block
// keeps the link -1, so the file stays sound).
Status alloc_and_write_last_block(OdbFileSystem& fs, const std::string& path, int32_t* eofbnr,
                                  const uint8_t data[kObjBlockData], int32_t* block);
// Gives the chain first..last back to the released chain. Refused with "Garbage block loop!
// ..." when `first` is already the head of the released chain.
Status release_object_chain(OdbFileSystem& fs, const std::string& path, int32_t eofbnr,
                            int32_t first, int32_t last, int save_mode);

}  // namespace quarn
