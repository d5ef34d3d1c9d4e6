// CHyperLink: an underlined address that opens in the user's browser when followed; blue until
// followed, purple afterwards, teal while it holds the keyboard focus (light forms of these on
// dark themes). Tab reaches it; Space or Enter follows it.
#pragma once

#include <QLabel>

namespace grelmdesk {

class CHyperLink final : public QLabel {
  Q_OBJECT

 public:
  CHyperLink(const QString& address, const QFont& link_font, QWidget* parent = nullptr);

  bool followed() const { return followed_; }
  QColor text_colour() const;
  // Opens the address through the shell; beeps when that fails.
  void follow();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString address_;
  bool followed_ = false;
  bool pressed_ = false;
};

}  // namespace grelmdesk
