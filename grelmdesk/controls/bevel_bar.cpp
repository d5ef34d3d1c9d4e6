// Bevel bars: fill, then a two-pixel lighter top-left edge and darker bottom-right edge.
#include "grelmdesk/controls/bevel_bar.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace grelmdesk {

QColor shifted(const QColor& colour, int amount) {
  const auto channel = [amount](int value) { return std::clamp(value + amount, 0, 255); };
  return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

BevelColours BevelColours::from_base(const QColor& base) {
  const QPalette palette = QApplication::palette();
  BevelColours colours;
  colours.fill = shifted(base, 153);
  colours.light1 = shifted(base, 51);
  colours.light2 = shifted(base, 102);
  colours.dark1 = shifted(base, -51);
  colours.dark2 = shifted(base, -102);
  colours.dark_shadow = palette.color(QPalette::Shadow);
  colours.shadow = palette.color(QPalette::Dark);
  colours.between_shadows = QColor((colours.dark_shadow.red() + colours.shadow.red()) / 2,
                                   (colours.dark_shadow.green() + colours.shadow.green()) / 2,
                                   (colours.dark_shadow.blue() + colours.shadow.blue()) / 2);
  return colours;
}

void paint_bevel_bar(QPainter& painter, const QRect& area, const QColor& base) {
  if (area.isEmpty()) {
    return;
  }
  const BevelColours colours = BevelColours::from_base(base);
  painter.fillRect(area, colours.fill);
  if (area.width() < 4 || area.height() < 4) {
    return;
  }
  const QRect inner = area.adjusted(1, 1, -1, -1);
  painter.setPen(colours.light2);
  painter.drawLine(inner.topLeft(), inner.topRight());
  painter.drawLine(inner.topLeft(), inner.bottomLeft());
  painter.setPen(colours.light1);
  painter.drawLine(inner.topLeft() + QPoint(1, 1), inner.topRight() + QPoint(-1, 1));
  painter.setPen(colours.dark1);
  painter.drawLine(inner.bottomLeft() + QPoint(1, -1), inner.bottomRight() + QPoint(-1, -1));
  painter.setPen(colours.dark2);
  painter.drawLine(inner.bottomLeft(), inner.bottomRight());
  painter.drawLine(inner.topRight(), inner.bottomRight());
  painter.setPen(colours.between_shadows);
  painter.drawLine(area.topLeft(), area.topRight());
  painter.drawLine(area.topLeft(), area.bottomLeft());
  painter.setPen(colours.dark_shadow);
  painter.drawLine(area.bottomLeft(), area.bottomRight());
  painter.drawLine(area.topRight(), area.bottomRight());
}

}  // namespace grelmdesk
