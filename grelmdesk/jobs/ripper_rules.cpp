// The ripper's drive refresh, selection and rip.
#include "grelmdesk/jobs/ripper_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "facts/msf.h"
#include "facts/raw_toc.h"
#include "grelmcore/grelmcore_tools.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/jobs/disc_facts.h"
#include "grelmdesk/shell/profile_settings.h"

namespace grelmdesk {
namespace {

bool same_tracks(const TocRecord& a, const TocRecord& b) {
  return a.first == b.first && a.last == b.last &&
         std::memcmp(a.entries, b.entries, sizeof(TocEntry) * a.last) == 0;
}

// The disc's CD-Text, and the sheet of an attached disc for what that lacks.
std::shared_ptr<const GmDiscTitles> disc_titles(char letter) {
  return {
      gm_read_disc_titles(letter, GM_TITLES_CD_TEXT | GM_TITLES_CUE_SHEET),
      [](const GmDiscTitles* titles) { gm_free_disc_titles(const_cast<GmDiscTitles*>(titles)); }};
}

// A track's performer is the disc's where the track names none.
TrackCredits credits_of(const GmDiscTitles* titles, int number) {
  if (titles == nullptr) {
    return {};
  }
  const auto track = static_cast<std::uint32_t>(number);
  const std::string performer = gm_track_performer(titles, track);
  return {performer.empty() ? gm_disc_performer(titles) : performer, gm_track_title(titles, track)};
}

std::string absolute_folder(const std::string& folder) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
  return absolute.empty() ? folder : absolute.string();
}

}  // namespace

std::string ripper_track_line(int track_number, std::uint32_t length_msf) {
  const auto length = grelm::cd::Msf::unpack(length_msf);
  char text[48];
  std::snprintf(text, sizeof text, "Track %02d, %dm : %02ds", track_number,
                static_cast<int>(length.minutes), static_cast<int>(length.seconds));
  return text;
}

std::string data_tracks_text(const std::vector<int>& track_numbers) {
  if (track_numbers.empty()) {
    return {};
  }
  if (track_numbers.size() == 1) {
    return "Track " + std::to_string(track_numbers[0]) + " is a data track; it is not ripped";
  }
  std::string numbers;
  for (std::size_t i = 0; i < track_numbers.size(); ++i) {
    numbers += i == 0 ? "" : i + 1 == track_numbers.size() ? " and " : ", ";
    numbers += std::to_string(track_numbers[i]);
  }
  return "Tracks " + numbers + " are data tracks; they are not ripped";
}

RipperRules::RipperRules(Prompts& prompts, DriveCalls& calls, const std::string& default_folder)
    : JobState(prompts), output_folder(with_trailing_separator(default_folder)), calls_(calls) {
  free_space = free_space_text(output_folder);
  show_reading();
  calls_.run(&runner(), [this]() -> DriveCalls::Then {
    return [this, drives = physical_cdrom_entries()] {
      drives_ = drives;
      selected_drive_ = drives_.empty() ? -1 : 0;
      refresh(false);
    };
  });
}

RipperRules::~RipperRules() {
  // The job reads the order's paths.
  runner().stop_and_wait();
}

char RipperRules::letter() const {
  return selected_drive_ < 0 ? 0 : drives_[static_cast<std::size_t>(selected_drive_)].front();
}

std::size_t RipperRules::selected_count() const {
  return static_cast<std::size_t>(std::count(selection_.begin(), selection_.end(), true));
}

RipperRules::Controls RipperRules::controls() const {
  Controls controls{common_controls()};
  controls.track_list = state() == State::Ready;
  controls.mp3_settings = controls.settings && format_index == 0;
  controls.start = controls.start && selected_count() > 0;
  return controls;
}

void RipperRules::drive_chosen(int index) {
  if (index < 0 || index >= static_cast<int>(drives_.size()) || !can_close()) {
    return;
  }
  selected_drive_ = index;
  refresh(false);
}

void RipperRules::show_reading() {
  track_lines_.assign(1, kReadingDrive);
  listed_.clear();
  data_tracks_text_.clear();
  selection_.assign(1, false);
  selected_count_text_ = "0";
  enter(State::NotReady);
}

void RipperRules::refresh(bool keep_selection) {
  const char drive = letter();
  if (drive == 0) {
    take_disc(std::nullopt, nullptr, keep_selection);
    return;
  }
  const std::vector<bool> selection = selection_;
  show_reading();
  // The list shows the reading; the selection is the user's until the disc is read.
  selection_ = selection;
  calls_.run(&runner(), [this, drive, keep_selection]() -> DriveCalls::Then {
    TocRecord toc{};
    std::optional<TocRecord> read;
    if (gm_toc_drive(drive, &toc) != 0) read = toc;
    auto titles = read ? disc_titles(drive) : nullptr;
    return [this, read, titles = std::move(titles), keep_selection] {
      take_disc(read, titles, keep_selection);
    };
  });
}

void RipperRules::take_disc(const std::optional<TocRecord>& read,
                            std::shared_ptr<const GmDiscTitles> titles, bool keep_selection) {
  const TocRecord previous = toc_;
  const std::vector<bool> previous_selection = selection_;
  track_lines_.clear();
  listed_.clear();
  data_tracks_text_.clear();
  selection_.clear();
  toc_ = read.value_or(TocRecord{});
  titles_ = std::move(titles);
  State next = State::NotReady;
  if (!read) {
    track_lines_.push_back(kNoDisc);
  } else if (gm_format(&toc_) != 0 || !list_audio_tracks()) {
    track_lines_.push_back(kNotAudioCd);
  } else {
    selection_.assign(track_lines_.size(), true);
    if (keep_selection && same_tracks(previous, toc_)) {
      selection_ = previous_selection;
    }
    next = State::Ready;
  }
  selection_.resize(track_lines_.size(), false);
  selected_count_text_ = std::to_string(selected_count());
  enter(next);
}

bool RipperRules::list_audio_tracks() {
  // A data track's sectors are no sound: it is named, not listed.
  std::vector<int> data_tracks;
  for (int k = 0; k < toc_.last; ++k) {
    if (grelm::cd::is_audio_control(toc_.entries[k].control)) {
      listed_.push_back(k);
      track_lines_.push_back(ripper_track_line(k + 1, toc_.entries[k].length_msf));
    } else {
      data_tracks.push_back(k + 1);
    }
  }
  if (listed_.empty()) {
    return false;
  }
  data_tracks_text_ = data_tracks_text(data_tracks);
  return true;
}

void RipperRules::selection_changed(const std::vector<bool>& selection) {
  if (state() != State::Ready || selection.size() != selection_.size()) {
    return;
  }
  selection_ = selection;
  selected_count_text_ = std::to_string(selected_count());
  show();
}

void RipperRules::folder_chosen(const std::string& folder) {
  output_folder = folder;
  free_space = free_space_text(folder);
  show();
}

void RipperRules::format_chosen(int index) {
  if (state() != State::Ready || index < 0 || index >= static_cast<int>(std::size(kFormatTexts))) {
    return;
  }
  format_index = index;
  show();
}

void RipperRules::start() {
  if (state() != State::Ready || selected_count() == 0) {
    return;
  }
  order_ = Order{letter(),
                 absolute_folder(output_folder),
                 EncoderSettings{version_index, bitrate_index, channel_mode},
                 static_cast<std::uint32_t>(format_index),
                 {},
                 playlist,
                 secure,
                 {},
                 {}};
  if (!make_folder()) {
    return;
  }
  if (titles_) {
    order_.album = gm_disc_album(titles_.get());
    order_.performer = gm_disc_performer(titles_.get());
  }
  for (std::size_t line = 0; line < selection_.size(); ++line) {
    if (selection_[line]) {
      const int k = listed_[line];
      order_.tracks.push_back(Track{k + 1, toc_.entries[k].start, toc_.entries[k].length,
                                    credits_of(titles_.get(), k + 1)});
    }
  }
  playlist_.reset();
  if (order_.playlist) {
    playlist_.emplace(joined_path(order_.folder, kPlaylistName));
  }
  next_track_ = 0;
  if (rip_next_track()) {
    enter(State::Busy);
  } else {
    rip_failed();
  }
}

bool RipperRules::make_folder() const {
  std::error_code made;
  std::filesystem::create_directories(order_.folder, made);
  std::error_code ignored;
  if (std::filesystem::is_directory(order_.folder, ignored)) {
    return true;
  }
  prompts_.message("The folder " + order_.folder + " cannot be made: " +
                       (made ? made.message() : "a file of that name is in the way") + ".",
                   MessageKind::Error);
  return false;
}

std::string RipperRules::track_path(const Track& track) const {
  return joined_path(order_.folder,
                     std::to_string(track.number) + "." + gm_rip_format_extension(order_.format));
}

bool RipperRules::rip_next_track() {
  current_track_text_ = std::to_string(next_track_ + 1);
  show();
  DriveDescriptor drive{};
  if (gm_drive_of_letter(order_.letter, &drive) == 0) {
    failure_ = "the drive cannot be identified";
    return false;
  }
  const Track& track = order_.tracks[next_track_];
  const std::string path = track_path(track);
  const GmTrackToRip wanted{track.start, track.length, path.c_str()};
  const GmTrackTags tags{static_cast<std::uint32_t>(track.number), track.credits.title.c_str(),
                         track.credits.performer.c_str()};
  const GmRipSettings rip{order_.format,
                          order_.secure ? 1u : 0u,
                          order_.album.c_str(),
                          order_.performer.c_str(),
                          std::uint32_t{toc_.last},
                          &tags,
                          nullptr};
  if (runner().start([&](GmJobNotifyProc notify, void* context) {
        return gm_job_rip_disc(&drive, &wanted, 1, &order_.settings, &rip, 1, notify, context);
      })) {
    return true;
  }
  failure_ = "no thread or memory for the rip";
  return false;
}

void RipperRules::finished(bool succeeded) {
  if (!succeeded) {
    failure_ = runner().cause();
    rip_failed();
    return;
  }
  const Track& track = order_.tracks[next_track_];
  set_percent(100);
  show();
  if (playlist_) {
    playlist_->add(track.number, track.length, track_path(track), track.credits);
  }
  ++next_track_;
  if (next_track_ == order_.tracks.size()) {
    playlist_.reset();
    complete();
    return;
  }
  // An abort asked while the track ended stops the rip before the next one.
  if (state() != State::Busy || !rip_next_track()) {
    rip_failed();
  }
}

void RipperRules::rip_failed() {
  playlist_.reset();
  if (state() == State::Stopping) {
    refresh(false);
    return;
  }
  const Track& failed = order_.tracks[next_track_];
  prompts_.message("Track " + std::to_string(failed.number) + " could not be ripped to " +
                       track_path(failed) + ": " + failure_ +
                       ". The files and playlist entries of the tracks before it are kept.",
                   MessageKind::Error);
  refresh(true);
}

}  // namespace grelmdesk
