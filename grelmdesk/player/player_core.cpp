// PlayerCore. Every action that moves the position stops the sound output first, which waits for
// the feeding thread, so the position fields are never written by two threads at once. What is
// shown and stepped from is the played position: the sectors handed over less those the device
// still holds.
#include "grelmdesk/player/player_core.h"

#include <algorithm>

#include "grelmdesk/player/player_texts.h"

namespace grelmdesk {
namespace {

constexpr int kAudioFormat = 0;
constexpr int kMaxTracks = 100;

}  // namespace

PlayerCore::PlayerCore(SoundOutput& sound, PlayerView& view) : sound_(sound), view_(view) {}

void PlayerCore::open_image(const std::string& path) {
  stop();
  image_path_ = path;
  view_.clear_track_list();
  // Nothing stays open or current from the previous image.
  loaded_ = false;
  current_track_ = 0;
  toc_ = TocRecord{};
  gm_close_file();

  ImageInfo info{};
  if (gm_info(path.c_str(), &info) == 0) {
    update_buttons();
    return;
  }
  if (info.format != kAudioFormat) {
    view_.show_warning(not_audio_message(path));
    update_buttons();
    return;
  }
  info.toc.last = static_cast<std::uint8_t>(std::min<int>(info.toc.last, kMaxTracks));
  for (int i = 0; i < info.toc.last; ++i) {
    view_.add_track_line(track_line(i + 1, info.toc.entries[i].length_msf));
  }
  toc_ = info.toc;
  loaded_ = gm_open_file(path.c_str()) != 0;
  update_buttons();
}

void PlayerCore::play_track(int track) {
  current_track_ = track;
  const TocEntry& entry = toc_.entries[track];
  track_start_ = entry.start;
  // A length that runs past the last sector number makes an empty track.
  track_end_ = entry.length <= UINT32_MAX - entry.start ? entry.start + entry.length : entry.start;
  position_ = track_start_;
  // Without a sound device nothing is heard, but the player still shows that it plays.
  sound_.start(&PlayerCore::fill, this);
  playing_ = true;
}

std::uint32_t PlayerCore::fill(std::uint8_t* destination, std::uint32_t sectors, void* user) {
  return static_cast<PlayerCore*>(user)->read_sectors(destination, sectors);
}

std::uint32_t PlayerCore::played_position() const {
  return position_ - std::min(sound_.unplayed_sectors(), position_ - track_start_);
}

std::uint32_t PlayerCore::read_sectors(std::uint8_t* destination, std::uint32_t sectors) {
  view_.post_play_position(played_position() - track_start_, track_end_ - track_start_);
  const std::uint32_t count = std::min(sectors, track_end_ - position_);
  if (count == 0) return 0;
  gm_read_file(destination, position_, count);
  position_ += count;
  return count;
}

void PlayerCore::play() {
  if (!loaded_ || toc_.last == 0) return;
  const int selected = view_.selected_track_line();
  play_track(selected >= 0 && selected < toc_.last ? selected : 0);
  view_.select_track_line(current_track_);
  update_buttons();
}

void PlayerCore::stop() {
  sound_.stop();
  playing_ = false;
  paused_ = false;
  update_buttons();
}

void PlayerCore::pause() {
  if (paused_) {
    sound_.resume();
    paused_ = false;
  } else {
    sound_.pause();
    paused_ = true;
  }
  update_buttons();
}

void PlayerCore::previous() {
  if (playing_) sound_.stop();
  if (current_track_ > 0) --current_track_;
  if (playing_) play_track(current_track_);
  view_.select_track_line(current_track_);
  update_buttons();
}

void PlayerCore::next() {
  if (playing_) sound_.stop();
  if (current_track_ + 1 < toc_.last) ++current_track_;
  if (playing_) play_track(current_track_);
  view_.select_track_line(current_track_);
  update_buttons();
}

void PlayerCore::back_five_seconds() {
  sound_.stop();
  const std::uint32_t played = played_position();
  restart_at(played - track_start_ <= kStepSectors ? track_start_ : played - kStepSectors);
}

void PlayerCore::forward_five_seconds() {
  sound_.stop();
  const std::uint32_t played = played_position();
  restart_at(track_end_ - played <= kStepSectors ? track_end_ : played + kStepSectors);
}

void PlayerCore::restart_at(std::uint32_t position) {
  position_ = position;
  sound_.start(&PlayerCore::fill, this);
  update_buttons();
}

void PlayerCore::track_end() {
  // A track end that arrives after playback was stopped belongs to no track.
  if (!playing_) return;
  stop();
  if (current_track_ + 1 < toc_.last) {
    play_track(current_track_ + 1);
    view_.select_track_line(current_track_);
  } else {
    current_track_ = 0;
  }
  update_buttons();
}

std::optional<TimeDisplay> PlayerCore::play_position(std::uint32_t elapsed,
                                                     std::uint32_t total) const {
  if (total == 0) return std::nullopt;
  return TimeDisplay{time_text(current_track_ + 1, elapsed), total, elapsed};
}

PlayerButtons PlayerCore::buttons() const {
  if (!loaded_) return {};
  if (paused_) return {.pause = true};
  if (playing_) {
    return {
        .stop = true, .previous = true, .next = true, .pause = true, .back = true, .forward = true};
  }
  return {.play = true, .previous = true, .next = true};
}

void PlayerCore::update_buttons() {
  view_.show_buttons(buttons());
  if (loaded_ && !playing_) view_.post_play_position(0, 100);
}

void PlayerCore::close_down() {
  sound_.stop();
  playing_ = false;
  paused_ = false;
  gm_close_file();
  loaded_ = false;
}

}  // namespace grelmdesk
