// CShadeButton: a push button or check box that draws its own shaded face, with two icons and
// a check state of its own.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <array>

namespace grelmdesk {

class CShadeButton final : public QPushButton {
  Q_OBJECT

 public:
  enum class Kind { PushButton, CheckBox };
  static constexpr int kSoftBump = 6;

  CShadeButton(const QString& text, Kind kind, QWidget* parent = nullptr);

  // Only the soft bump is drawn; `colouring` blends the palette toward `colour`.
  void set_shade(int type, int granularity, int highlight, int colouring, const QColor& colour);
  void set_icons(const QIcon& first, const QIcon& second);
  // Index 0 and 1: background and text of the normal face; 2 to 5 the other two pairs.
  void set_colour(int index, const QColor& colour, bool repaint);
  // Whether the pointer is over the button, which then shows its highlighted face.
  bool pointer_over() const { return over_; }
  bool check_state() const { return ticked_; }
  // Room for the icon beside the text, which the standard hint leaves out.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void rebuild_faces();

  Kind kind_;
  bool ticked_ = false;
  bool over_ = false;
  QIcon first_icon_;
  QIcon second_icon_;
  std::array<QColor, 6> colours_;
  int granularity_ = 8;
  int highlight_ = 10;
  int colouring_ = 0;
  QColor colouring_colour_;
  QImage normal_face_;
  QImage highlight_face_;
};

}  // namespace grelmdesk
