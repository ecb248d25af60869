#include "showwin/window_size.h"

#include <algorithm>

namespace quarn::showwin {
namespace {

constexpr std::size_t kMaxMeasuredBytes = 256;
constexpr std::size_t kRichLineLead = 5;
constexpr int kMaxWidth = 450;
constexpr int kMinHeight = 100;
constexpr int kMaxHeight = 600;
constexpr int kWidthMargin = 30;

std::string_view measured_part(std::string_view line, bool rich) {
  line = line.substr(0, std::min(line.size(), kMaxMeasuredBytes));
  if (rich && !line.starts_with("\\par")) line = line.substr(0, std::min(line.size(), kRichLineLead));
  return line;
}

}  // namespace

Extent estimate_show_window_size(std::string_view raw, bool rich, const MeasureLine& measure) {
  int width = 0;
  // The increments turn negative once 0.2 * k passes a line's height + 1; a long file can
  // drive the sum far below zero before it is clamped, so it is kept wide.
  long long height = 0;
  long long k = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= raw.size(); ++i) {
    bool end_of_data = i == raw.size();
    if (!end_of_data && raw[i] != '\r' && raw[i] != '\n') continue;
    Extent e = measure(measured_part(raw.substr(start, i - start), rich));
    width = std::max(width, e.width);
    if (end_of_data) break;
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    // Toward zero, as the conversion of the floating value does.
    height += static_cast<long long>(e.height + 1 - 0.2 * k);
    k += rich ? 1 : 2;
    start = i + 1;
  }
  width = std::min(width, kMaxWidth);
  int h = static_cast<int>(std::clamp<long long>(height, kMinHeight, kMaxHeight));
  return {width + kWidthMargin, h};
}

}  // namespace quarn::showwin
