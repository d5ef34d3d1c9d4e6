// CLedDisplay: a seven-segment text display with unlit segments drawn dim and an optional
// position bar along its bottom edge.
#pragma once

#include <QColor>
#include <QLabel>
#include <string>

namespace grelmdesk {

// Keeps the text, colours and bar settings of a painted display and hands them to its own paint
// and mouse handlers. The inline setters only store a value and request no repaint, so a change
// made through them shows at the next paint. The getters read the same fields back.
class CLedDisplay final : public QLabel {
  Q_OBJECT

 public:
  explicit CLedDisplay(QWidget* parent = nullptr);

  void set_text(const std::string& text);
  void set_cells(int cells) { cells_ = cells; }
  void set_dim_segments(bool dim) { dim_segments_ = dim; }
  void set_bar_shown(bool shown) { bar_shown_ = shown; }
  void set_bar_range(float minimum, float maximum);
  // Stored as given, with no clamping to the bar's range, so bar_value() can answer a number
  // outside it.
  void set_bar_value(float value) { bar_value_ = value; }
  void set_mouse_adjust(bool adjust) { mouse_adjust_ = adjust; }
  const std::string& shown_text() const { return text_; }
  float bar_value() const { return bar_value_; }
  float bar_maximum() const { return bar_maximum_; }
  QColor segment_colour() const { return segment_colour_; }
  QColor dim_colour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void adjust_to(int x);

  std::string text_;
  int cells_ = 0;
  QColor segment_colour_{100, 255, 100};
  QColor background_{0, 0, 0};
  bool dim_segments_ = true;
  bool bar_shown_ = false;
  int bar_height_ = 10;
  float bar_minimum_ = 0;
  float bar_maximum_ = 100;
  float bar_value_ = 0;
  bool mouse_adjust_ = true;
};

}  // namespace grelmdesk
