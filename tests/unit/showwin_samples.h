// Sample files for the show-window readers: built here so that the tests and the fuzz
// targets' seed corpus (fuzz/corpus/rtf, fuzz/corpus/bmp) come from one place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::showwin::samples {

// Builds small BMP and RTF files in memory as byte strings. A BmpSpec describes one picture, and
// make_bmp lays it out as file header, info header, colour table and padded rows, asking the pixel
// callback for each value. The named picture functions are fixed specs passed through make_bmp,
// while the RTF samples are plain literals. The two seed functions pair these bytes with file
// names. The specs are filled by position, so reordering the fields breaks them.
struct BmpSpec {
  int width = 2;
  int height = 2;  // negative: top-down
  // Either 24 or a width that divides 8, since smaller pixels are packed without crossing a byte.
  int bits = 24;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  bool core_header = false;
  std::uint32_t colours_used = 0;
  // The value of pixel (x, y), y counted from the top: an index for paletted pictures, a
  // 0xRRGGBB colour for 24 bits.
  std::function<std::uint32_t(int x, int y)> pixel = [](int, int) { return 0u; };
};

// Low byte first, as BMP requires. The string must already reach at + 1, because nothing is grown
// here.
inline void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

inline std::string make_bmp(const BmpSpec& b) {
  int w = b.width;
  int h = b.height < 0 ? -b.height : b.height;
  std::size_t info = b.core_header ? 12 : 40;
  std::size_t entry = b.core_header ? 3 : 4;
  std::size_t table = b.palette.size() * entry;
  std::size_t offset = 14 + info + table;
  // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32
  // * 4 gives 12 bytes, 3 of them padding.
  std::size_t stride = (static_cast<std::size_t>(w) * b.bits + 31) / 32 * 4;
  // The zero fill supplies the row padding and the header fields not set below, such as
  // compression 0 (uncompressed), and gives the packed pixels clear bits to be ORed into.
  std::string s(offset + stride * h, '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 2, static_cast<std::uint32_t>(s.size()));
  put32(s, 10, static_cast<std::uint32_t>(offset));
  put32(s, 14, static_cast<std::uint32_t>(info));
  if (b.core_header) {
    put16(s, 18, w);
    put16(s, 20, h);
    put16(s, 22, 1);
    put16(s, 24, b.bits);
  } else {
    put32(s, 18, static_cast<std::uint32_t>(w));
    // The sign is kept here: a negative height is what marks the rows as top-down.
    put32(s, 22, static_cast<std::uint32_t>(b.height));
    put16(s, 26, 1);
    put16(s, 28, b.bits);
    put32(s, 46, b.colours_used);
  }
  // Entries are stored blue, green, red; the fourth byte of a 4-byte entry stays zero.
  for (std::size_t i = 0; i < b.palette.size(); ++i) {
    std::size_t at = 14 + info + i * entry;
    s[at] = static_cast<char>(b.palette[i] & 0xFF);
    s[at + 1] = static_cast<char>((b.palette[i] >> 8) & 0xFF);
    s[at + 2] = static_cast<char>((b.palette[i] >> 16) & 0xFF);
  }
  for (int stored = 0; stored < h; ++stored) {
    // Without a negative height the bottom row is stored first: for h = 2, stored row 0 holds y =
    // 1.
    int y = b.height < 0 ? stored : h - 1 - stored;
    std::size_t row = offset + stride * stored;
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = b.pixel(x, y);
      if (b.bits == 24) {
        std::size_t at = row + 3 * x;
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        s[at + 2] = static_cast<char>((v >> 16) & 0xFF);
      } else {
        std::size_t bit = static_cast<std::size_t>(x) * b.bits;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        // The value is not masked, so an index too large for the width would spill into its
        // neighbour.
        int shift = 8 - b.bits - static_cast<int>(bit % 8);
        s[row + bit / 8] = static_cast<char>(static_cast<unsigned char>(s[row + bit / 8]) |
                                             (v << shift));
      }
    }
  }
  return s;
}

// A 3 by 2 picture of 24 bits: red, green, blue over white, black, grey (padding in rows).
inline std::string rgb_3x2() {
  static const std::uint32_t kPixels[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF},
                                              {0xFFFFFF, 0x000000, 0x808080}};
  return make_bmp({3, 2, 24, {}, false, 0, [](int x, int y) { return kPixels[y][x]; }});
}

// 5 by 3, 4 bits, a 3-colour table (colours used 3), pixel (x, y) = (x + y) % 3.
inline std::string paletted4_5x3_top_down() {
  // The top row has indexes 0 1 2 0 1, stored as 01 20 10 00.
  return make_bmp({5, -3, 4, {0x112233, 0x445566, 0x778899}, false, 3,
                   [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); }});
}

// 9 by 2, 1 bit, black and white, a checkerboard.
inline std::string mono_9x2() {
  // The ninth pixel spills into a second byte, so the lower row is stored as AA 80 00 00.
  return make_bmp({9, 2, 1, {0x000000, 0xFFFFFF}, false, 0,
                   [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); }});
}

// 4 by 4, 8 bits, 256-entry grey ramp, pixel = 16 * (4y + x).
inline std::string grey8_4x4() {
  std::vector<std::uint32_t> ramp;
  for (std::uint32_t i = 0; i < 256; ++i) ramp.push_back(i * 0x010101);
  return make_bmp({4, 4, 8, ramp, false, 0,
                   [](int x, int y) { return static_cast<std::uint32_t>(16 * (4 * y + x)); }});
}

inline std::string rtf_styles() {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}\n"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
         "\\pard\\plain Plain {\\b bold} {\\i\\cf1 red italic}\\par\n"
         "{\\ul under}\\ulnone  \\f1\\fs20 small\\tab end\\line next}";
}

inline std::string rtf_escapes() {
  return "{\\rtf1 caf\\'e9 \\u8364?euro \\{brace\\} back\\\\slash{\\*\\generator x;}"
         "{\\info{\\title t}}done}";
}

inline std::vector<std::pair<std::string, std::string>> rtf_seeds() {
  return {{"styles.rtf", rtf_styles()}, {"escapes.rtf", rtf_escapes()}};
}

// The last entry is the one sample with the 12-byte core header and its 3-byte colour entries, so
// its pixels start at 14 + 12 + 6 = 32.
inline std::vector<std::pair<std::string, std::string>> bmp_seeds() {
  return {{"rgb24.bmp", rgb_3x2()},
          {"pal4_topdown.bmp", paletted4_5x3_top_down()},
          {"mono1.bmp", mono_9x2()},
          {"grey8.bmp", grey8_4x4()},
          {"core1.bmp", make_bmp({2, 2, 1, {0x102030, 0x405060}, true, 0,
                                  [](int x, int) { return static_cast<std::uint32_t>(x); }})}};
}

}  // namespace quarn::showwin::samples
