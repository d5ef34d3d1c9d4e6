// Painting the LED display into an off-screen image, then onto the control.
#include "grelmdesk/controls/led_display.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "grelmdesk/controls/bevel_bar.h"
#include "grelmdesk/controls/led_layout.h"

namespace grelmdesk {
namespace {

const QColor kBarEmpty(0, 0, 0);
const QColor kBarFilled(0, 100, 0);

// Segment strokes of a cell whose top-left corner is (x, top).
void draw_segments(QPainter& painter, std::uint8_t bits, int x, int top, const LedMetrics& m) {
  const int t = m.thickness;
  const int l = m.length;
  const auto stroke = [&painter](int x1, int y1, int x2, int y2) {
    painter.drawLine(x1, y1, x2, y2);
  };
  const int left = x + t;
  const int right = x + t + l;
  const int upper = top + t;
  const int middle = top + t + l;
  const int lower = top + t + 2 * l;
  if (bits & kSegTop) stroke(left + 1, upper, right - 1, upper);
  if (bits & kSegUpperRight) stroke(right, upper + 1, right, middle - 1);
  if (bits & kSegLowerRight) stroke(right, middle + 1, right, lower - 1);
  if (bits & kSegBottom) stroke(left + 1, lower, right - 1, lower);
  if (bits & kSegLowerLeft) stroke(left, middle + 1, left, lower - 1);
  if (bits & kSegUpperLeft) stroke(left, upper + 1, left, middle - 1);
  if (bits & kSegMiddle) stroke(left + 1, middle, right - 1, middle);
}

}  // namespace

CLedDisplay::CLedDisplay(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(60, 24);
}

void CLedDisplay::set_text(const std::string& text) {
  text_ = text;
  update();
}

void CLedDisplay::set_bar_range(float minimum, float maximum) {
  bar_minimum_ = minimum;
  bar_maximum_ = maximum;
}

QColor CLedDisplay::dim_colour() const {
  return QColor(segment_colour_.red() / 3, segment_colour_.green() / 3, segment_colour_.blue() / 3);
}

void CLedDisplay::paintEvent(QPaintEvent*) {
  // Drawn at the screen's device pixels, so the segments stay sharp on HiDPI screens.
  const qreal scale = devicePixelRatioF();
  QImage buffer(size() * scale, QImage::Format_RGB32);
  buffer.setDevicePixelRatio(scale);
  buffer.fill(background_);
  QPainter painter(&buffer);
  const LedMetrics metrics = led_metrics(height(), bar_shown_);
  const int top = 1;
  for (const LedCell& cell : led_layout(text_, cells_, metrics)) {
    if (cell.character == ':') {
      painter.setPen(QPen(segment_colour_, metrics.thickness, Qt::SolidLine, Qt::FlatCap));
      const int x = cell.x + metrics.thickness;
      const int dot = std::max(1, metrics.thickness);
      painter.drawLine(x, top + metrics.length, x, top + metrics.length + dot);
      painter.drawLine(x, top + 2 * metrics.length + metrics.thickness, x,
                       top + 2 * metrics.length + metrics.thickness + dot);
      continue;
    }
    if (dim_segments_) {
      painter.setPen(QPen(dim_colour(), metrics.thickness, Qt::SolidLine, Qt::FlatCap));
      draw_segments(painter, 0xFE, cell.x, top, metrics);
    }
    painter.setPen(QPen(segment_colour_, metrics.thickness, Qt::SolidLine, Qt::FlatCap));
    if (cell.character == '.') {
      const int x = cell.x + metrics.thickness + metrics.length / 2;
      const int y = top + metrics.thickness + 2 * metrics.length;
      painter.drawLine(x, y, x + metrics.thickness, y);
    } else {
      draw_segments(painter, led_segments(cell.character), cell.x, top, metrics);
    }
  }
  if (bar_shown_) {
    const QRect bar(0, height() - bar_height_, width(), bar_height_);
    paint_bevel_bar(painter, bar, kBarEmpty);
    const int range = static_cast<int>(std::abs(bar_maximum_ * 100 - bar_minimum_ * 100));
    if (range > 0) {
      const double fraction = (bar_value_ * 100 - bar_minimum_ * 100) / range;
      paint_bevel_bar(
          painter,
          QRect(0, bar.top(), static_cast<int>(std::clamp(fraction, 0.0, 1.0) * width()),
                bar_height_),
          kBarFilled);
    }
  }
  painter.end();
  QPainter(this).drawImage(0, 0, buffer);
}

void CLedDisplay::mousePressEvent(QMouseEvent* event) {
  if (mouse_adjust_ && bar_shown_) {
    adjust_to(static_cast<int>(event->position().x()));
  }
  QLabel::mousePressEvent(event);
}

void CLedDisplay::mouseMoveEvent(QMouseEvent* event) {
  if (mouse_adjust_ && bar_shown_ && (event->buttons() & Qt::LeftButton)) {
    adjust_to(static_cast<int>(event->position().x()));
  }
  QLabel::mouseMoveEvent(event);
}

void CLedDisplay::adjust_to(int x) {
  const double fraction = std::clamp(static_cast<double>(x) / std::max(1, width()), 0.0, 1.0);
  bar_value_ = static_cast<float>(bar_minimum_ + fraction * (bar_maximum_ - bar_minimum_));
  update();
}

}  // namespace grelmdesk
