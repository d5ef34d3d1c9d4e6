// The soft-bump face.
#include "grelmdesk/controls/shade_face.h"

#include <algorithm>

namespace grelmdesk {
namespace {

// Computes a shaded face as palette indices plus a colour table, so recolouring a face means
// changing 256 entries and no pixels. shade_palette builds the table with this integer
// interpolation, soft_bump_face fills the pixels from soft_bump_index plus noise, and
// blended_palette derives tinted tables.
QRgb between(const QColor& from, const QColor& to, int step, int steps) {
  const auto channel = [step, steps](int a, int b) { return a + (b - a) * step / steps; };
  return qRgb(channel(from.red(), to.red()), channel(from.green(), to.green()),
              channel(from.blue(), to.blue()));
}

}  // namespace

QVector<QRgb> shade_palette(const QColor& shadow, const QColor& face, const QColor& highlight) {
  QVector<QRgb> palette(256);
  for (int i = 0; i < 128; ++i) {
    // Dividing by 127 lets both halves reach their end colours, so entries 127 and 128 are both
    // the plain face colour.
    palette[i] = between(shadow, face, i, 127);
    palette[128 + i] = between(face, highlight, i, 127);
  }
  return palette;
}

int soft_bump_index(int x, int y, int width, int height, int granularity) {
  // Runs from 128 at the left edge down to about -127 at the right, while big_y rises from top to
  // bottom. The cubes keep the middle flat near 128 and steepen toward the edges. Width and height
  // must not be 0.
  const int big_x = (width - x) * 255 / width - 127;
  const int big_y = y * 255 / height - 127;
  const int slope =
      (big_y * big_y * big_y / 16384 + big_x * big_x * big_x / 16384) * (128 - granularity) / 128 +
      128;
  // Leaves room for the noise: with granularity 8 the index ends at 247, and 247 + 8 is still 255.
  // Granularity must lie between 0 and 127.
  return std::clamp(slope, granularity, 255 - granularity);
}

QImage soft_bump_face(int width, int height, int granularity, const QVector<QRgb>& palette,
                      std::minstd_rand& random) {
  // At least one pixel each way, which also keeps the divisions in soft_bump_index valid.
  QImage face(std::max(width, 1), std::max(height, 1), QImage::Format_Indexed8);
  face.setColorTable(palette);
  std::uniform_int_distribution<int> noise(-granularity, granularity);
  for (int y = 0; y < face.height(); ++y) {
    std::uint8_t* line = face.scanLine(y);
    for (int x = 0; x < face.width(); ++x) {
      line[x] = static_cast<std::uint8_t>(std::clamp(
          soft_bump_index(x, y, face.width(), face.height(), granularity) + noise(random), 0, 255));
    }
  }
  return face;
}

QVector<QRgb> blended_palette(const QVector<QRgb>& palette, const QColor& target, int percent) {
  QVector<QRgb> blended(palette.size());
  // 0 keeps the entry and 100 gives the target; 10 percent from 100 toward 200 gives 110.
  const auto channel = [percent](int from, int to) { return from + (to - from) * percent / 100; };
  for (int i = 0; i < palette.size(); ++i) {
    const QColor from(palette[i]);
    blended[i] = qRgb(channel(from.red(), target.red()), channel(from.green(), target.green()),
                      channel(from.blue(), target.blue()));
  }
  return blended;
}

}  // namespace grelmdesk
