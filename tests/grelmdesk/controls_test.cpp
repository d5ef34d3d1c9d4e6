// The self-drawn controls: shaded faces, the progress bar's text and the LED display's cells.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "grelmdesk/controls/bevel_bar.h"
#include "grelmdesk/controls/led_display.h"
#include "grelmdesk/controls/led_layout.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/controls/shade_face.h"
#include "grelmdesk/controls/text_progress.h"
#include "grelmdesk/resources/artwork.h"

namespace grelmdesk {
namespace {

// Checks the self-drawn controls in two ways: pure functions for colours, texts and layout against
// worked numbers, and whole widgets by painting them off screen and looking at pixels. The widget
// is rendered with no flags, so Qt adds neither its background nor its children, and a pixel the
// paint code leaves alone keeps the fill colour. Tests fill with magenta, which makes untouched
// pixels countable. The artwork test needs no widget and compares icon pictures at two scales.
QImage rendered(QWidget& widget, QColor background) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(background);
  widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

// Both loops include their end value because QRect::bottom() and right() name the last row and
// column inside the area. Colours must match exactly, so blended edge pixels count for neither
// side.
int count_colour(const QImage& image, const QRect& area, QColor colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
  }
  return count;
}

// The limits 8 and 247 are g and 255 - g, so shifting an index by up to g either way still lands
// in a palette of 256 entries.
TEST(ShadeFace, SoftBumpIndices) {
  // Hand-computed from the slope for a 100 by 100 face of granularity 8.
  EXPECT_EQ(soft_bump_index(0, 0, 100, 100, 8), 130);
  EXPECT_EQ(soft_bump_index(0, 99, 100, 100, 8), 247);  // raised past 255 - g, lowered
  EXPECT_EQ(soft_bump_index(99, 0, 100, 100, 8), 8);    // below g, raised
}

TEST(ShadeFace, PaletteRunsShadowFaceHighlight) {
  const QVector<QRgb> palette =
      shade_palette(QColor(0, 0, 0), QColor(100, 100, 100), QColor(255, 255, 255));
  // An Indexed8 pixel is one byte, so 256 entries cover every value. The face colour stands at
  // both 127 and 128, where the ramp from shadow meets the ramp to highlight.
  ASSERT_EQ(palette.size(), 256);
  EXPECT_EQ(palette[0], qRgb(0, 0, 0));
  EXPECT_EQ(palette[127], qRgb(100, 100, 100));
  EXPECT_EQ(palette[128], qRgb(100, 100, 100));
  EXPECT_EQ(palette[255], qRgb(255, 255, 255));
  // A fixed seed keeps the face the same on each run.
  std::minstd_rand random(1);
  const QImage face = soft_bump_face(40, 20, 8, palette, random);
  EXPECT_EQ(face.format(), QImage::Format_Indexed8);
  EXPECT_EQ(face.size(), QSize(40, 20));
}

TEST(ShadeButton, CheckBoxKeepsItsOwnStateFromUnticked) {
  CShadeButton box(QStringLiteral("Compress"), CShadeButton::Kind::CheckBox);
  box.setChecked(true);  // the standard check state is not used
  EXPECT_FALSE(box.check_state());
  box.click();
  EXPECT_TRUE(box.check_state());
  box.click();
  EXPECT_FALSE(box.check_state());
  // The same click that ticks a check box leaves a push button's state false.
  CShadeButton push(QStringLiteral("OK"), CShadeButton::Kind::PushButton);
  push.click();
  EXPECT_FALSE(push.check_state());
}

// Each colour is the base moved by one amount per channel and held to 0..255. Fill adds 153, so
// 200 + 153 stops at 255; light1 adds 51; dark2 takes off 102, so 100 - 102 stops at 0 and 200
// becomes 98.
TEST(BevelBar, DerivedColoursSaturate) {
  const BevelColours colours = BevelColours::from_base(QColor(0, 100, 200));
  EXPECT_EQ(colours.fill, QColor(153, 253, 255));
  EXPECT_EQ(colours.light1, QColor(51, 151, 251));
  EXPECT_EQ(colours.dark2, QColor(0, 0, 98));
}

TEST(TextProgress, TextAndFilledWidth) {
  EXPECT_EQ(progress_text(37, 0, 100, QString()), "37%");
  // Percentages are cut, not rounded: 2 of 3 is 66.67 and shows 66.
  EXPECT_EQ(progress_text(2, 0, 3, QString()), "66%");
  EXPECT_EQ(progress_text(2, 0, 3, QStringLiteral("Track 2")), "Track 2");
  EXPECT_EQ(progress_filled_width(37, 0, 100, 200), 74);
  // An empty range (5 to 5) and a reversed one (9 to 5) both give no width at all, which is
  // different from a width of 0.
  EXPECT_EQ(progress_filled_width(5, 5, 5, 200), std::nullopt);
  EXPECT_EQ(progress_filled_width(5, 9, 5, 200), std::nullopt);
}

TEST(TextProgress, ThirtySevenPercentIsDrawnInTwoColours) {
  CTextProgressCtrl bar;
  bar.resize(60, 24);
  bar.set_position(37);
  const QImage image = rendered(bar, Qt::magenta);
  const BevelColours filled = BevelColours::from_base(QColor(0, 100, 0));
  const BevelColours empty = BevelColours::from_base(QColor(0, 0, 0));
  // Over a range of 0 to 100, position 37 splits a 60 pixel bar near x = 22, so x = 5 is in the
  // filled part and x = 50 in the empty one.
  EXPECT_EQ(image.pixelColor(5, 20), filled.fill);
  EXPECT_EQ(image.pixelColor(50, 20), empty.fill);
  EXPECT_EQ(count_colour(image, image.rect(), Qt::magenta), 0);
}

TEST(TextProgress, EmptyRangePaintsNothing) {
  CTextProgressCtrl bar;
  bar.resize(60, 24);
  bar.set_range(5, 5);
  bar.set_position(5);
  const QImage image = rendered(bar, Qt::magenta);
  // Every pixel keeps the magenta fill, so the paint stops before drawing even the empty part.
  EXPECT_EQ(count_colour(image, image.rect(), Qt::magenta), 60 * 24);
}

TEST(LedLayout, MetricsAndAdvance) {
  const LedMetrics metrics = led_metrics(100, false);
  EXPECT_EQ(metrics.thickness, 6);
  EXPECT_EQ(metrics.length, 35);
  EXPECT_EQ(led_metrics(108, true).length, 35);
  EXPECT_EQ(led_metrics(2, false).thickness, 1);
  // Three characters in five cells are set to the right, so cells 0 and 1 are blank and '1' is
  // cell 2. The usual step is 59, giving 59 and 118; the step to the colon is only 41 (x = 159)
  // and the step after it 36 (x = 195).
  const std::vector<LedCell> cells = led_layout("1:2", 5, metrics);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].character, ' ');
  EXPECT_EQ(cells[1].x, 35 + 24);
  EXPECT_EQ(cells[2].x, 2 * (35 + 24));
  EXPECT_EQ(cells[3].x, cells[2].x + 6 + 35);  // a colon
  EXPECT_EQ(cells[4].x, cells[3].x + 35 + 1);  // after a colon
  // Seven bits, 1 to 7, stand for the segments and bit 0 stays clear. A character with no pattern
  // gives 0 and lights nothing.
  EXPECT_EQ(led_segments('8'), 0xFE);
  EXPECT_EQ(led_segments('-'), 0x02);
  EXPECT_EQ(led_segments('x'), 0);
}

TEST(LedDisplay, BlankCellsShowDimSegmentsOnly) {
  CLedDisplay display;
  display.resize(260, 40);
  display.set_cells(9);
  display.set_text("01  03:25");
  const QImage image = rendered(display, Qt::magenta);
  const std::vector<LedCell> cells = led_layout("01  03:25", 9, led_metrics(40, false));
  // A cell runs up to the start of the next one, so this must not be called for the last cell.
  const auto cell_area = [&](std::size_t i) {
    return QRect(cells[i].x, 0, cells[i + 1].x - cells[i].x, 40);
  };
  for (const std::size_t blank : {2u, 3u}) {
    EXPECT_GT(count_colour(image, cell_area(blank), display.dim_colour()), 0) << blank;
    EXPECT_EQ(count_colour(image, cell_area(blank), display.segment_colour()), 0) << blank;
  }
  // Proves that lit segments are drawn at all; otherwise the zero counts above would also pass on
  // a display that lights nothing.
  EXPECT_GT(count_colour(image, cell_area(1), display.segment_colour()), 0);
}

TEST(LedDisplay, BarFillsItsShareOfTheWidth) {
  for (const float value : {25.0f, 60.0f}) {
    CLedDisplay display;
    display.resize(200, 50);
    display.set_cells(9);
    display.set_bar_shown(true);
    display.set_bar_range(0, 100);
    display.set_bar_value(value);
    display.set_text("01  00:00");
    const QImage image = rendered(display, Qt::magenta);
    // The middle row of the bar: the filled part differs from the empty end on the right.
    const int row = image.height() - 5;
    // The sample at x = 197 must lie in the empty part. The values end near x = 50 and x = 120;
    // one close to 100 would make the sample a filled pixel and spoil the count.
    const QColor empty = image.pixelColor(image.width() - 3, row);
    int filled = 0;
    for (int x = 2; x < image.width() - 2; ++x) filled += image.pixelColor(x, row) != empty ? 1 : 0;
    EXPECT_NEAR(filled, value / 100 * image.width(), 4) << value;
  }
}

}  // namespace
TEST(Artwork, IconsHoldPicturesDrawnAtTwiceTheScale) {
  const std::vector<QIcon> toolbar = icons_from_strips({toolbar_strip(1), toolbar_strip(2)}, 32);
  ASSERT_EQ(toolbar.size(), 10u);
  for (const QIcon& icon : {toolbar.front(), image_icon(16), category_icon()}) {
    const QSize points = icon.availableSizes().front();
    const QImage sharp = icon.pixmap(points, 2.0).toImage();
    EXPECT_EQ(sharp.size(), points * 2);
    // Not the small picture enlarged: the edges of a picture drawn at twice the scale differ.
    const QImage enlarged = icon.pixmap(points, 1.0).toImage().scaled(points * 2);
    // QImage comparison also takes in the format, so both sides are converted first and only the
    // pixels can make them differ.
    EXPECT_NE(sharp.convertToFormat(QImage::Format_ARGB32),
              enlarged.convertToFormat(QImage::Format_ARGB32));
  }
}

}  // namespace grelmdesk
