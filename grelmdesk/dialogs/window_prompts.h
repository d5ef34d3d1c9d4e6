// The prompts as the user sees them: message boxes titled "Grelm CD 2002" and the program's
// dialogs, owned by one window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "grelmdesk/dialogs/prompts.h"

namespace grelmdesk {

class WindowPrompts final : public Prompts {
 public:
  void set_owner(QWidget* owner) { owner_ = owner; }

  bool message(const std::string& text, MessageKind kind) override;
  bool ask_password(const std::string& image_path, std::string& password) override;
  std::optional<std::string> ask_category_name() override;
  std::optional<std::string> choose_image_file() override;
  std::optional<std::string> choose_folder() override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace grelmdesk
