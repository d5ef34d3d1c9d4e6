// The folder image job.
#include "grelmdesk/jobs/folder_image_rules.h"

#include <QDir>
#include <filesystem>

#include "grelmcore/grelmcore_tools.h"
#include "grelmdesk/commands/message_texts.h"
#include "platform/folder_containment.h"

namespace grelmdesk {
namespace {

// The folder the user keeps their files in: the default folder, or home when it names none.
std::string initial_source_folder(const std::string& default_folder) {
  std::error_code ignored;
  if (!default_folder.empty() && std::filesystem::is_directory(default_folder, ignored)) {
    return default_folder;
  }
  return QDir::homePath().toStdString();
}

}  // namespace

FolderImageRules::FolderImageRules(Prompts& prompts, const std::string& default_folder)
    : ImageJobRules(prompts, default_folder),
      source_folder(initial_source_folder(default_folder)),
      volume_id(kNoVolume) {
  enter(State::Ready);
}

FolderImageRules::~FolderImageRules() = default;

void FolderImageRules::source_chosen(const std::string& folder) {
  source_folder = folder;
  show();
}

JobRunner::JobStart FolderImageRules::job(const ImageJobOrder& order) {
  return
      [order, source = source_folder, volume = volume_id](GmJobNotifyProc notify, void* context) {
        const GmImageFields header{order.title.c_str(), order.maker.c_str(), order.password.c_str(),
                                   order.compress ? 1 : 0};
        return gm_job_folder_image(source.c_str(), order.output_path.c_str(), &header,
                                   volume.c_str(), nullptr, nullptr, notify, context);
      };
}

std::optional<std::string> FolderImageRules::refusal(const ImageJobOrder& order) {
  if (!grelm::platform::lies_inside_folder(source_folder, order.image_path)) {
    return std::nullopt;
  }
  return "The image file " + order.image_path + " would lie inside the folder " + source_folder +
         " and hold itself. Choose a path outside the folder.";
}

}  // namespace grelmdesk
