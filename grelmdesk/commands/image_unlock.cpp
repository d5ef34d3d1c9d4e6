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

bool image_or_disc_info(const std::string& path, ImageInfo& info, Prompts& prompts,
                        MessageKind refusal) {
  if (gm_info(path.c_str(), &info) != 0) return true;
  char reason[1024] = {};
  if (gm_disc_file_info(path.c_str(), &info, reason, sizeof reason) != 0) return true;
  // The text of the refusal, then why: which formats are accepted, or what the disc lacks.
  prompts.message(with_path(kNotSupported, path) + "\n" + reason, refusal);
  return false;
}

bool unlock_image(const std::string& path, Prompts& prompts) {
  if (!std::ifstream(path, std::ios::binary)) {
    prompts.message(with_path(kFileNotFound, path), MessageKind::Plain);
    return false;
  }
  ImageInfo info{};
  if (!image_or_disc_info(path, info, prompts, MessageKind::Plain)) return false;
  return info.is_protected == 0 || ask_password_until_accepted(path, prompts);
}

bool complete_for_insert(const std::string& path, Prompts& prompts) {
  char reason[256] = {};
  // A disc of another format is whole once gm_disc_file_info took it.
  if (gm_valid_image(path.c_str(), nullptr) == 0 ||
      gm_image_complete(path.c_str(), reason, sizeof reason) != 0) {
    return true;
  }
  prompts.message(path + " is incomplete: it " + reason + "; it was not inserted.",
                  MessageKind::Error);
  return false;
}

}  // namespace grelmdesk
