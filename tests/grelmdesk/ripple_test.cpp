// The About picture's ripple: drops, the wave dying down, and the rendering.
#include "grelmdesk/dialogs/ripple.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace grelmdesk {
namespace {

int changed_cells(const Ripple& ripple) {
  int changed = 0;
  for (int y = 0; y < ripple.height(); ++y) {
    for (int x = 0; x < ripple.width(); ++x) {
      changed += ripple.height_at(x, y) != 0 ? 1 : 0;
    }
  }
  return changed;
}

TEST(Ripple, DropFillsTheInsideOfItsCircle) {
  Ripple ripple(320, 118);
  ripple.drop(160, 59, 5, 50);
  EXPECT_EQ(changed_cells(ripple), 69);  // points with i*i + j*j < 25
  EXPECT_EQ(ripple.height_at(160, 59), 50);
  EXPECT_EQ(ripple.height_at(165, 59), 0);
}

TEST(Ripple, DropBeyondTheEdgeChangesOnlyCellsInside) {
  Ripple ripple(320, 118);
  ripple.drop(1, 1, 5, 50);
  for (int x = 0; x < 320; ++x) {
    EXPECT_EQ(ripple.height_at(x, 0), 0);
  }
  for (int y = 0; y < 118; ++y) {
    EXPECT_EQ(ripple.height_at(0, y), 0);
  }
  // (i, j) with i*i + j*j < 25, i >= 0 and j >= 0: the quarter circle and its two edges.
  EXPECT_EQ(changed_cells(ripple), 22);
}

TEST(Ripple, WaveSpreadsAndDiesDown) {
  Ripple ripple(320, 118);
  ripple.drop(160, 59, 5, 50);
  ripple.step();
  EXPECT_NE(ripple.height_at(165, 59), 0);  // spread beyond the drop
  for (int i = 0; i < 3000 && !ripple.at_rest(); ++i) {
    ripple.step();
  }
  int largest = 0;
  for (int y = 0; y < 118; ++y) {
    for (int x = 0; x < 320; ++x) {
      largest = std::max(largest, std::abs(ripple.height_at(x, y)));
    }
  }
  EXPECT_LE(largest, 1);
}

TEST(Ripple, FlatWaterShowsThePictureUnchanged) {
  QImage picture(320, 118, QImage::Format_RGB32);
  for (int y = 0; y < 118; ++y) {
    for (int x = 0; x < 320; ++x) {
      picture.setPixel(x, y, qRgb(x % 256, y * 2, (x + y) % 256));
    }
  }
  const Ripple ripple(320, 118);
  EXPECT_EQ(ripple.render(picture), picture);
  Ripple moving(320, 118);
  moving.drop(100, 50, 10, 400);
  EXPECT_NE(moving.render(picture), picture);
}

}  // namespace
}  // namespace grelmdesk
