// The splash window and its look at every event of the program while it is up.
#include "grelmdesk/shell/splash_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace grelmdesk {
namespace {

// Shows a picture above other windows and ends it once, by timer or by input. While it is up, an
// application-wide event filter sees events bound for other widgets too; start installs it and
// close_splash removes it. The up_ flag makes whichever ending comes first the only one that emits
// closed.
constexpr int kSplashMilliseconds = 2000;

bool closes_splash(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
      const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
      // Other buttons, such as back and forward, leave the splash up.
      return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    }
    default:
      return false;
  }
}

}  // namespace

CSplashWnd::CSplashWnd(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture) {
  setCursor(Qt::ArrowCursor);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &CSplashWnd::close_splash);
}

CSplashWnd::~CSplashWnd() { qApp->removeEventFilter(this); }

void CSplashWnd::start() {
  up_ = true;
  if (picture_.isNull()) {
    // Queued so that closed is emitted from the event loop, after start has returned to its
    // caller.
    QTimer::singleShot(0, this, &CSplashWnd::close_splash);
    return;
  }
  setFixedSize(picture_.size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The size must be set first, since rect() supplies half of it: a 400x300 picture on a
    // 1920x1080 screen at the origin lands at (760, 390).
    move(screen->geometry().center() - rect().center());
  }
  qApp->installEventFilter(this);
  show();
  raise();
  timer_.start(kSplashMilliseconds);
}

void CSplashWnd::close_splash() {
  if (!up_) {
    return;
  }
  // Cleared before anything else, so a call made while hiding or from a closed handler returns
  // early.
  up_ = false;
  timer_.stop();
  qApp->removeEventFilter(this);
  hide();
  emit closed();
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  if (up_ && closes_splash(event)) {
    close_splash();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CSplashWnd::paintEvent(QPaintEvent*) { QPainter(this).drawPixmap(0, 0, picture_); }

}  // namespace grelmdesk
