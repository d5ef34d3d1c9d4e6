// The ripper dialog's rules, without windows: the drive list, the track list read from the disc's
// table of contents off the user-interface thread (its audio tracks; the data tracks left out are
// named; "Reading the drive..." until the drive answers), the selection and its
// count, the output folder (made at Start when missing), the format and the MP3 encoder settings,
// and the rip: one library rip job per selected track, one after another, each file named by its
// track number with the format's extension and tagged, as the playlist names the tracks, with the
// titles of the disc's CD-Text or sheet.
// Everything the jobs need is taken at Start. A failed track brings the dialog back to Ready
// with a message naming the track and the cause; the files and playlist entries made before it
// stay, the library removes the unfinished track's file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grelmcore/grelmcore.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/jobs/job_state.h"
#include "grelmdesk/jobs/playlist.h"

namespace grelmdesk {

inline constexpr const char* kVersionTexts[] = {"MPEG I", "MPEG II"};
inline constexpr const char* kBitrateTexts[] = {
    "32 kbps",  "40 kbps",  "48 kbps",  "56 kbps",  "64 kbps",  "80 kbps",  "96 kbps",
    "112 kbps", "128 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
inline constexpr const char* kChannelModeTexts[] = {"Stereo", "J-Stereo", "Forced stereo", "Mono"};
// The formats in the library's order (GM_RIP_FORMAT_*), MP3 first and the default.
inline constexpr const char* kFormatTexts[] = {"MP3", "FLAC", "Opus"};

// "Track %02d, %dm : %02ds" with the track's length.
std::string ripper_track_line(int track_number, std::uint32_t length_msf);
// What the track list leaves out: "Track 1 is a data track; it is not ripped", "Tracks 1 and 4
// are data tracks; they are not ripped", or nothing.
std::string data_tracks_text(const std::vector<int>& track_numbers);

class RipperRules final : public JobState {
 public:
  // Start (OK) needs a selected track; the settings are the output folder, Browse, format and
  // playlist, and for MP3 the version, bitrate and channel mode.
  struct Controls : JobState::Controls {
    bool track_list = false;
    bool mp3_settings = false;
  };

  struct Hooks {
    std::function<void()> changed;
    std::function<void()> completed;  // close with the OK result
  };

  // The drive list and each disc are read through `calls`, off the user-interface thread.
  RipperRules(Prompts& prompts, DriveCalls& calls, const std::string& default_folder);
  ~RipperRules() override;

  void set_hooks(Hooks hooks) { set_shown(std::move(hooks.changed), std::move(hooks.completed)); }

  // Fields the dialog shows and copies its controls into.
  std::string output_folder;
  std::string free_space;
  int version_index = 0;
  int bitrate_index = 8;
  int channel_mode = 1;
  int format_index = 0;  // in kFormatTexts
  bool playlist = false;
  bool secure = false;  // each stretch read until two reads agree, as grelm rip --secure

  const std::vector<std::string>& drives() const { return drives_; }
  int selected_drive() const { return selected_drive_; }
  const std::vector<std::string>& track_lines() const { return track_lines_; }
  const std::string& data_tracks() const { return data_tracks_text_; }
  const std::vector<bool>& selection() const { return selection_; }
  const std::string& selected_count_text() const { return selected_count_text_; }
  const std::string& current_track_text() const { return current_track_text_; }

  Controls controls() const;

  void drive_chosen(int index);
  void selection_changed(const std::vector<bool>& selection);
  void folder_chosen(const std::string& folder);
  void format_chosen(int index);
  void start();

 private:
  struct Track {
    int number;
    std::uint32_t start;
    std::uint32_t length;
    TrackCredits credits;
  };
  struct Order {
    char letter;
    std::string folder;
    EncoderSettings settings;
    std::uint32_t format;  // GM_RIP_FORMAT_*
    std::vector<Track> tracks;
    bool playlist;
    bool secure;
    std::string album;
    std::string performer;
  };

  // "Reading the drive..." in the track list until the drive answers.
  void show_reading();
  // Reads the disc in the chosen drive through the drive calls; `keep_selection`: the selection
  // survives when the disc's table of contents is unchanged.
  void refresh(bool keep_selection);
  // The disc read (nothing: no disc) and its titles, listed.
  void take_disc(const std::optional<TocRecord>& read, std::shared_ptr<const GmDiscTitles> titles,
                 bool keep_selection);
  // Lists the disc's audio tracks and names its data tracks; false when it has no audio track.
  bool list_audio_tracks();
  void finished(bool succeeded) override;
  // Makes the output folder when it is missing; false after a message naming why it cannot be.
  bool make_folder() const;
  // Starts the job of track `next_track_`; false with failure_ set when it cannot start.
  bool rip_next_track();
  // Back to rest after a stop, or to Ready with a message naming track `next_track_`.
  void rip_failed();
  std::string track_path(const Track& track) const;
  char letter() const;
  std::size_t selected_count() const;

  DriveCalls& calls_;
  std::vector<std::string> drives_;
  int selected_drive_ = -1;
  TocRecord toc_{};
  std::shared_ptr<const GmDiscTitles> titles_;  // of the disc listed
  std::vector<std::string> track_lines_;
  std::vector<int> listed_;  // the TOC entry of each line
  std::string data_tracks_text_;
  std::vector<bool> selection_;
  std::string selected_count_text_;
  std::string current_track_text_;
  Order order_{};
  std::optional<Playlist> playlist_;
  std::size_t next_track_ = 0;
  std::string failure_;  // why track next_track_ could not be ripped
};

}  // namespace grelmdesk
