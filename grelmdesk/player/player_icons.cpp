// Player icons drawn from a few shapes: triangles, bars and a square.
#include "grelmdesk/player/player_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace grelmdesk {
namespace {

// Turns a resource number into an icon painted at run time. player_icon finds the number in
// kIcons, takes its colours from the palette, and has glyph_pixmap paint the shape at scales one
// and two for both the normal and the disabled state. The paths are laid out in a fixed square of
// 32 points, so the scale changes the sharpness and not the shape.
enum class Glyph { Play, Stop, Pause, Previous, Next, Back, Forward, Hide };

struct IconResource {
  int id;
  Glyph glyph;
  bool lit;
};

// The numbers must agree with those the player window asks for. Lit and dim forms are not always
// neighbours: Forward is 171 and 167, Pause 172 and 168.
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
  // triangle(9, 16, true) has its base at x 9 and its tip at x 25, centred on y 16.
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
      // The bar covers x 6 to 10, so the triangle's tip at 10 touches it.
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

QPixmap glyph_pixmap(Glyph glyph, int scale, const QPen& outline, const QBrush& fill) {
  QPixmap pixmap(kSize * scale, kSize * scale);
  // Set before the painter opens, so that drawing stays in points: scale 2 gives 64 by 64 pixels
  // but the same 32-point coordinates.
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(outline);
  painter.setBrush(fill);
  painter.drawPath(glyph_path(glyph));
  return pixmap;
}

}  // namespace

QIcon player_icon(int id, const QPalette& palette) {
  for (const IconResource& icon : kIcons) {
    if (icon.id != id) continue;
    const QColor text = palette.color(QPalette::Active, QPalette::ButtonText);
    // Light text implies a dark theme, which needs the brighter green.
    const QColor lit = text.lightness() > 128 ? QColor(110, 230, 110) : QColor(30, 160, 40);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    QIcon result;
    for (const int scale : {1, 2}) {
      result.addPixmap(glyph_pixmap(icon.glyph, scale, QPen(text, 1), icon.lit ? lit : text),
                       QIcon::Normal);
      result.addPixmap(glyph_pixmap(icon.glyph, scale, QPen(disabled, 1.5), Qt::NoBrush),
                       QIcon::Disabled);
    }
    return result;
  }
  return {};
}

}  // namespace grelmdesk
