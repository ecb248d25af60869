/*
 * Decodes the bytes of a bitmap into RGB rows through a chain of steps that stops at the first
 * failure. parse_bmp refuses oversized input, then runs read_headers, check_format, read_palette
 * and read_pixels on one shared BmpResult. The order matters, because each step relies on fields
 * and limits that the earlier ones have checked. A failing step goes through failed(), which
 * empties the picture and palette but keeps the headers read so far. load_bmp_file puts the path
 * conversion and a bounded file read in front of this.
 */
#include "showwin/bmp_reader.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace quarn::showwin {
namespace {

constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMaxInfoHeaderSize = 124;  // the longest form (version 5)
constexpr std::uint32_t kUncompressed = 0;
// The largest file worth reading: the biggest picture allowed at 24 bits with its padding,
// its headers and a colour table.
constexpr std::size_t kMaxBitmapFileBytes =
    static_cast<std::size_t>(kMaxBitmapPixels) * 3 + 4ull * kMaxBitmapSide + 4096;

// The caller must have checked that at + 1 lies inside the data, since operator[] of a string_view
// does not. Going through unsigned char stops bytes from 0x80 up from being sign-extended: 0x28
// 0x80 gives 0x8028.
std::uint16_t u16_at(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                    (static_cast<unsigned char>(d[at + 1]) << 8));
}

std::uint32_t u32_at(std::string_view d, std::size_t at) {
  return static_cast<std::uint32_t>(u16_at(d, at)) |
         (static_cast<std::uint32_t>(u16_at(d, at + 2)) << 16);
}

// Reinterprets the 32 bits as two's complement, so 0xFFFFFFFF becomes -1; this is how a negative,
// top-down height arrives.
std::int32_t i32_at(std::string_view d, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(d, at));
}

// Takes its own copy of r, which is why callers can write r = failed(r, ...). Messages are worded
// to continue after "bitmap ", as in "bitmap of 16 bits per pixel is not supported".
BmpResult failed(BmpResult r, BmpStatus status, std::string message) {
  r.status = status;
  r.message = "bitmap " + message;
  r.palette.clear();
  r.picture = Picture{};
  return r;
}

// Reads the file and information headers into r.headers; false with r's status set.
bool read_headers(std::string_view d, BmpResult& r) {
  BitmapHeaders& h = r.headers;
  if (d.size() < 2 || d[0] != 'B' || d[1] != 'M') {
    r = failed(r, BmpStatus::kNotBitmap, "file does not begin with \"BM\"");
    return false;
  }
  // 18 bytes are the least that hold the file header and the size field of the information header,
  // both read next.
  if (d.size() < kBitmapFileHeaderSize + 4) {
    r = failed(r, BmpStatus::kTruncated, "file is truncated: it ends inside its headers");
    return false;
  }
  h.type = u16_at(d, 0);
  h.file_size = u32_at(d, 2);
  h.pixel_offset = u32_at(d, 10);
  h.info_size = u32_at(d, kBitmapFileHeaderSize);
  bool core = h.info_size == kCoreHeaderSize;
  // Accepts 12 or anything from 40 to 124, so 16 is refused while 64 passes and is read by its
  // first 40 bytes.
  if (!core && (h.info_size < kInfoHeaderSize || h.info_size > kMaxInfoHeaderSize)) {
    r = failed(r, BmpStatus::kGarbled,
               "file is garbled: information header of " + std::to_string(h.info_size) + " bytes");
    return false;
  }
  if (d.size() < kBitmapFileHeaderSize + h.info_size) {
    r = failed(r, BmpStatus::kTruncated, "file is truncated: it ends inside its headers");
    return false;
  }
  std::size_t at = kBitmapFileHeaderSize;
  // Core dimensions are unsigned 16-bit values, so the height cannot be negative here. Compression
  // and colours_used keep their default 0, which the later steps take as uncompressed and a full
  // colour table.
  if (core) {
    h.width = u16_at(d, at + 4);
    h.height = u16_at(d, at + 6);
    h.planes = u16_at(d, at + 8);
    h.bits_per_pixel = u16_at(d, at + 10);
    return true;
  }
  h.width = i32_at(d, at + 4);
  h.height = i32_at(d, at + 8);
  h.planes = u16_at(d, at + 12);
  h.bits_per_pixel = u16_at(d, at + 14);
  h.compression = u32_at(d, at + 16);
  h.image_size = u32_at(d, at + 20);
  h.x_pixels_per_metre = i32_at(d, at + 24);
  h.y_pixels_per_metre = i32_at(d, at + 28);
  h.colours_used = u32_at(d, at + 32);
  h.colours_important = u32_at(d, at + 36);
  return true;
}

bool check_format(BmpResult& r) {
  const BitmapHeaders& h = r.headers;
  int bits = h.bits_per_pixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    r = failed(r, BmpStatus::kUnsupported,
               "of " + std::to_string(bits) + " bits per pixel is not supported");
    return false;
  }
  if (h.compression != kUncompressed) {
    r = failed(r, BmpStatus::kUnsupported,
               "compression " + std::to_string(h.compression) + " is not supported");
    return false;
  }
  long long w = h.width;
  // Widened before negating, because the most negative 32-bit height has no positive 32-bit
  // counterpart; as 2147483648 it is then refused by the side limit.
  long long ht = h.height < 0 ? -static_cast<long long>(h.height) : h.height;
  if (w <= 0 || ht == 0) {
    r = failed(r, BmpStatus::kGarbled,
               "file is garbled: " + std::to_string(h.width) + " by " + std::to_string(h.height) +
                   " pixels");
    return false;
  }
  // Both limits are inclusive: 16384 by 1024 is exactly kMaxBitmapPixels and passes, 16384 by 1025
  // does not. The sizes computed in read_pixels depend on these bounds.
  if (w > kMaxBitmapSide || ht > kMaxBitmapSide || w * ht > kMaxBitmapPixels) {
    r = failed(r, BmpStatus::kTooLarge,
               "is too large: " + std::to_string(w) + " by " + std::to_string(ht) +
                   " pixels (at most " + std::to_string(kMaxBitmapSide) + " on a side and " +
                   std::to_string(kMaxBitmapPixels) + " pixels)");
    return false;
  }
  return true;
}

// The colour table lies between the headers and the pixel data.
bool read_palette(std::string_view d, BmpResult& r) {
  const BitmapHeaders& h = r.headers;
  if (h.bits_per_pixel > 8) return true;
  std::uint32_t most = 1u << h.bits_per_pixel;
  bool core = h.info_size == kCoreHeaderSize;
  std::uint32_t count = (core || h.colours_used == 0) ? most : h.colours_used;
  // Has to come before the resize below: it holds the table to 256 entries, whatever the file
  // claims.
  if (count > most) {
    r = failed(r, BmpStatus::kGarbled,
               "file is garbled: " + std::to_string(count) + " colours for " +
                   std::to_string(h.bits_per_pixel) + " bits per pixel");
    return false;
  }
  std::size_t entry = core ? 3 : 4;
  std::size_t start = kBitmapFileHeaderSize + h.info_size;
  std::size_t end = start + entry * count;
  if (end > d.size()) {
    r = failed(r, BmpStatus::kTruncated, "file is truncated: it ends inside its colour table");
    return false;
  }
  // With a 40-byte header and 256 colours the table ends at 14 + 40 + 1024 = 1078, so a smaller
  // pixel offset is refused.
  if (end > h.pixel_offset) {
    r = failed(r, BmpStatus::kGarbled, "file is garbled: its pixels overlap its colour table");
    return false;
  }
  r.palette.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = start + entry * i;
    r.palette[i] = {static_cast<std::uint8_t>(d[at + 2]), static_cast<std::uint8_t>(d[at + 1]),
                    static_cast<std::uint8_t>(d[at])};
  }
  return true;
}

void put_pixel(std::vector<std::uint8_t>& rgb, std::size_t at, PaletteEntry c) {
  rgb[at] = c.r;
  rgb[at + 1] = c.g;
  rgb[at + 2] = c.b;
}

// A table may be shorter than the index range: with 4 bits and 10 colours, indexes 10 to 15 have
// no entry and take the default, black.
PaletteEntry palette_colour(const std::vector<PaletteEntry>& palette, unsigned index) {
  return index < palette.size() ? palette[index] : PaletteEntry{};
}

// One stored row (at least ceil(width * bits / 8) bytes, checked by the caller) into row y.
void decode_row(const unsigned char* row, int bits, const std::vector<PaletteEntry>& palette,
                Picture& p, int y) {
  std::size_t out = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) * 3;
  // The output position advances in the loop header so that the continue of the 24-bit branch
  // moves it too.
  for (int x = 0; x < p.width; ++x, out += 3) {
    if (bits == 24) {
      const unsigned char* px = row + static_cast<std::size_t>(x) * 3;
      put_pixel(p.rgb, out, {px[2], px[1], px[0]});
      continue;
    }
    std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
    unsigned byte = row[bit / 8];
    // The leftmost pixel sits in the highest bits. With 4 bits and x = 3, bit is 12, so byte 1 is
    // shifted by 8 - 4 - 4 = 0 and its low half is the index. Depths of 1, 4 and 8 divide a byte
    // evenly, so no pixel spans two bytes.
    unsigned shift = 8 - static_cast<unsigned>(bits) - static_cast<unsigned>(bit % 8);
    unsigned index = (byte >> shift) & ((1u << bits) - 1);
    put_pixel(p.rgb, out, palette_colour(palette, index));
  }
}

bool read_pixels(std::string_view d, BmpResult& r) {
  const BitmapHeaders& h = r.headers;
  int bits = h.bits_per_pixel;
  bool top_down = h.height < 0;
  int width = h.width;
  int height = static_cast<int>(top_down ? -static_cast<long long>(h.height) : h.height);
  std::size_t row_bytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
  // Rounds up to whole 32-bit units. Five pixels of 4 bits are 20 bits: row_bytes is 3 and stride
  // is 4.
  std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  std::size_t offset = h.pixel_offset;
  std::size_t headers_end = kBitmapFileHeaderSize + h.info_size;
  // Matters for 24-bit pictures, where read_palette returns before comparing the offset with
  // anything.
  if (offset < headers_end) {
    r = failed(r, BmpStatus::kGarbled, "file is garbled: its pixels overlap its headers");
    return false;
  }
  // The last row's padding may be missing; its pixels may not.
  std::size_t need = stride * static_cast<std::size_t>(height - 1) + row_bytes;
  // The first comparison keeps the unsigned subtraction in the second from wrapping round.
  if (offset > d.size() || d.size() - offset < need) {
    r = failed(r, BmpStatus::kTruncated, "file is truncated: it ends inside its pixels");
    return false;
  }
  Picture& p = r.picture;
  p.width = width;
  p.height = height;
  // Allocated only after the data proved long enough, so a tiny file claiming a huge picture costs
  // no memory. The pixel limit caps this at 50331648 bytes.
  p.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  const auto* base = reinterpret_cast<const unsigned char*>(d.data()) + offset;
  for (int stored = 0; stored < height; ++stored) {
    // For a bottom-up picture of height 3, stored row 0 goes to y = 2 and stored row 2 to y = 0.
    int y = top_down ? stored : height - 1 - stored;
    decode_row(base + stride * static_cast<std::size_t>(stored), bits, r.palette, p, y);
  }
  return true;
}

// Lets unique_ptr close the file on every return path; it does not call its deleter for a null
// pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

BmpResult parse_bmp(std::string_view data) {
  BmpResult r;
  if (data.size() > kMaxBitmapFileBytes)
    return failed(r, BmpStatus::kTooLarge,
                  "file is too large: more than " + std::to_string(kMaxBitmapFileBytes) + " bytes");
  if (!read_headers(data, r) || !check_format(r) || !read_palette(data, r) ||
      !read_pixels(data, r))
    return r;
  return r;
}

std::string undouble_backslashes(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size() && out.size() < 255; ++i) {
    out += name[i];
    // Skips the second backslash of a pair, so three in a row become two and four also become two.
    // The 255 limit counts characters kept, not characters read.
    if (name[i] == '\\' && i + 1 < name.size() && name[i + 1] == '\\') ++i;
  }
  return out;
}

BmpResult load_bmp_file(std::string_view name) {
  std::string path = undouble_backslashes(name);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    BmpResult r;
    r.status = BmpStatus::kCannotOpen;
    r.message = std::string(kBitmapMissing);
    return r;
  }
  std::string bytes;
  char buf[65536];
  // Reads at most one byte beyond the limit. That extra byte is enough for parse_bmp to report
  // kTooLarge without the rest of the file being loaded.
  while (bytes.size() <= kMaxBitmapFileBytes) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (n == 0) break;
    bytes.append(buf, std::min(n, kMaxBitmapFileBytes + 1 - bytes.size()));
  }
  BmpResult r = parse_bmp(bytes);
  if (r.status != BmpStatus::kOk) r.message = path + ": " + r.message;
  return r;
}

}  // namespace quarn::showwin
