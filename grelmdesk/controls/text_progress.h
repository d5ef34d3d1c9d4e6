// CTextProgressCtrl: a progress bar drawn as bevel bars with its percentage (or a text of its
// own) centred on it, in one colour over the filled part and another over the rest.
#pragma once

#include <QColor>
#include <QProgressBar>
#include <QString>
#include <cstdint>
#include <optional>

namespace grelmdesk {

// The filled width for `width` pixels; nothing when the range is empty (minimum not below
// maximum), which draws nothing at all.
std::optional<int> progress_filled_width(std::int32_t position, std::int32_t minimum,
                                         std::int32_t maximum, int width);
// The custom text when there is one, else "%d%%" of the fraction, rounded toward zero.
QString progress_text(std::int32_t position, std::int32_t minimum, std::int32_t maximum,
                      const QString& custom);

class CTextProgressCtrl final : public QProgressBar {
  Q_OBJECT

 public:
  explicit CTextProgressCtrl(QWidget* parent = nullptr);

  void set_range(std::int32_t minimum, std::int32_t maximum);
  // Answers the old position.
  std::int32_t set_position(std::int32_t position);
  void show_text(bool show);
  void set_custom_text(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::int32_t position_ = 0;
  std::int32_t maximum_ = 100;
  std::int32_t minimum_ = 0;
  QString custom_text_;
  bool show_text_ = true;
  QColor text_colour_;
  QColor second_text_colour_;
  int last_filled_width_ = -1;
};

}  // namespace grelmdesk
