// Where a mirror or folder image job writes. A free image path, or one the job will refuse (a
// file this process may not write), is written itself. Over an earlier image the job writes a
// hidden file beside it, named as the library names its own unfinished files
// (".<name>.<six letters>.part"), which takes the earlier image's place only once the new image is
// done or the user keeps the stopped one: until then, and when the user deletes the stopped one or
// the job fails, the earlier image stays as it was.
#pragma once

#include <optional>
#include <string>

namespace grelmdesk {

class ImageTarget {
 public:
  // Nothing, with the cause in words, when the hidden file cannot be made.
  static std::optional<ImageTarget> reserve(const std::string& image_path, std::string& cause);

  // The path to give the job.
  const std::string& job_path() const { return job_path_; }
  // What the job wrote becomes the image; false with the cause in words when it cannot.
  bool put_in_place(std::string& cause) const;
  // Removes what a stopped job left; an earlier image stays.
  void remove() const;
  // After a failed job (or none): the hidden file goes, an image path written itself stays as the
  // job left it.
  void drop() const;

 private:
  ImageTarget(std::string image_path, std::string job_path);

  std::string image_path_;
  std::string job_path_;
};

}  // namespace grelmdesk
