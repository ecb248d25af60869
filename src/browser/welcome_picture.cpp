#include "browser/welcome_picture.h"

#include <cstdint>

namespace quarn {
namespace {

// 5 by 7 block letters, one row a byte, the high bit of the low five on the left.
constexpr std::uint8_t kGlyphs[5][7] = {
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},  // N
};
constexpr int kCell = 10;  // pixels per glyph dot

void put(platform::Image& img, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 3;
  img.rgb[i] = r;
  img.rgb[i + 1] = g;
  img.rgb[i + 2] = b;
}

}  // namespace

platform::Image welcome_picture() {
  platform::Image img;
  img.width = kWelcomeWidth;
  img.height = kWelcomeHeight;
  img.rgb.assign(static_cast<std::size_t>(img.width) * img.height * 3, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      put(img, x, y, static_cast<std::uint8_t>(20 + x / 8), static_cast<std::uint8_t>(40 + y / 4),
          static_cast<std::uint8_t>(120 + y / 2));
  // A frame in four colours, one for each column of the Browser.
  const std::uint8_t frame[4][3] = {{230, 80, 60}, {240, 190, 50}, {90, 190, 90}, {80, 150, 230}};
  for (int x = 0; x < img.width; ++x)
    for (int t = 0; t < 6; ++t) {
      const std::uint8_t* c = frame[x * 4 / img.width];
      put(img, x, t, c[0], c[1], c[2]);
      put(img, x, img.height - 1 - t, c[0], c[1], c[2]);
    }
  int text_w = 5 * 6 * kCell - kCell;
  int x0 = (img.width - text_w) / 2;
  int y0 = (img.height - 7 * kCell) / 2;
  for (int g = 0; g < 5; ++g)
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        if ((kGlyphs[g][row] & (0x10 >> col)) == 0) continue;
        for (int dy = 1; dy < kCell; ++dy)
          for (int dx = 1; dx < kCell; ++dx)
            put(img, x0 + (g * 6 + col) * kCell + dx, y0 + row * kCell + dy, 250, 250, 245);
      }
  return img;
}

}  // namespace quarn
