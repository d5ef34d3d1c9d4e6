// CPlayerDlg: controls, their wiring to PlayerCore, and the posted messages.
#include "grelmdesk/player/player_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

#include "grelmdesk/controls/led_display.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/player/player_icons.h"
#include "grelmdesk/sound/posted_message.h"

namespace grelmdesk {
namespace {

// Builds the player window and carries traffic both ways between it and PlayerCore: transport
// clicks call the core's actions, and the core answers through the PlayerView overrides. Track end
// and play position come in as posted events, so what the feeding thread reports reaches the
// widgets in the window's own thread. The controls must exist before the core first reports its
// button states, and shutting down stops playback before the sound device is released.
constexpr char kTitle[] = "Grelm CD 2002";

// The two icon numbers go to set_icons in this order, and the action is a PlayerCore member run on
// each click.
struct TransportButton {
  CPlayerDlg::ControlId id;
  int first_icon;
  int second_icon;
  void (PlayerCore::*action)();
  const char* name;  // the tooltip and the name assistive technology reads
};

// The transport row, left to right.
constexpr TransportButton kTransport[] = {
    {CPlayerDlg::kPrevious, 165, 166, &PlayerCore::previous, "Previous track"},
    {CPlayerDlg::kPlay, 159, 160, &PlayerCore::play, "Play"},
    {CPlayerDlg::kStop, 161, 162, &PlayerCore::stop, "Stop"},
    {CPlayerDlg::kPause, 172, 168, &PlayerCore::pause, "Pause or resume"},
    {CPlayerDlg::kBack, 169, 170, &PlayerCore::back_five_seconds, "Back five seconds"},
    {CPlayerDlg::kForward, 171, 167, &PlayerCore::forward_five_seconds, "Forward five seconds"},
    {CPlayerDlg::kNext, 163, 164, &PlayerCore::next, "Next track"},
};

constexpr int kHideIcon = 173;
constexpr char kNoSoundDevice[] = "No sound device: the tracks cannot be heard.";

// The parent widget owns the button. Transport buttons have an empty caption, so the name is the
// one text that tells what they do.
CShadeButton* make_button(const char* text, const char* name, QWidget* parent) {
  auto* button = new CShadeButton(QString::fromUtf8(text), CShadeButton::Kind::PushButton, parent);
  button->setMinimumSize(36, 30);
  button->set_shade(CShadeButton::kSoftBump, 8, 10, 0, QColor());
  button->setToolTip(QString::fromUtf8(name));
  button->setAccessibleName(QString::fromUtf8(name));
  return button;
}

}  // namespace

// sound_ is a member declared ahead of core_, so it is constructed before the core takes its
// reference and destroyed after it.
CPlayerDlg::CPlayerDlg(QWidget* owner, const std::string& sound_device)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      sound_(sound_device),
      core_(sound_, *this) {
  // Never shown as a caption; window lists and assistive technology name the window by it.
  setWindowTitle(QStringLiteral("Music player"));
  // This has to come first: update_buttons below calls back into show_buttons, whose at() lookups
  // would throw on an empty map, and no_sound_ would still be null.
  build_controls();
  sound_created_ = sound_.create(this);
  no_sound_->setVisible(!sound_created_);
  core_.update_buttons();
  connect(qApp, &QCoreApplication::aboutToQuit, this, &CPlayerDlg::close_down);
}

// Playback ends here while the members and child widgets still exist, because the feeding thread
// calls into both core_ and this window.
CPlayerDlg::~CPlayerDlg() { close_down(); }

void CPlayerDlg::build_controls() {
  auto* contents = new QGroupBox(tr("Table of contents"), this);
  track_list_ = new QListWidget(contents);
  track_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  track_list_->setMinimumSize(300, 140);
  (new QVBoxLayout(contents))->addWidget(track_list_);

  time_display_ = new CLedDisplay(this);
  time_display_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  time_display_->setMinimumSize(180, 44);
  // Nine is the length of a text such as "00  00:00": two digits, two blanks and five characters
  // of time.
  time_display_->set_cells(9);
  time_display_->set_dim_segments(true);
  time_display_->set_bar_shown(true);
  // The same range that PlayerCore::update_buttons posts while a loaded image is not playing.
  time_display_->set_bar_range(0, 100);
  time_display_->set_bar_value(0);
  time_display_->set_mouse_adjust(false);
  time_display_->set_text("00  00:00");

  auto* hide_button = make_button("&Hide", "Hide the player", this);
  buttons_[kHide] = hide_button;
  connect(hide_button, &QPushButton::clicked, this, &QWidget::hide);

  auto* time_row = new QHBoxLayout;
  time_row->addWidget(time_display_, 1);
  time_row->addWidget(hide_button, 0, Qt::AlignTop);

  auto* transport_row = new QHBoxLayout;
  for (const TransportButton& entry : kTransport) {
    CShadeButton* button = make_button("", entry.name, this);
    buttons_[entry.id] = button;
    transport_row->addWidget(button);
    // The member pointer is copied out of the row, and std::invoke applies it to core_, so one
    // lambda serves the whole table.
    connect(button, &QPushButton::clicked, this,
            [this, action = entry.action] { std::invoke(action, core_); });
  }

  no_sound_ = new QLabel(QString::fromLatin1(kNoSoundDevice), this);
  no_sound_->setWordWrap(true);
  // Stays hidden until the constructor knows whether the sound output could be created.
  no_sound_->hide();
  show_icons();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(contents, 1);
  layout->addWidget(no_sound_);
  layout->addLayout(time_row);
  layout->addLayout(transport_row);
}

void CPlayerDlg::show_icons() {
  // No buttons means the controls are not built yet, and at() would throw.
  if (buttons_.empty()) return;
  buttons_.at(kHide)->set_icons(player_icon(kHideIcon, palette()), QIcon());
  for (const TransportButton& entry : kTransport) {
    buttons_.at(entry.id)->set_icons(player_icon(entry.first_icon, palette()),
                                     player_icon(entry.second_icon, palette()));
  }
}

void CPlayerDlg::changeEvent(QEvent* event) {
  // A theme change redraws the glyphs in the new palette's colours.
  if (event->type() == QEvent::PaletteChange) show_icons();
  QDialog::changeEvent(event);
}

void CPlayerDlg::open_image(const QString& path) { core_.open_image(path.toStdString()); }

void CPlayerDlg::update_buttons() { core_.update_buttons(); }

// Usually called twice, by aboutToQuit and later by the destructor; the flag turns the second call
// into nothing. The core closes first because that stops the fill callback, which reads from the
// open image through the sound output.
void CPlayerDlg::close_down() {
  if (closed_down_) return;
  closed_down_ = true;
  core_.close_down();
  sound_.release();
}

// Returning true marks the two posted messages as handled. A track end still queued when playback
// stops is dropped by PlayerCore::track_end, so no check is needed here.
bool CPlayerDlg::event(QEvent* event) {
  if (event->type() == WM_TRACK_END) {
    core_.track_end();
    return true;
  }
  if (event->type() == WM_PLAY_POSITION) {
    // The cast holds only while events of this type are posted as PostedMessage.
    const auto* message = static_cast<PostedMessage*>(event);
    show_play_position(message->wparam(), message->lparam());
    return true;
  }
  return QDialog::event(event);
}

// A total of 0 yields no value, and the display then keeps what it last showed. The idle pair 0
// and 100 empties the bar and, with the first track current, shows "01  00:00".
void CPlayerDlg::show_play_position(std::uint32_t elapsed, std::uint32_t total) {
  const std::optional<TimeDisplay> shown = core_.play_position(elapsed, total);
  if (!shown) return;
  time_display_->set_bar_range(0, static_cast<float>(shown->bar_maximum));
  time_display_->set_bar_value(static_cast<float>(shown->bar_value));
  time_display_->set_text(shown->text);
}

void CPlayerDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  // The window manager moves it as by its caption; without one the window follows the pointer.
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  // A null offset tells mouseMoveEvent that the system does the moving. There is no window handle
  // before the native window has been created.
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) drag_offset_ = {};
}

void CPlayerDlg::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) == 0 || drag_offset_.isNull()) {
    QDialog::mouseMoveEvent(event);
    return;
  }
  // Pressed at (500, 300) with the window at (450, 280), the offset is (50, 20); a pointer at
  // (510, 330) then puts the window at (460, 310).
  move(event->globalPosition().toPoint() - drag_offset_);
}

void CPlayerDlg::closeEvent(QCloseEvent* event) {
  // Closing only hides the window; playback goes on.
  event->ignore();
  hide();
}

void CPlayerDlg::clear_track_list() { track_list_->clear(); }

void CPlayerDlg::add_track_line(const std::string& line) {
  track_list_->addItem(QString::fromStdString(line));
}

// With nothing selected, the -1 makes PlayerCore::play start at the first track.
int CPlayerDlg::selected_track_line() const {
  const QList<QListWidgetItem*> selected = track_list_->selectedItems();
  return selected.isEmpty() ? -1 : track_list_->row(selected.front());
}

// Selects the row as well as making it current, so selected_track_line finds it on the next play.
void CPlayerDlg::select_track_line(int line) {
  track_list_->setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

void CPlayerDlg::show_warning(const std::string& text) {
  QMessageBox::warning(this, QString::fromUtf8(kTitle), QString::fromStdString(text),
                       QMessageBox::Ok);
}

// kHide is not in the list, so the window can be hidden in every playing state.
void CPlayerDlg::show_buttons(const PlayerButtons& buttons) {
  const std::pair<ControlId, bool> states[] = {
      {kPlay, buttons.play},       {kStop, buttons.stop},   {kPrevious, buttons.previous},
      {kNext, buttons.next},       {kPause, buttons.pause}, {kBack, buttons.back},
      {kForward, buttons.forward},
  };
  for (const auto& [id, enabled] : states) buttons_.at(id)->setEnabled(enabled);
}

// Elapsed travels as wparam and total as lparam; event() unpacks them in that order.
void CPlayerDlg::post_play_position(std::uint32_t elapsed, std::uint32_t total) {
  post_message(this, WM_PLAY_POSITION, elapsed, total);
}

}  // namespace grelmdesk
