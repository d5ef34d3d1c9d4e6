// Every question the program asks the user, behind one interface: the windows answer it with
// message boxes and dialogs, tests with scripted answers.
#pragma once

#include <optional>
#include <string>

namespace grelmdesk {

inline constexpr char kAppTitle[] = "Grelm CD 2002";

enum class MessageKind {
  Plain,             // OK, no icon
  Error,             // OK, error icon
  OkCancel,          // OK and Cancel, no icon
  QuestionOkCancel,  // OK and Cancel, question icon
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box titled "Grelm CD 2002"; true when answered with OK.
  virtual bool message(const std::string& text, MessageKind kind) = 0;
  // The password prompt for the image at `image_path`, preset with `password`; on OK `password`
  // holds what was typed.
  virtual bool ask_password(const std::string& image_path, std::string& password) = 0;
  // The "Enter name" dialog; nothing on Cancel.
  virtual std::optional<std::string> ask_category_name() = 0;
  // The file-open dialog for one image file; nothing on Cancel.
  virtual std::optional<std::string> choose_image_file() = 0;
  // The folder picker "Select Directory"; nothing on Cancel.
  virtual std::optional<std::string> choose_folder() = 0;
};

}  // namespace grelmdesk
