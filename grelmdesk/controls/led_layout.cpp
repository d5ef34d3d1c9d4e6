// Segment metrics and character advance of the LED display.
#include "grelmdesk/controls/led_layout.h"

#include <algorithm>

namespace grelmdesk {
namespace {

// Turns a height and a text into segment sizes and x positions without drawing anything; the
// metrics are worked out first because led_layout spaces the characters by them.
constexpr int kBarTaken = 8;

}  // namespace

LedMetrics led_metrics(int height, bool bar_shown) {
  // Height 58 with the bar leaves 50, giving thickness 3 and length 17; a tiny or negative height
  // still gives 1 and 1.
  const int usable = height - (bar_shown ? kBarTaken : 0);
  return LedMetrics{std::max(1, usable * 6 / 100), std::max(1, usable * 35 / 100)};
}

std::uint8_t led_segments(char character) {
  static constexpr std::uint8_t kDigits[10] = {0xFC, 0x60, 0xDA, 0xF2, 0x66,
                                               0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
  if (character >= '0' && character <= '9') {
    return kDigits[character - '0'];
  }
  return character == '-' ? kSegMiddle : 0;
}

std::vector<LedCell> led_layout(const std::string& text, int cells, const LedMetrics& metrics) {
  std::string padded = text;
  // A text longer than `cells` is kept whole, never cut.
  if (static_cast<int>(padded.size()) < cells) {
    padded.insert(0, static_cast<std::size_t>(cells) - padded.size(), ' ');
  }
  std::vector<LedCell> layout;
  int x = 0;
  for (std::size_t i = 0; i < padded.size(); ++i) {
    if (i > 0) {
      // With thickness 3 and length 17, "1:23" lands at 0, 20, 38 and 67.
      if (padded[i] == ':') {
        x += metrics.thickness + metrics.length;
      } else if (padded[i - 1] == ':') {
        x += metrics.length + 1;
      } else {
        x += metrics.length + 4 * metrics.thickness;
      }
    }
    layout.push_back(LedCell{padded[i], x});
  }
  return layout;
}

}  // namespace grelmdesk
