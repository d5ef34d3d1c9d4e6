// The desktop program's fixed texts: the message boxes of the commands and the job dialogs, and
// the job dialogs' captions and control texts; %s stands for a file path.
#pragma once

#include <string>
#include <string_view>

namespace grelmdesk {

inline constexpr char kFileNotFound[] = "File %s not found!";
inline constexpr char kNotSupported[] = "Not supprot the format of file %s!";
inline constexpr char kWrongPassword[] = "The password you entered is incorrect, try again?";
inline constexpr char kAddPendingFile[] = "Add image file %s to current category?";
inline constexpr char kDeleteRecord[] = "Do you really want to delete the image record?";
inline constexpr char kDeleteFile[] = "Do you want to delete the accompany image file?";
inline constexpr char kAlreadyRunning[] = "Another instance of Grelm CD 2002 is already running!";
inline constexpr char kDamaged[] = "Grelm CD 2002 is damaged, please install again.";
// The first start put the driver into the user's system root, %s.
inline constexpr char kDriverInstalled[] =
    "Grelm CD 2002 has installed its virtual drive driver in your system root %s.";
// %s is each failed step.
inline constexpr char kDriverNotInstalled[] = "The virtual drive driver could not be installed: %s";
// The drives' host could not be started; first %s is the cause, second the command to start it.
inline constexpr char kHostNotRunning[] =
    "The virtual drives of Grelm CD 2002 are not available: their host grelm-ios is not running "
    "(%s).\n\nStart it with \"%s\", then open Grelm CD 2002 again.";
// Shown while the drive's host has not answered an insert or eject yet; %s is the letter.
inline constexpr char kInsertWaiting[] =
    "Inserting into Grelm CD Drive %s: - waiting for the drive...";
inline constexpr char kEjectWaiting[] =
    "Ejecting from Grelm CD Drive %s: - waiting for the drive...";
// The drives' host stopped while the program ran and has been started again.
inline constexpr char kHostRestarted[] =
    "The host of the virtual drives, grelm-ios, stopped. It has been started again, and the "
    "drives take their images again.";
// It could not be started again; %s is the cause.
inline constexpr char kHostNotRestarted[] =
    "The host of the virtual drives, grelm-ios, stopped and could not be started again (%s).";
// Shown in Settings while the drives have not told how many there may be.
inline constexpr char kCountingLetters[] =
    "Counting the letters a Grelm CD drive can take - waiting for the drives...";
// Shown while the host of the drives restarts after Settings.
inline constexpr char kRestartWaiting[] =
    "Restarting the host of the virtual drives, grelm-ios - waiting for the drives...";
inline constexpr char kMustReboot[] = "To take effect, you must reboot!";
inline constexpr char kPasswordsDiffer[] = "Two passwords do not match!";
inline constexpr char kLibraryDamaged[] =
    "The image library file %s is damaged. The categories and images that could be read were "
    "loaded.";
inline constexpr char kLibraryKeptAs[] = "The damaged file is kept as %s.";
inline constexpr char kLibraryNotKept[] =
    "No copy of it could be made, so it will not be written over: %s";

// The job dialogs.
inline constexpr char kMirrorCaption[] = "Mirror CD-Disc Image";
inline constexpr char kFolderCaption[] = "Make disc image from folder";
inline constexpr char kRipperCaption[] = "Ripper to mp3";

inline constexpr char kOverwriteQuestion[] = "File %s already exist, overwrite it?";
inline constexpr char kAbortQuestion[] =
    "Progress abort, the output file may be invalid, delete it?";
inline constexpr char kProgressComplete[] = "Progress complete!";
// Shown on the progress bar while an aborted job runs to its next progress call.
inline constexpr char kStopping[] = "Stopping...";

inline constexpr char kNoDisc[] = "No disc";
// Shown as the disc's format while the drives have not answered yet.
inline constexpr char kReadingDrive[] = "Reading the drive...";
inline constexpr char kNoTitle[] = "No title";
inline constexpr char kNotAudioCd[] = "Not audio CD";
inline constexpr char kNoVolume[] = "No volume";
inline constexpr char kDefaultImageName[] = "001.gmd";
inline constexpr char kImageFilter[] = "Grelm CD image files (*.gmd);;All files (*)";

inline constexpr char kPlaylistName[] = "Winamp.m3u";

// The text with its %s replaced by the path, taken as it is (never as a format).
inline std::string with_path(std::string_view text, std::string_view path) {
  std::string result(text);
  const std::size_t at = result.find("%s");
  if (at != std::string::npos) {
    result.replace(at, 2, path);
  }
  return result;
}

}  // namespace grelmdesk
