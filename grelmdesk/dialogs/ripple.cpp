// The ripple's wave step and its rendering.
#include "grelmdesk/dialogs/ripple.h"

#include <algorithm>

namespace grelmdesk {

// Runs a water ripple as integer heights on a grid and draws a picture through it. The two fields
// take turns: step() writes the next heights over the older field and swaps, while drop(),
// render() and at_rest() work on the current one. Border cells stay zero because nothing writes to
// them, so step() can read eight neighbours without range checks.
Ripple::Ripple(int width, int height)
    : width_(width),
      height_(height),
      fields_{std::vector<std::int32_t>(static_cast<std::size_t>(width * height)),
              std::vector<std::int32_t>(static_cast<std::size_t>(width * height))} {}

void Ripple::drop(int centre_x, int centre_y, int radius, int depth) {
  std::vector<std::int32_t>& field = fields_[current_];
  for (int j = -radius; j <= radius; ++j) {
    for (int i = -radius; i <= radius; ++i) {
      const int x = centre_x + i;
      const int y = centre_y + j;
      // The comparison is strict: radius 1 touches the centre cell alone, radius 0 nothing.
      if (i * i + j * j < radius * radius && x > 0 && x < width_ - 1 && y > 0 && y < height_ - 1) {
        field[index(x, y)] += depth;
      }
    }
  }
}

void Ripple::step() {
  const std::vector<std::int32_t>& h = fields_[current_];
  std::vector<std::int32_t>& g = fields_[1 - current_];
  for (int y = 1; y < height_ - 1; ++y) {
    for (int x = 1; x < width_ - 1; ++x) {
      const std::int32_t neighbours = h[index(x - 1, y - 1)] + h[index(x, y - 1)] +
                                      h[index(x + 1, y - 1)] + h[index(x - 1, y)] +
                                      h[index(x + 1, y)] + h[index(x - 1, y + 1)] +
                                      h[index(x, y + 1)] + h[index(x + 1, y + 1)];
      // g still holds the heights before h, and a cell reads just its own old value there, so it
      // can be overwritten in place. A lone 256 gives a flat neighbour 256 >> 2 = 64, damped by 64
      // >> 5 = 2 to 62.
      std::int32_t n = (neighbours >> 2) - g[index(x, y)];
      n -= n >> 5;
      g[index(x, y)] = n;
    }
  }
  current_ = 1 - current_;
}

QImage Ripple::render(const QImage& picture) const {
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  QImage shown(width_, height_, QImage::Format_RGB32);
  const std::vector<std::int32_t>& h = current();
  for (int y = 0; y < height_; ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < width_; ++x) {
      const std::int32_t here = h[index(x, y)];
      const std::int32_t dx = x + 1 < width_ ? here - h[index(x + 1, y)] : 0;
      const std::int32_t dy = y + 1 < height_ ? here - h[index(x, y + 1)] : 0;
      // A slope dx of 40 at x = 10 fetches column 15 and darkens the pixel by 40; a negative slope
      // brightens it.
      const int sx = std::clamp(x + (dx >> 3), 0, width_ - 1);
      const int sy = std::clamp(y + (dy >> 3), 0, height_ - 1);
      const QRgb pixel = source.pixel(sx, sy);
      const auto channel = [dx](int value) { return std::clamp(value - dx, 0, 255); };
      line[x] = qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
    }
  }
  return shown;
}

bool Ripple::at_rest() const {
  return std::all_of(current().begin(), current().end(), [](std::int32_t v) { return v == 0; });
}

}  // namespace grelmdesk
