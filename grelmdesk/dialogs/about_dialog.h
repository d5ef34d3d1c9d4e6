// The About box: name and build, contact points, System info, Web site and FAQs, and the
// rippling picture.
#pragma once

#include <QDialog>
#include <QImage>
#include <QTimer>

#include "grelmdesk/dialogs/ripple.h"

namespace grelmdesk {

// The picture area, which forwards the mouse to the ripple.
class RipplePicture final : public QWidget {
  Q_OBJECT

 public:
  explicit RipplePicture(QWidget* parent = nullptr);

  Ripple& ripple() { return ripple_; }
  // One animation step: the wave moves on and the picture is drawn anew.
  void advance();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  Ripple ripple_;
  QImage shown_;
};

class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  CAboutDlg(const QFont& link_font, QWidget* parent = nullptr);

  RipplePicture* picture() const { return picture_; }
  bool animating() const { return timer_.isActive(); }

 protected:
  void done(int result) override;

 private:
  RipplePicture* picture_;
  QTimer timer_;
};

}  // namespace grelmdesk
