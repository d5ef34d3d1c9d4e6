// The About picture's water ripple: two height fields over the picture's cells, stepped every
// 30 ms, and the picture rendered displaced and shaded by the current field.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace grelmdesk {

class Ripple {
 public:
  Ripple(int width, int height);

  // Adds `depth` to the cells strictly inside the circle that lie inside the field's border.
  void drop(int centre_x, int centre_y, int radius, int depth);
  void step();
  // The picture (of the field's size) as the current field bends it.
  QImage render(const QImage& picture) const;

  int height_at(int x, int y) const { return current()[index(x, y)]; }
  bool at_rest() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  const std::vector<std::int32_t>& current() const { return fields_[current_]; }

  int width_;
  int height_;
  std::vector<std::int32_t> fields_[2];
  int current_ = 0;
};

}  // namespace grelmdesk
