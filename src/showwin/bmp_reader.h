// Reader of Windows bitmap files (.BMP) for bitmap windows: uncompressed pictures of 1, 4, 8
// (with their colour table) and 24 bits per pixel, stored bottom-up or top-down, become rows
// of RGB pixels. Files come from anywhere and are read as hostile input.
//
// All numbers are little-endian.
//
// File header (14 bytes):
//   offset size  meaning
//   0      2     type, "BM"
//   2      4     file size (not trusted; the real size is used)
//   6      2     reserved
//   8      2     reserved
//   10     4     offset of the pixel data from the start of the file
//
// Information header, at offset 14; its first field gives its size. The 40-byte header and
// its later, longer forms (52, 56, 108, 124 bytes: only their first 40 bytes are used):
//   offset size  meaning
//   0      4     header size
//   4      4     width in pixels (signed, > 0)
//   8      4     height in pixels (signed; negative: rows stored top-down)
//   12     2     planes
//   14     2     bits per pixel (1, 4, 8, 24)
//   16     4     compression (0, uncompressed, is the only one read)
//   20     4     image size (may be 0 for uncompressed pictures; not used)
//   24     4     horizontal resolution, pixels per metre
//   28     4     vertical resolution
//   32     4     colours used (0: 2^bits for paletted pictures)
//   36     4     important colours
// and the 12-byte core header: size 4, width 2, height 2 (unsigned, rows bottom-up), planes
// 2, bits per pixel 2.
//
// Colour table: right after the information header, one entry per colour, blue, green, red
// and a reserved byte (3 bytes without the reserved one after a core header); as many entries
// as the colours-used field says, at most 2^bits. Pixel rows: from the pixel offset, each row
// padded to a multiple of 4 bytes; a pixel's index beyond the colour table shows black.
//
// Guarantees:
//  1. Every size, offset and count is checked against the data before it is used; nothing
//     is read past the data (the padding of the last row may be missing).
//  2. Width and height are at most kMaxBitmapSide and their product at most
//     kMaxBitmapPixels; larger pictures are refused.
//  3. On any failure the result's picture is empty (0 by 0, no pixels) and `message` says
//     why; on success `message` is empty, and rgb.size() == width * height * 3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::showwin {

inline constexpr int kMaxBitmapSide = 16384;
inline constexpr long long kMaxBitmapPixels = 16ll << 20;
inline constexpr std::size_t kBitmapFileHeaderSize = 14;
// What is printed on standard output when the file cannot be opened.
inline constexpr std::string_view kBitmapMissing = "BitmapFile does not exist!";

struct BitmapHeaders {
  // file header
  std::uint16_t type = 0;
  std::uint32_t file_size = 0;
  std::uint32_t pixel_offset = 0;
  // information header
  std::uint32_t info_size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // as stored: negative for top-down rows
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;
};

struct PaletteEntry {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// Rows top to bottom, 3 bytes a pixel (red, green, blue), no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

enum class BmpStatus { kOk, kCannotOpen, kNotBitmap, kTruncated, kGarbled, kUnsupported, kTooLarge };

struct BmpResult {
  BmpStatus status = BmpStatus::kOk;
  std::string message;  // empty on kOk; one line without line feed otherwise
  BitmapHeaders headers;               // as far as they were read
  std::vector<PaletteEntry> palette;   // empty for 24-bit pictures
  Picture picture;
};

BmpResult parse_bmp(std::string_view data);

// The file name a bitmap window is given, with each doubled backslash made one; at most 255
// characters are kept.
std::string undouble_backslashes(std::string_view name);

// Reads and parses the file (after undouble_backslashes); kCannotOpen carries kBitmapMissing.
BmpResult load_bmp_file(std::string_view name);

}  // namespace quarn::showwin
