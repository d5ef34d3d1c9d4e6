// The texts of the job dialogs: captions, fixed control texts and message boxes.
#pragma once

namespace grelmdesk {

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
inline constexpr char kNoTitle[] = "No title";
inline constexpr char kNotAudioCd[] = "Not audio CD";
inline constexpr char kNoVolume[] = "No volume";
inline constexpr char kInitialSourceFolder[] = "C:\\";
inline constexpr char kDefaultImageName[] = "001.gmd";
inline constexpr char kImageFilter[] = "Grelm CD image files (*.gmd);;All files (*)";

inline constexpr char kPlaylistName[] = "Winamp.m3u";

}  // namespace grelmdesk
