// Drawing and the own check state of CShadeButton.
#include "grelmdesk/controls/shade_button.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <random>

#include "grelmdesk/controls/shade_face.h"

namespace grelmdesk {
namespace {

// The face's content: inset from the edge, an icon of at most this side, then a gap, the text.
constexpr int kContentInsetX = 6;
constexpr int kContentInsetY = 2;
constexpr int kIconSide = 16;
constexpr int kIconGap = 4;

}  // namespace

// All three colour pairs start from the application palette, so the button looks native until
// set_colour is called. The faces are built last because they need colours_[0].
CShadeButton::CShadeButton(const QString& text, Kind kind, QWidget* parent)
    : QPushButton(text, parent), kind_(kind) {
  const QPalette palette = QApplication::palette();
  for (std::size_t pair = 0; pair < 3; ++pair) {
    colours_[2 * pair] = palette.color(QPalette::Button);
    colours_[2 * pair + 1] = palette.color(QPalette::ButtonText);
  }
  // The standard check state stays off; the control keeps its own.
  setCheckable(false);
  // Makes Qt repaint the button when the pointer enters or leaves.
  setAttribute(Qt::WA_Hover);
  setMinimumHeight(24);
  // Slots run in the order they were connected, and this one is connected in the constructor, so a
  // slot added later by the owner already sees the new check_state().
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (kind_ == Kind::CheckBox) {
      ticked_ = !ticked_;
      update();
    }
  });
  rebuild_faces();
}

void CShadeButton::set_shade(int type, int granularity, int highlight, int colouring,
                             const QColor& colour) {
  // Any other type leaves the whole call without effect, the colours and the other numbers
  // included.
  if (type != kSoftBump) {
    return;
  }
  granularity_ = granularity;
  highlight_ = highlight;
  colouring_ = colouring;
  colouring_colour_ = colour;
  rebuild_faces();
  update();
}

void CShadeButton::set_icons(const QIcon& first, const QIcon& second) {
  first_icon_ = first;
  second_icon_ = second;
  // The icons count in sizeHint(), so the surrounding layout has to ask for it again.
  updateGeometry();
  update();
}

void CShadeButton::set_colour(int index, const QColor& colour, bool repaint) {
  if (index < 0 || index >= static_cast<int>(colours_.size())) {
    return;
  }
  colours_[static_cast<std::size_t>(index)] = colour;
  // The background is baked into the face images, while the text colour is read at each paint and
  // needs no rebuild.
  if (index == 0) {
    rebuild_faces();
  }
  if (repaint) {
    update();
  }
}

// Bakes size, colours and granularity into two images, so paintEvent only has to copy one of them.
// It must run again whenever one of those inputs changes.
void CShadeButton::rebuild_faces() {
  const QPalette palette = QApplication::palette();
  QVector<QRgb> colours =
      shade_palette(palette.color(QPalette::Dark), colours_[0], palette.color(QPalette::Light));
  if (colouring_ > 0) {
    colours = blended_palette(colours, colouring_colour_, colouring_);
  }
  // The same noise for every rebuild, so a face does not flicker when rebuilt.
  std::minstd_rand random(static_cast<unsigned>(width() * 31 + height()));
  normal_face_ = soft_bump_face(width(), height(), granularity_, colours, random);
  // Both faces share the same pixel indices and differ only in their colour table, so the grain
  // stays put when the highlight comes and goes.
  highlight_face_ = normal_face_.copy();
  highlight_face_.setColorTable(
      blended_palette(colours, palette.color(QPalette::Highlight), highlight_));
}

void CShadeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool pressed = isDown();
  const QImage& face = over_ || pressed ? highlight_face_ : normal_face_;
  // A pressed button moves its face and content by one pixel, while the border drawn next stays in
  // place.
  painter.drawImage(pressed ? QPoint(1, 1) : QPoint(0, 0), face);
  painter.setPen(palette().color(QPalette::Shadow));
  // A one-pixel pen draws a rectangle one pixel wider and higher than given, so it is shrunk to
  // stay inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  const bool first = kind_ == Kind::CheckBox ? ticked_ : (pressed || over_);
  // The second icon is the resting or unticked one; without it the first serves every state.
  const QIcon& icon = first || second_icon_.isNull() ? first_icon_ : second_icon_;
  QRect content = rect()
                      .adjusted(kContentInsetX, kContentInsetY, -kContentInsetX, -kContentInsetY)
                      .translated(pressed ? QPoint(1, 1) : QPoint());
  if (!icon.isNull()) {
    // At height 24 the content is 20 high and the icon keeps its 16; at height 18 the content is
    // 14 and the icon shrinks to 14.
    const int side = std::min(kIconSide, content.height());
    icon.paint(&painter, QRect(content.left(), content.center().y() - side / 2, side, side),
               Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // Only the left edge moves, so centred text is centred in the space beside the icon.
    content.setLeft(content.left() + side + kIconGap);
  }
  painter.setPen(isEnabled() ? colours_[1] : palette().color(QPalette::Disabled, QPalette::Text));
  // A check box's text stands beside its box, as a check box's does; a push button's is centred.
  const int alignment =
      kind_ == Kind::CheckBox ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
  painter.drawText(content, alignment | Qt::TextShowMnemonic, text());
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

QSize CShadeButton::sizeHint() const {
  QSize hint = QPushButton::sizeHint();
  // Either icon reserves the room, since the state decides which one is drawn. A text 50 wide
  // needs 12 + 20 + 50 = 82, unless the standard hint is wider.
  const bool with_icon = !first_icon_.isNull() || !second_icon_.isNull();
  const int content = (with_icon ? kIconSide + kIconGap : 0) +
                      fontMetrics().size(Qt::TextShowMnemonic, text()).width();
  hint.setWidth(std::max(hint.width(), 2 * kContentInsetX + content));
  return hint;
}

void CShadeButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // The faces are drawn unscaled, so they must match the new size.
  rebuild_faces();
}

void CShadeButton::enterEvent(QEnterEvent* event) {
  over_ = true;
  update();
  QPushButton::enterEvent(event);
}

void CShadeButton::leaveEvent(QEvent* event) {
  over_ = false;
  update();
  QPushButton::leaveEvent(event);
}

}  // namespace grelmdesk
