// The hidden file beside an earlier image and its rename.
#include "grelmdesk/jobs/image_target.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace grelmdesk {
namespace {

constexpr char kPartSuffix[] = ".part";

}  // namespace

ImageTarget::ImageTarget(std::string image_path, std::string job_path)
    : image_path_(std::move(image_path)), job_path_(std::move(job_path)) {}

std::optional<ImageTarget> ImageTarget::reserve(const std::string& image_path, std::string& cause) {
  std::error_code error;
  // A file this process may not write is left to the job, which refuses it with its cause.
  if (!std::filesystem::is_regular_file(image_path, error) ||
      ::access(image_path.c_str(), W_OK) != 0) {
    return ImageTarget(image_path, image_path);
  }
  // A link stays a link: the file it names is the one replaced.
  const std::filesystem::path target = std::filesystem::is_symlink(image_path, error)
                                           ? std::filesystem::canonical(image_path, error)
                                           : std::filesystem::path(image_path);
  const std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX" + kPartSuffix))
          .string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = ::mkstemps(name.data(), static_cast<int>(std::strlen(kPartSuffix)));
  if (descriptor < 0) {
    cause = "cannot create a file beside " + image_path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  ::close(descriptor);
  return ImageTarget(target.string(), std::string(name.data()));
}

bool ImageTarget::put_in_place(std::string& cause) const {
  if (job_path_ == image_path_) {
    return true;
  }
  if (std::rename(job_path_.c_str(), image_path_.c_str()) != 0) {
    cause =
        "cannot put " + job_path_ + " in the place of " + image_path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void ImageTarget::remove() const {
  std::error_code ignored;
  std::filesystem::remove(job_path_, ignored);
}

void ImageTarget::drop() const {
  if (job_path_ != image_path_) {
    remove();
  }
}

}  // namespace grelmdesk
