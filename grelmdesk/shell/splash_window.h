// The splash window: the splash picture, centred and topmost, closed by its 2,000 ms timer or
// at once by any key or mouse-button press anywhere in the program, which is then swallowed.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace grelmdesk {

class CSplashWnd final : public QWidget {
  Q_OBJECT

 public:
  explicit CSplashWnd(const QPixmap& picture);
  ~CSplashWnd() override;

  // Shows the splash and starts its timer; without a picture it closes at once (queued).
  void start();
  void close_splash();
  bool is_up() const { return up_; }

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QTimer timer_;
  bool up_ = false;
};

}  // namespace grelmdesk
