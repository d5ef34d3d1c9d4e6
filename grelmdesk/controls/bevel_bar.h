// The bevel-bar painter shared by the progress bar and the LED display: a bar filled with its
// base colour lifted by 153, edged with lighter and darker tones of it and the 3-D shadows.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace grelmdesk {

// Each of red, green and blue moved by `amount`, stopping at 0 and 255.
QColor shifted(const QColor& colour, int amount);

struct BevelColours {
  QColor fill;    // base + 153
  QColor light1;  // base + 51
  QColor light2;  // base + 102
  QColor dark1;   // base - 51
  QColor dark2;   // base - 102
  QColor dark_shadow;
  QColor shadow;
  QColor between_shadows;

  static BevelColours from_base(const QColor& base);
};

void paint_bevel_bar(QPainter& painter, const QRect& area, const QColor& base);

}  // namespace grelmdesk
