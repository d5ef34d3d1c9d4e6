// The folder image job.
#include "grelmdesk/jobs/folder_image_rules.h"

#include <exception>

#include "grelmcore/imaging/isobuilder/mkisofs.h"
#include "grelmdesk/jobs/job_texts.h"

namespace grelmdesk {
namespace {

struct FolderJobKind {};
using CurrentFolderImage = CurrentJob<FolderJobKind>;

}  // namespace

FolderImageRules::FolderImageRules(Prompts& prompts, const std::string& default_folder)
    : ImageJobRules(prompts, default_folder),
      source_folder(kInitialSourceFolder),
      volume_id(kNoVolume) {
  CurrentFolderImage::record(&runner());
  enter(State::Ready);
}

FolderImageRules::~FolderImageRules() { CurrentFolderImage::record(nullptr); }

void FolderImageRules::source_chosen(const std::string& folder) {
  source_folder = folder;
  show();
}

std::function<bool()> FolderImageRules::job(const ImageJobOrder& order, std::string& reason) {
  return [order, source = source_folder, volume = volume_id, &reason] {
    grelm::iso::FolderImageRequest request;
    request.source = source.c_str();
    request.image_path = order.image_path.c_str();
    request.title = order.title.c_str();
    request.maker = order.maker.c_str();
    request.password = order.password.c_str();
    request.volume_id = volume.c_str();
    request.progress = &CurrentFolderImage::callback;
    request.compress = order.compress ? 1 : 0;
    try {
      return grelm::iso::make_folder_image(request, reason);
    } catch (const std::exception& error) {
      reason = error.what();
      return false;
    }
  };
}

std::optional<std::string> FolderImageRules::refusal(const ImageJobOrder& order) {
  if (!grelm::iso::image_inside_source(source_folder.c_str(), order.image_path.c_str())) {
    return std::nullopt;
  }
  return "The image file " + order.image_path + " would lie inside the folder " + source_folder +
         " and hold itself. Choose a path outside the folder.";
}

}  // namespace grelmdesk
