// An output file written under a temporary name beside its target and put in its place only when
// it is complete, so that a job killed half way leaves the target as it was: absent, or the
// complete earlier file.
//
// The temporary file is ".<target name>.<six random letters>.part" in the target's folder,
// created exclusively (a name already taken is never reused) with the mode of any new file the
// process makes (0666 less the umask). Committing renames it over the target; discarding, or
// destroying an uncommitted StagedFile, removes it. A process killed in between leaves the hidden
// temporary file behind, never a half-written target.
//
// A target that is a symbolic link is staged beside the file the link names, so the link stays.
// An existing target that is not a regular file (a device) is written in place: there is nothing
// to rename over it.
#pragma once

#include <string>

#include "grelmcore/common/file.h"

namespace grelm {

class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Starts a new file for `target`. Fails with errno set when the target is a directory or an
  // existing file this process may not write, or the folder takes no new file.
  static StagedFile create(const char* target);

  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }

  // Closes the file and puts it at the target path. False, with errno set and the temporary file
  // removed, when closing or renaming failed.
  bool commit();
  // Closes and removes the temporary file; the target stays as it was.
  void discard();

 private:
  File file_;
  std::string target_;
  std::string staged_;  // empty when the target is written in place
};

}  // namespace grelm
