// The job dialogs' shared widgets.
#include "grelmdesk/jobs/job_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/controls/shade_button.h"
#include "grelmdesk/controls/text_progress.h"

namespace grelmdesk {
namespace {

constexpr int kGranularity = 8;
constexpr int kHighlight = 10;
constexpr int kFaceLightening = 0x1E;

// A small box, with a tick when `ticked`.
QIcon check_icon(bool ticked) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(1.5, 1.5, 13, 13));
  if (ticked) {
    painter.setPen(QPen(QColor(30, 150, 60), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
  }
  return QIcon(picture);
}

QColor lightened(const QColor& colour) {
  return QColor(std::min(255, colour.red() + kFaceLightening),
                std::min(255, colour.green() + kFaceLightening),
                std::min(255, colour.blue() + kFaceLightening));
}

}  // namespace

CShadeButton* job_button(const QString& text, QWidget* parent) {
  auto* button = new CShadeButton(text, CShadeButton::Kind::PushButton, parent);
  button->set_shade(CShadeButton::kSoftBump, kGranularity, kHighlight, 0, QColor());
  button->setMinimumWidth(80);
  return button;
}

CShadeButton* job_check_box(const QString& text, QWidget* parent) {
  auto* box = new CShadeButton(text, CShadeButton::Kind::CheckBox, parent);
  box->set_shade(CShadeButton::kSoftBump, kGranularity, kHighlight, 0, QColor());
  box->set_icons(check_icon(true), check_icon(false));
  box->set_colour(0, lightened(QApplication::palette().color(QPalette::Button)), true);
  return box;
}

QLineEdit* shown_field(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setEnabled(false);
  return field;
}

void add_row(QGridLayout* grid, const QString& label, QWidget* field, int span) {
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(label, grid->parentWidget()), row, 0);
  grid->addWidget(field, row, 1, 1, span);
}

void show_job_progress(CTextProgressCtrl* bar, int percent, bool text_shown,
                       const std::string& own_text) {
  bar->set_range(0, 100);
  bar->set_custom_text(qtext(own_text));
  bar->show_text(text_shown);
  bar->set_position(percent);
  bar->update();
}

std::optional<std::string> choose_image_path(QWidget* owner, const std::string& current) {
  QFileDialog dialog(owner, QString(), qtext(current));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Start asks about an existing file itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(QString::fromLatin1(kImageFilter));
  dialog.setDefaultSuffix(QStringLiteral("gmd"));
  dialog.selectFile(qtext(current));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
}

JobDialog::JobDialog(std::function<bool()> can_close, QWidget* parent)
    : QDialog(parent), can_close_(std::move(can_close)) {
  setModal(true);
}

void JobDialog::reject() {
  if (can_close_()) {
    QDialog::reject();
  }
}

void JobDialog::closeEvent(QCloseEvent* event) {
  if (can_close_()) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

}  // namespace grelmdesk
