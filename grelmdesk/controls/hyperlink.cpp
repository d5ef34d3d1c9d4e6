// Following and drawing the link.
#include "grelmdesk/controls/hyperlink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/shell.h"

namespace grelmdesk {
namespace {

struct LinkColours {
  QColor unvisited;
  QColor visited;
  QColor focused;
};

// Blue, purple and teal on light backgrounds; on dark ones the palette's link colours, or light
// forms of the same three where the palette's would not stand out.
LinkColours link_colours(const QPalette& palette) {
  if (palette.color(QPalette::Window).lightness() >= 128) {
    return {QColor(0, 0, 255), QColor(128, 0, 128), QColor(0, 128, 128)};
  }
  const auto readable = [](const QColor& wanted, const QColor& fallback) {
    return wanted.lightness() >= 140 ? wanted : fallback;
  };
  return {readable(palette.color(QPalette::Link), QColor(120, 170, 255)),
          readable(palette.color(QPalette::LinkVisited), QColor(200, 150, 255)),
          QColor(110, 220, 220)};
}

}  // namespace

CHyperLink::CHyperLink(const QString& address, const QFont& link_font, QWidget* parent)
    : QLabel(address, parent), address_(address) {
  setFont(link_font);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab as well as by a click; Space or Enter follows it.
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(address);
  setAccessibleDescription(QStringLiteral("Opens the maker's web page"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(fontMetrics().horizontalAdvance(address_) + 4);
}

QColor CHyperLink::text_colour() const {
  const LinkColours colours = link_colours(palette());
  if (hasFocus()) {
    return colours.focused;
  }
  return followed_ ? colours.visited : colours.unvisited;
}

void CHyperLink::follow() {
  if (!grelm::platform::shell_open_address(address_.toStdString())) {
    QApplication::beep();
    return;
  }
  followed_ = true;
  update();
}

void CHyperLink::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(text_colour());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, address_);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    setFocus(Qt::MouseFocusReason);
  }
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    follow();
  }
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    follow();
    return;
  }
  QLabel::keyPressEvent(event);
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

}  // namespace grelmdesk
