// The progress bar's painting.
#include "grelmdesk/controls/text_progress.h"

#include <QApplication>
#include <QPainter>

#include "grelmdesk/controls/bevel_bar.h"

namespace grelmdesk {
namespace {

// Paints a progress bar from its own position and range, not from the value and range of
// QProgressBar. Setters store state and ask for a paint; paintEvent then derives the filled width
// and the text afresh. The last filled width is remembered so that set_position can skip paints
// that would not move the bar's edge, and -1 marks it as unknown.
const QColor kEmptyBase(0, 0, 0);
const QColor kFilledBase(0, 100, 0);

// Works in double because the difference of two 32-bit limits can overflow an int. The range must
// not be empty, and a position outside it gives a result below 0 or above 1.
double fraction_of(std::int32_t position, std::int32_t minimum, std::int32_t maximum) {
  return (static_cast<double>(position) - minimum) / (static_cast<double>(maximum) - minimum);
}

}  // namespace

std::optional<int> progress_filled_width(std::int32_t position, std::int32_t minimum,
                                         std::int32_t maximum, int width) {
  if (minimum >= maximum) {
    return std::nullopt;
  }
  // Not clamped here: position 25 of 0 to 100 at width 210 gives 52, but position 200 gives 420.
  return static_cast<int>(fraction_of(position, minimum, maximum) * width);
}

QString progress_text(std::int32_t position, std::int32_t minimum, std::int32_t maximum,
                      const QString& custom) {
  if (!custom.isEmpty()) {
    return custom;
  }
  // Rounding toward zero keeps 299 of 300 at 99%.
  return QString::asprintf("%d%%",
                           static_cast<int>(fraction_of(position, minimum, maximum) * 100.0));
}

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent)
    : QProgressBar(parent),
      text_colour_(QApplication::palette().color(QPalette::ButtonText)),
      second_text_colour_(QApplication::palette().color(QPalette::Base)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::set_range(std::int32_t minimum, std::int32_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  // Makes the next set_position repaint even if the new range happens to give the same width.
  last_filled_width_ = -1;
  update();
}

std::int32_t CTextProgressCtrl::set_position(std::int32_t position) {
  const std::int32_t old = position_;
  position_ = position;
  const int filled = progress_filled_width(position_, minimum_, maximum_, width()).value_or(-1);
  // At width 200 and range 0 to 1000, positions 101 to 104 all fill 20 pixels and cause one paint
  // at most. repaint() draws at once, so progress shows even while the caller keeps the event loop
  // waiting.
  if (filled != last_filled_width_) {
    last_filled_width_ = filled;
    repaint();
  }
  return old;
}

void CTextProgressCtrl::show_text(bool show) {
  if (show != show_text_) {
    show_text_ = show;
    update();
  }
}

void CTextProgressCtrl::set_custom_text(const QString& text) {
  custom_text_ = text;
  update();
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
  const std::optional<int> filled = progress_filled_width(position_, minimum_, maximum_, width());
  if (!filled) {
    return;
  }
  QPainter painter(this);
  paint_bevel_bar(painter, rect(), kEmptyBase);
  const QRect filled_part(0, 0, std::clamp(*filled, 0, width()), height());
  paint_bevel_bar(painter, filled_part, kFilledBase);
  if (!show_text_) {
    return;
  }
  const QString text = progress_text(position_, minimum_, maximum_, custom_text_);
  // The same text is drawn twice at the same place, each time clipped to one part, so a letter
  // crossing the edge changes colour exactly there.
  painter.setClipRect(filled_part);
  painter.setPen(second_text_colour_);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.setClipRect(QRect(filled_part.right() + 1, 0, width(), height()));
  painter.setPen(text_colour_);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
  // The remembered width was measured against the old size.
  last_filled_width_ = -1;
  QProgressBar::resizeEvent(event);
}

}  // namespace grelmdesk
