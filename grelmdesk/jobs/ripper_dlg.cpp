// The ripper dialog's controls; its rules are RipperRules.
#include "grelmdesk/jobs/ripper_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/controls/text_progress.h"
#include "grelmdesk/dialogs/prompts.h"

namespace grelmdesk {

CRipperDlg::CRipperDlg(const std::string& default_folder, Prompts& prompts, DriveCalls& calls,
                       QWidget* parent)
    : JobDialog([this] { return rules_.can_close(); }, parent),
      rules_(prompts, calls, default_folder),
      prompts_(prompts),
      drives_(new QComboBox(this)),
      tracks_(new QListWidget(this)),
      data_tracks_(new QLabel(this)),
      folder_(new QLineEdit(this)),
      browse_(job_button(QStringLiteral("&Browse..."), this)),
      free_space_(shown_field(this)),
      format_(new QComboBox(this)),
      version_(new QComboBox(this)),
      bitrate_(new QComboBox(this)),
      playlist_(job_check_box(QStringLiteral("Create Winamp Playlist"), this)),
      secure_(job_check_box(QStringLiteral("Read each frame until two reads agree"), this)),
      current_(new QLabel(this)),
      count_(new QLabel(this)),
      bar_(new CTextProgressCtrl(this)),
      ok_(job_button(QStringLiteral("&OK"), this)),
      abort_(job_button(QStringLiteral("&Abort"), this)),
      cancel_(job_button(QStringLiteral("&Cancel"), this)) {
  setWindowTitle(QString::fromLatin1(kRipperCaption));
  for (const std::string& entry : rules_.drives()) {
    drives_->addItem(qtext(entry));
  }
  for (const char* text : kFormatTexts) {
    format_->addItem(QString::fromLatin1(text));
  }
  for (const char* text : kVersionTexts) {
    version_->addItem(QString::fromLatin1(text));
  }
  for (const char* text : kBitrateTexts) {
    bitrate_->addItem(QString::fromLatin1(text));
  }
  tracks_->setSelectionMode(QAbstractItemView::MultiSelection);
  ok_->setDefault(true);

  auto* from = new QGroupBox(QStringLiteral("From:"), this);
  auto* from_layout = new QGridLayout(from);
  add_row(from_layout, QStringLiteral("CD-ROM:"), drives_);
  from_layout->addWidget(tracks_, from_layout->rowCount(), 0, 1, 2);
  data_tracks_->setWordWrap(true);
  from_layout->addWidget(data_tracks_, from_layout->rowCount(), 0, 1, 2);

  auto* to = new QGroupBox(QStringLiteral("To:"), this);
  auto* to_layout = new QGridLayout(to);
  add_row(to_layout, QStringLiteral("Path:"), folder_);
  to_layout->addWidget(browse_, 0, 2);
  add_row(to_layout, QStringLiteral("Free space:"), free_space_);

  auto* encoder = new QGroupBox(QStringLiteral("Encoder settings"), this);
  auto* encoder_layout = new QGridLayout(encoder);
  add_row(encoder_layout, QStringLiteral("Format:"), format_);
  add_row(encoder_layout, QStringLiteral("Version:"), version_);
  add_row(encoder_layout, QStringLiteral("Bitrate:"), bitrate_);
  auto* mode_row = new QHBoxLayout;
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    modes_[m] = new QRadioButton(QString::fromLatin1(kChannelModeTexts[m]), encoder);
    mode_row->addWidget(modes_[m]);
  }
  encoder_layout->addLayout(mode_row, encoder_layout->rowCount(), 0, 1, 2);
  encoder_layout->addWidget(playlist_, encoder_layout->rowCount(), 0, 1, 2);
  encoder_layout->addWidget(secure_, encoder_layout->rowCount(), 0, 1, 2);

  auto* progress = new QGroupBox(QStringLiteral("Ripper progress"), this);
  auto* progress_layout = new QVBoxLayout(progress);
  auto* counter = new QHBoxLayout;
  counter->addWidget(current_);
  counter->addWidget(new QLabel(QStringLiteral("of"), progress));
  counter->addWidget(count_);
  counter->addStretch();
  progress_layout->addLayout(counter);
  bar_->setMinimumHeight(20);
  progress_layout->addWidget(bar_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(abort_);
  buttons->addWidget(cancel_);

  auto* columns = new QHBoxLayout;
  columns->addWidget(from, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(to);
  right->addWidget(encoder);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(progress);
  layout->addLayout(buttons);
  setMinimumWidth(620);

  connect(drives_, &QComboBox::activated, this, [this](int index) { rules_.drive_chosen(index); });
  connect(tracks_, &QListWidget::itemSelectionChanged, this, [this] {
    std::vector<bool> selection;
    for (int row = 0; row < tracks_->count(); ++row) {
      selection.push_back(tracks_->item(row)->isSelected());
    }
    rules_.selection_changed(selection);
  });
  connect(format_, &QComboBox::activated, this, [this](int index) { rules_.format_chosen(index); });
  connect(folder_, &QLineEdit::textEdited, this,
          [this](const QString& text) { rules_.output_folder = text.toStdString(); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    if (const std::optional<std::string> folder = prompts_.choose_folder()) {
      rules_.folder_chosen(*folder);
    }
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    take_controls();
    rules_.start();
  });
  connect(abort_, &QPushButton::clicked, this, [this] { rules_.abort(); });
  connect(cancel_, &QPushButton::clicked, this, &CRipperDlg::reject);
  rules_.set_hooks(RipperRules::Hooks{[this] { show_state(); }, [this] { accept(); }});

  format_->setCurrentIndex(rules_.format_index);
  version_->setCurrentIndex(rules_.version_index);
  bitrate_->setCurrentIndex(rules_.bitrate_index);
  modes_[static_cast<std::size_t>(rules_.channel_mode)]->setChecked(true);
  folder_->setText(qtext(rules_.output_folder));
  show_state();
}

void CRipperDlg::take_controls() {
  rules_.output_folder = folder_->text().toStdString();
  rules_.format_index = format_->currentIndex();
  rules_.version_index = version_->currentIndex();
  rules_.bitrate_index = bitrate_->currentIndex();
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    if (modes_[m]->isChecked()) {
      rules_.channel_mode = static_cast<int>(m);
    }
  }
  rules_.playlist = playlist_->check_state();
  rules_.secure = secure_->check_state();
}

void CRipperDlg::show_state() {
  {
    const QSignalBlocker quiet_drives(drives_);
    drives_->setCurrentIndex(rules_.selected_drive());
    const QSignalBlocker quiet_tracks(tracks_);
    const std::vector<std::string>& lines = rules_.track_lines();
    bool same = tracks_->count() == static_cast<int>(lines.size());
    for (int row = 0; same && row < tracks_->count(); ++row) {
      same = tracks_->item(row)->text() == qtext(lines[static_cast<std::size_t>(row)]);
    }
    if (!same) {
      tracks_->clear();
      for (const std::string& line : lines) {
        tracks_->addItem(qtext(line));
      }
    }
    data_tracks_->setText(qtext(rules_.data_tracks()));
    data_tracks_->setVisible(!rules_.data_tracks().empty());
    for (int row = 0; row < tracks_->count(); ++row) {
      tracks_->item(row)->setSelected(rules_.selection()[static_cast<std::size_t>(row)]);
    }
  }
  // Only what the rules compute is shown again; the user's other choices stay as they are.
  free_space_->setText(qtext(rules_.free_space));
  if (folder_->text().toStdString() != rules_.output_folder) {
    folder_->setText(qtext(rules_.output_folder));
  }
  current_->setText(qtext(rules_.current_track_text()));
  count_->setText(qtext(rules_.selected_count_text()));
  const RipperRules::Controls controls = rules_.controls();
  tracks_->setEnabled(controls.track_list);
  ok_->setEnabled(controls.start);
  abort_->setEnabled(controls.abort);
  cancel_->setEnabled(controls.cancel);
  drives_->setEnabled(controls.source);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{folder_, browse_, format_, playlist_, secure_}) {
    widget->setEnabled(controls.settings);
  }
  version_->setEnabled(controls.mp3_settings);
  bitrate_->setEnabled(controls.mp3_settings);
  for (QRadioButton* mode : modes_) {
    mode->setEnabled(controls.mp3_settings);
  }
  show_job_progress(bar_, rules_.percent(), controls.bar_text, rules_.bar_text());
}

}  // namespace grelmdesk
