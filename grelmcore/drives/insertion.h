// Putting an image into a virtual drive and seeing it there: the insert request, then what the
// drive and its folder show afterwards, so that a caller can tell the user what came of it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/drive_letter.h"

namespace grelm::drives {

// The driver opens the image in its own process: a relative path would name another file there.
std::string absolute_image_path(const char* path);

enum class InsertOutcome {
  DriverUnreachable,  // nothing was sent: the driver's device cannot be opened
  PathNotUtf8,        // nothing was sent: the path is no UTF-8, so no UTF-16 either
  PathTooLong,        // nothing was sent: the path does not fit the request
  Refused,            // the driver left the drive empty
  EmptiedSince,       // the drive took the image, but is empty again: an eject came after
  ReplacedSince,      // the drive took the image, but holds another one now
  FolderNotMounted,   // the drive holds the image, but its folder shows no file system
  FolderUnreadable,   // the drive holds the image, but its folder cannot be listed
  Shown,              // the drive's folder shows the new medium
};

struct InsertReport {
  InsertOutcome outcome = InsertOutcome::DriverUnreachable;
  std::string image;             // the absolute path sent
  std::string other_image;       // ReplacedSince: the image the drive holds now
  std::filesystem::path folder;  // the drive's folder, empty when it has none
  std::string reason;            // FolderUnreadable: why, in words
};

// Inserts the image into the letter's virtual drive and checks that the drive still holds it
// and that its folder, mounted, can be listed.
InsertReport insert_and_check(platform::DriveLetter letter, const char* path);

}  // namespace grelm::drives
