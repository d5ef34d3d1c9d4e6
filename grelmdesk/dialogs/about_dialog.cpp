// The About box's layout and its actions.
#include "grelmdesk/dialogs/about_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "grelmdesk/controls/hyperlink.h"
#include "grelmdesk/dialogs/system_info_dialog.h"
#include "grelmdesk/resources/artwork.h"
#include "grelmdesk/shell/help_page.h"
#include "grelmdesk/shell/maker_address.h"
#include "platform/shell.h"

namespace grelmdesk {
namespace {

// Builds the About box and animates its picture. A timer calls RipplePicture::advance, which moves
// the wave on, renders it over the unchanged source picture into shown_ and requests a paint. The
// mouse handlers only disturb the wave, so their effect appears with the next tick. The picture
// size here also sizes the ripple, which keeps widget, wave and mouse coordinates in the same
// pixels.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 118;
constexpr int kStepMilliseconds = 30;

}  // namespace

RipplePicture::RipplePicture(QWidget* parent)
    : QWidget(parent), picture_(about_picture()), ripple_(kPictureWidth, kPictureHeight) {
  setFixedSize(kPictureWidth, kPictureHeight);
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
  ripple_.drop(kPictureWidth / 2, kPictureHeight / 2, 5, 50);
  // Gives the first paint an image before the timer has ticked.
  shown_ = ripple_.render(picture_);
}

void RipplePicture::advance() {
  ripple_.step();
  // Rendering starts from picture_ each time, so distortions do not pile up from step to step.
  shown_ = ripple_.render(picture_);
  update();
}

void RipplePicture::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, shown_); }

void RipplePicture::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  ripple_.drop(at.x(), at.y(), 5, 50);
}

void RipplePicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    // A left click passes values ten times those of a mere move.
    ripple_.drop(at.x(), at.y(), 50, 500);
  }
}

CAboutDlg::CAboutDlg(const QFont& link_font, QWidget* parent)
    : QDialog(parent), picture_(new RipplePicture(this)) {
  setWindowTitle(QStringLiteral("About Grelm CD 2002"));
  auto* name = new QLabel(QStringLiteral("Grelm CD 2002 (build 108)"), this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);

  auto* contacts = new QGroupBox(QStringLiteral("Contact points are:"), this);
  auto* contact_layout = new QGridLayout(contacts);
  contact_layout->addWidget(new QLabel(QStringLiteral("Website:"), contacts), 0, 0);
  contact_layout->addWidget(new CHyperLink(QString::fromLatin1(kMakerAddress), link_font, contacts),
                            0, 1);
  contact_layout->addWidget(new QLabel(QStringLiteral("Support:"), contacts), 1, 0);
  contact_layout->addWidget(
      new QLabel(QStringLiteral("The FAQs button opens the guide that ships with the program."),
                 contacts),
      1, 1);

  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  auto* system_info = new QPushButton(QStringLiteral("&System info"), this);
  auto* web_site = new QPushButton(QStringLiteral("&Web site"), this);
  auto* faqs = new QPushButton(QStringLiteral("&FAQs"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // exec() runs its own event loop, in which the timer still fires, so the picture goes on
  // rippling behind the System info box.
  connect(system_info, &QPushButton::clicked, this, [this] { CSystemInfoDlg(this).exec(); });
  connect(web_site, &QPushButton::clicked, this,
          [] { grelm::platform::shell_open_address(kMakerAddress); });
  connect(faqs, &QPushButton::clicked, this, [] { open_help_page(); });
  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {ok, system_info, web_site, faqs}) {
    buttons->addWidget(button);
  }
  // Takes up the spare height, so the buttons stay together at the top.
  buttons->addStretch();

  auto* left = new QVBoxLayout;
  left->addWidget(picture_);
  left->addWidget(name);
  left->addWidget(contacts);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(9, 9, 9, 9);
  layout->addLayout(left);
  layout->addLayout(buttons);

  connect(&timer_, &QTimer::timeout, picture_, &RipplePicture::advance);
  // About 33 steps a second, counted from construction and not from the first showing.
  timer_.start(kStepMilliseconds);
}

// OK, Escape and closing the window all end here, so this one place stops the animation. Only the
// constructor starts the timer.
void CAboutDlg::done(int result) {
  timer_.stop();
  QDialog::done(result);
}

}  // namespace grelmdesk
