// Where the LED display draws: segment metrics from the height, and each character's place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace grelmdesk {

enum LedSegment : std::uint8_t {
  kSegTop = 0x80,
  kSegUpperRight = 0x40,
  kSegLowerRight = 0x20,
  kSegBottom = 0x10,
  kSegLowerLeft = 0x08,
  kSegUpperLeft = 0x04,
  kSegMiddle = 0x02,
};

struct LedMetrics {
  int thickness;  // 6 % of the usable height, at least 1
  int length;     // 35 % of it, at least 1
};

struct LedCell {
  char character;
  int x;
};

// `height` is the client height; the bar, when shown, takes 8 pixels of it.
LedMetrics led_metrics(int height, bool bar_shown);
// The seven-segment bits of a digit or '-'; 0 for anything else.
std::uint8_t led_segments(char character);
// The text left-padded with blanks to `cells` characters, each with its x position.
std::vector<LedCell> led_layout(const std::string& text, int cells, const LedMetrics& metrics);

}  // namespace grelmdesk
