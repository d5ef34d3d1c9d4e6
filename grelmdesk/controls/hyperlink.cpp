// Following and drawing the link.
#include "grelmdesk/controls/hyperlink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/shell.h"

namespace grelmdesk {
namespace {

const QColor kUnvisited(0, 0, 255);
const QColor kVisited(128, 0, 128);
const QColor kFocused(0, 128, 128);

}  // namespace

CHyperLink::CHyperLink(const QString& address, const QFont& link_font, QWidget* parent)
    : QLabel(address, parent), address_(address) {
  setFont(link_font);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::ClickFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(fontMetrics().horizontalAdvance(address_) + 4);
}

QColor CHyperLink::text_colour() const {
  if (hasFocus()) {
    return kFocused;
  }
  return followed_ ? kVisited : kUnvisited;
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
  if (event->key() == Qt::Key_Space) {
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
