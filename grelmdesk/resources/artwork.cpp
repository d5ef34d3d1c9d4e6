// Pictures drawn with plain shapes, without smoothing so the magenta background stays a clean
// key colour around them.
#include "grelmdesk/resources/artwork.h"

#include <QBitmap>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace grelmdesk {
namespace {

// Paints the program's pictures at run time and cuts icons out of them. strip_of lays glyphs side
// by side on a magenta ground, and icons_from_strips slices such strips into squares, makes the
// magenta transparent and joins slices from the same position into one icon. Single icons take the
// same path with a strip of one glyph. The splash and about pictures are painted directly and
// smoothed, so they pass draw_disc a hole colour of their own.
const QColor kKey(255, 0, 255);
const QColor kOutline(40, 40, 40);
const QColor kDiscSilver(200, 205, 215);
const QColor kDiscBlue(60, 110, 200);
const QColor kFolderYellow(240, 200, 70);
const QColor kArrowGreen(30, 150, 60);
const QColor kRed(200, 40, 40);

// The order here has no effect; a glyph's place in a strip comes from the lists in toolbar_strip
// and menu_strip.
enum class Glyph {
  Disc,
  Folder,
  Ripper,
  Insert,
  Eject,
  Settings,
  LargeIcons,
  SmallIcons,
  Details,
  About,
  NewCategory,
  AddImage,
  Help,
  DeleteImage,
  DeleteCategory,
};

// Painted from back to front: the silver disc, a blue one inset by 20 percent on each side, then
// the hole. The default hole is the key colour, which turns transparent once the strip is sliced.
void draw_disc(QPainter& p, const QRectF& r, const QColor& hole = kKey) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kDiscSilver);
  p.drawEllipse(r);
  p.setBrush(kDiscBlue);
  p.drawEllipse(r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2));
  p.setBrush(hole);
  const QPointF c = r.center();
  p.drawEllipse(c, r.width() * 0.1, r.height() * 0.1);
}

// The tab goes first because the body overlaps it: the tab spans 15 to 35 percent of the height
// and the body starts at 30.
void draw_folder(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kFolderYellow.darker(120));
  p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.15, r.width() * 0.45, r.height() * 0.2));
  p.setBrush(kFolderYellow);
  p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width() - 1, r.height() * 0.6));
}

// Draws over the lower right corner of a glyph that is already there, so it has to come after the
// base shape.
void draw_mark(QPainter& p, const QRectF& r, const QColor& colour, bool cross) {
  // The floor of 2 keeps the mark visible when r is less than 12 wide.
  p.setPen(QPen(colour, std::max(2.0, r.width() / 6)));
  const QRectF m(r.right() - r.width() * 0.45, r.bottom() - r.height() * 0.45, r.width() * 0.4,
                 r.height() * 0.4);
  if (cross) {
    p.drawLine(m.topLeft(), m.bottomRight());
    p.drawLine(m.topRight(), m.bottomLeft());
  } else {
    p.drawLine(QPointF(m.center().x(), m.top()), QPointF(m.center().x(), m.bottom()));
    p.drawLine(QPointF(m.left(), m.center().y()), QPointF(m.right(), m.center().y()));
  }
}

// Seven points, starting at the shaft's top left: the shaft is w wide, the head twice that, and
// the tip lies at 60 percent of the height, leaving room for the disc that Insert draws beneath.
void draw_arrow_down(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kArrowGreen);
  const double x = r.center().x();
  const double w = r.width() * 0.22;
  QPolygonF arrow;
  arrow << QPointF(x - w / 2, r.top()) << QPointF(x + w / 2, r.top())
        << QPointF(x + w / 2, r.top() + r.height() * 0.35)
        << QPointF(x + w, r.top() + r.height() * 0.35) << QPointF(x, r.top() + r.height() * 0.6)
        << QPointF(x - w, r.top() + r.height() * 0.35)
        << QPointF(x - w / 2, r.top() + r.height() * 0.35);
  p.drawPolygon(arrow);
}

// The triangle ends at 55 percent of the height and the bar starts at 68, which leaves a clear gap
// between them.
void draw_eject(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kDiscBlue);
  QPolygonF triangle;
  triangle << QPointF(r.center().x(), r.top() + r.height() * 0.1)
           << QPointF(r.right() - r.width() * 0.1, r.top() + r.height() * 0.55)
           << QPointF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.55);
  p.drawPolygon(triangle);
  p.drawRect(QRectF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.68, r.width() * 0.8,
                    r.height() * 0.18));
}

void draw_gear(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(QColor(150, 150, 160));
  const QPointF c = r.center();
  const double outer = r.width() * 0.46;
  const double inner = r.width() * 0.34;
  QPolygonF gear;
  for (int i = 0; i < 32; ++i) {
    const double angle = i * M_PI / 16;
    // Two neighbouring points share each radius: i of 0 and 1 are outer, 2 and 3 inner. The 32
    // points therefore make eight flat teeth.
    const double radius = (i / 2) % 2 == 0 ? outer : inner;
    gear << QPointF(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
  }
  p.drawPolygon(gear);
  // Filling the hub with the key colour makes it a real hole after slicing.
  p.setBrush(kKey);
  p.drawEllipse(c, r.width() * 0.12, r.height() * 0.12);
}

void draw_tiles(QPainter& p, const QRectF& r, int per_side) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(kDiscBlue);
  // The width sets both directions, so r is taken as square. At a width of 29 with four per side a
  // cell is 7.25 and its tile 4.25, the rest being the gap.
  const double cell = r.width() / per_side;
  for (int row = 0; row < per_side; ++row) {
    for (int column = 0; column < per_side; ++column) {
      p.drawRect(
          QRectF(r.left() + column * cell + 1, r.top() + row * cell + 1, cell - 3, cell - 3));
    }
  }
}

void draw_details(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kOutline, 1));
  for (int line = 0; line < 4; ++line) {
    // The rows start at 15, 37, 59 and 81 percent of the height, and each is 12 percent high, so
    // the last ends at 93.
    const double y = r.top() + r.height() * (0.15 + 0.22 * line);
    p.setBrush(kDiscBlue);
    p.drawRect(QRectF(r.left() + 1, y, r.width() * 0.18, r.height() * 0.12));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + r.width() * 0.3, y, r.width() * 0.65, r.height() * 0.12));
  }
}

void draw_letter_in_circle(QPainter& p, const QRectF& r, const QColor& colour,
                           const QString& letter) {
  p.setPen(QPen(kOutline, 1));
  p.setBrush(colour);
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  QFont font = p.font();
  font.setBold(true);
  // A pixel size ties the letter to the circle and not to the screen's font resolution: a height
  // of 13 gives 9.
  font.setPixelSize(static_cast<int>(r.height() * 0.7));
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, letter);
}

void draw_note(QPainter& p, const QRectF& r) {
  draw_disc(p, r.adjusted(0, 0, -r.width() * 0.3, -r.height() * 0.3));
  p.setPen(QPen(kOutline, std::max(1.0, r.width() / 16)));
  p.setBrush(kOutline);
  const QPointF head(r.right() - r.width() * 0.3, r.bottom() - r.height() * 0.15);
  p.drawEllipse(head, r.width() * 0.12, r.height() * 0.09);
  // The stem stands 0.11 of the width from the centre of the head, just inside its 0.12 radius, so
  // the two join.
  p.drawLine(QPointF(head.x() + r.width() * 0.11, head.y()),
             QPointF(head.x() + r.width() * 0.11, r.top() + r.height() * 0.35));
}

// The painter is shared along the strip and nothing is restored afterwards, so each helper sets
// its own pen. Combined glyphs draw the base first and the arrow or mark on top.
void draw_glyph(QPainter& p, Glyph glyph, const QRectF& r) {
  switch (glyph) {
    case Glyph::Disc:
      draw_disc(p, r);
      break;
    case Glyph::Folder:
      draw_folder(p, r);
      break;
    case Glyph::Ripper:
      draw_note(p, r);
      break;
    case Glyph::Insert:
      draw_disc(p, r.adjusted(r.width() * 0.15, r.height() * 0.3, -r.width() * 0.15, 0));
      draw_arrow_down(p, r);
      break;
    case Glyph::Eject:
      draw_eject(p, r);
      break;
    case Glyph::Settings:
      draw_gear(p, r);
      break;
    case Glyph::LargeIcons:
      draw_tiles(p, r, 2);
      break;
    case Glyph::SmallIcons:
      draw_tiles(p, r, 4);
      break;
    case Glyph::Details:
      draw_details(p, r);
      break;
    case Glyph::About:
      draw_letter_in_circle(p, r, kDiscBlue, QStringLiteral("i"));
      break;
    case Glyph::NewCategory:
      draw_folder(p, r);
      draw_mark(p, r, kArrowGreen, false);
      break;
    case Glyph::AddImage:
      draw_disc(p, r);
      draw_mark(p, r, kArrowGreen, false);
      break;
    case Glyph::Help:
      draw_letter_in_circle(p, r, kArrowGreen, QStringLiteral("?"));
      break;
    case Glyph::DeleteImage:
      draw_disc(p, r);
      draw_mark(p, r, kRed, true);
      break;
    case Glyph::DeleteCategory:
      draw_folder(p, r);
      draw_mark(p, r, kRed, true);
      break;
  }
}

// At a scale above 1 the same shapes are drawn at that many device pixels per point, so HiDPI
// screens get sharp pictures rather than enlarged ones.
QPixmap strip_of(std::initializer_list<Glyph> glyphs, int size, int scale = 1) {
  // The pixmap is sized in device pixels while the loop below counts in points: ten glyphs of size
  // 32 at scale 2 make 640 by 64 pixels.
  QPixmap strip(size * scale * static_cast<int>(glyphs.size()), size * scale);
  strip.fill(kKey);
  QPainter painter(&strip);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  int x = 0;
  for (const Glyph glyph : glyphs) {
    // The inset leaves a margin for outlines, so they stay out of the neighbouring slice; at size
    // 16 the glyph covers 1 to 14.
    draw_glyph(painter, glyph, QRectF(x + 1, 1, size - 3, size - 3));
    x += size;
  }
  return strip;
}

QIcon single_icon(Glyph glyph, int size) {
  // Each strip holds one glyph, so the result has exactly one icon, with a pixmap for each of the
  // two scales.
  return icons_from_strips({strip_of({glyph}, size), strip_of({glyph}, size, 2)}, size).front();
}

}  // namespace

// List order becomes the index in the result of icons_from_strips, so inserting a glyph shifts
// those after it.
QPixmap toolbar_strip(int scale) {
  return strip_of(
      {Glyph::Disc, Glyph::Folder, Glyph::Ripper, Glyph::Insert, Glyph::Eject, Glyph::Settings,
       Glyph::LargeIcons, Glyph::SmallIcons, Glyph::Details, Glyph::About},
      32, scale);
}

// Positions differ from the toolbar's: Insert is at index 2 here and at 3 there.
QPixmap menu_strip(int scale) {
  return strip_of({Glyph::Disc, Glyph::Folder, Glyph::Insert, Glyph::Eject, Glyph::Settings,
                   Glyph::About, Glyph::NewCategory, Glyph::AddImage, Glyph::Ripper, Glyph::Help,
                   Glyph::DeleteImage, Glyph::DeleteCategory},
                  16, scale);
}

// The strips must show the same pictures in the same order, since slices are matched by position
// alone. size must not be zero, as it divides the height.
std::vector<QIcon> icons_from_strips(const std::vector<QPixmap>& strips, int size) {
  std::vector<QIcon> icons;
  for (const QPixmap& strip : strips) {
    // The scale is read back from the height: 64 pixels at size 32 means 2. The lower bound of 1
    // keeps side above zero for a strip lower than size, so the loop below still advances.
    const int scale = std::max(1, strip.height() / size);
    const int side = size * scale;
    // A remainder narrower than a full square is left out.
    for (int x = 0, i = 0; x + side <= strip.width(); x += side, ++i) {
      QPixmap image = strip.copy(x, 0, side, side);
      // Only pixels of exactly the key colour become transparent; a blended edge pixel would stay
      // as a pink fringe.
      image.setMask(image.createMaskFromColor(kKey, Qt::MaskInColor));
      image.setDevicePixelRatio(scale);
      // The first strip creates the icons, and later strips add their pixmaps to them.
      if (static_cast<std::size_t>(i) == icons.size()) icons.emplace_back();
      icons[static_cast<std::size_t>(i)].addPixmap(image);
    }
  }
  return icons;
}

QIcon image_icon(int size) { return single_icon(Glyph::Disc, size); }
QIcon category_icon() { return single_icon(Glyph::Folder, 16); }

QIcon application_icon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    for (const qreal scale : {1.0, 2.0}) {
      // Three sizes at two ratios give six pixmaps.
      icon.addPixmap(single_icon(Glyph::Disc, size).pixmap(QSize(size, size), scale));
    }
  }
  return icon;
}

QPixmap splash_picture() {
  QPixmap picture(420, 240);
  QPainter p(&picture);
  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor(20, 40, 110));
  sky.setColorAt(1, QColor(80, 140, 220));
  p.fillRect(picture.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 3; ++i) {
    // Each disc lies 22 right of and 18 below the one before and covers part of it. The hole takes
    // the gradient's top colour.
    draw_disc(p, QRectF(250 + i * 22, 40 + i * 18, 140, 140), QColor(20, 40, 110));
  }
  p.setPen(Qt::white);
  QFont font("Sans", 26, QFont::Bold);
  p.setFont(font);
  p.drawText(QRect(24, 60, 260, 50), Qt::AlignLeft, QStringLiteral("Grelm CD"));
  font.setPointSize(40);
  // The painter keeps its own copy of the font, so each change has to be set again.
  p.setFont(font);
  p.drawText(QRect(24, 100, 260, 70), Qt::AlignLeft, QStringLiteral("2002"));
  font.setPointSize(9);
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRect(24, 200, 380, 30), Qt::AlignLeft,
             QStringLiteral("Virtual CD-ROM suite for Linux - Tessal Group"));
  return picture;
}

QImage about_picture() {
  QImage picture(320, 118, QImage::Format_RGB32);
  QPainter p(&picture);
  QLinearGradient water(0, 0, 320, 118);
  water.setColorAt(0, QColor(10, 60, 120));
  water.setColorAt(1, QColor(40, 150, 190));
  // Fills the whole image, whose pixels start out undefined.
  p.fillRect(picture.rect(), water);
  p.setRenderHint(QPainter::Antialiasing);
  draw_disc(p, QRectF(232, 16, 84, 84), QColor(30, 120, 170));
  p.setPen(QColor(255, 255, 255));
  p.setFont(QFont("Sans", 17, QFont::Bold));
  p.drawText(QRect(14, 20, 214, 40), Qt::AlignLeft, QStringLiteral("Grelm CD 2002"));
  p.setFont(QFont("Sans", 9));
  p.drawText(QRect(14, 62, 210, 40), Qt::AlignLeft | Qt::TextWordWrap,
             QStringLiteral("Images, virtual drives and audio CDs"));
  // Faint lines, each falling 8 pixels across the width, come last so that they lie over the disc
  // and the text.
  for (int y = 0; y < 118; y += 6) {
    p.setPen(QColor(255, 255, 255, 30));
    p.drawLine(0, y, 320, y + 8);
  }
  return picture;
}

}  // namespace grelmdesk
