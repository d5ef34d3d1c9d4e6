// The password loop.
#include "grelmdesk/commands/image_unlock.h"

#include <fstream>

#include "grelmcore/grelmcore.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmdesk/commands/message_texts.h"

namespace grelmdesk {

bool ask_password_until_accepted(const std::string& path, Prompts& prompts) {
  std::string typed;
  while (prompts.ask_password(path, typed)) {
    if (gm_chkpwd(path.c_str(), typed.c_str()) != 0) {
      return true;
    }
    if (!prompts.message(kWrongPassword, MessageKind::QuestionOkCancel)) {
      return false;
    }
  }
  return false;
}

bool unlock_image(const std::string& path, Prompts& prompts) {
  if (!std::ifstream(path, std::ios::binary)) {
    prompts.message(with_path(kFileNotFound, path), MessageKind::Plain);
    return false;
  }
  ImageInfo info{};
  if (gm_info(path.c_str(), &info) == 0) {
    prompts.message(with_path(kNotSupported, path), MessageKind::Plain);
    return false;
  }
  return info.is_protected == 0 || ask_password_until_accepted(path, prompts);
}

bool complete_for_insert(const std::string& path, Prompts& prompts) {
  char reason[256] = {};
  if (gm_image_complete(path.c_str(), reason, sizeof reason) != 0) {
    return true;
  }
  prompts.message(path + " is incomplete: it " + reason + "; it was not inserted.",
                  MessageKind::Error);
  return false;
}

}  // namespace grelmdesk
