// Player icons drawn from a few shapes: triangles, bars and a square.
#include "grelmdesk/player/player_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace grelmdesk {
namespace {

enum class Glyph { Play, Stop, Pause, Previous, Next, Back, Forward, Hide };

struct IconResource {
  int id;
  Glyph glyph;
  bool lit;
};

constexpr std::array<IconResource, 15> kIcons{{
    {159, Glyph::Play, true},
    {160, Glyph::Play, false},
    {161, Glyph::Stop, true},
    {162, Glyph::Stop, false},
    {163, Glyph::Next, true},
    {164, Glyph::Next, false},
    {165, Glyph::Previous, true},
    {166, Glyph::Previous, false},
    {167, Glyph::Forward, false},
    {168, Glyph::Pause, false},
    {169, Glyph::Back, true},
    {170, Glyph::Back, false},
    {171, Glyph::Forward, true},
    {172, Glyph::Pause, true},
    {173, Glyph::Hide, true},
}};

constexpr int kSize = 32;

// A triangle pointing right (or left) whose tip is at x + w (or x).
QPainterPath triangle(qreal x, qreal w, bool right) {
  QPainterPath path;
  const qreal tip = right ? x + w : x;
  const qreal base = right ? x : x + w;
  path.moveTo(base, 7);
  path.lineTo(tip, 16);
  path.lineTo(base, 25);
  path.closeSubpath();
  return path;
}

QPainterPath glyph_path(Glyph glyph) {
  QPainterPath path;
  switch (glyph) {
    case Glyph::Play:
      path = triangle(9, 16, true);
      break;
    case Glyph::Stop:
      path.addRect(8, 8, 16, 16);
      break;
    case Glyph::Pause:
      path.addRect(8, 7, 6, 18);
      path.addRect(18, 7, 6, 18);
      break;
    case Glyph::Previous:
      path.addRect(6, 7, 4, 18);
      path.addPath(triangle(10, 16, false));
      break;
    case Glyph::Next:
      path = triangle(6, 16, true);
      path.addRect(22, 7, 4, 18);
      break;
    case Glyph::Back:
      path = triangle(2, 14, false);
      path.addPath(triangle(15, 14, false));
      break;
    case Glyph::Forward:
      path = triangle(2, 14, true);
      path.addPath(triangle(15, 14, true));
      break;
    case Glyph::Hide:
      path.addRect(7, 20, 18, 5);
      break;
  }
  return path;
}

}  // namespace

QIcon player_icon(int id) {
  for (const IconResource& icon : kIcons) {
    if (icon.id != id) continue;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(icon.lit ? QColor(60, 200, 60) : QColor(70, 70, 70));
    painter.drawPath(glyph_path(icon.glyph));
    return QIcon(pixmap);
  }
  return {};
}

}  // namespace grelmdesk
