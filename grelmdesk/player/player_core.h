// The music player's behaviour without its window: loading an audio image, the track being played,
// the buttons' rules, the fill callback that reads the track's sectors for the sound output, track
// end and the time display. The window supplies a PlayerView; tests drive it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "facts/msf.h"
#include "grelmcore/grelmcore.h"
#include "grelmdesk/sound/sound_output.h"

namespace grelmdesk {

struct PlayerButtons {
  bool play = false;
  bool stop = false;
  bool previous = false;
  bool next = false;
  bool pause = false;
  bool back = false;
  bool forward = false;
  bool operator==(const PlayerButtons&) const = default;
};

struct TimeDisplay {
  std::string text;
  std::uint32_t bar_maximum;
  std::uint32_t bar_value;
  bool operator==(const TimeDisplay&) const = default;
};

class PlayerView {
 public:
  virtual ~PlayerView() = default;
  virtual void clear_track_list() = 0;
  virtual void add_track_line(const std::string& line) = 0;
  virtual int selected_track_line() const = 0;  // -1 when no line is selected
  virtual void select_track_line(int line) = 0;
  virtual void show_warning(const std::string& text) = 0;
  virtual void show_buttons(const PlayerButtons& buttons) = 0;
  // Queues WM_PLAY_POSITION for the window; called from the feeding thread too.
  virtual void post_play_position(std::uint32_t elapsed, std::uint32_t total) = 0;
};

class PlayerCore {
 public:
  static constexpr std::uint32_t kStepSectors = 5 * grelm::cd::kFramesPerSecond;

  PlayerCore(SoundOutput& sound, PlayerView& view);
  PlayerCore(const PlayerCore&) = delete;
  PlayerCore& operator=(const PlayerCore&) = delete;

  void open_image(const std::string& path);
  void update_buttons();

  void play();
  void stop();
  void pause();
  void previous();
  void next();
  void back_five_seconds();
  void forward_five_seconds();
  void track_end();
  // What WM_PLAY_POSITION shows; nothing for a track of no sectors.
  std::optional<TimeDisplay> play_position(std::uint32_t elapsed, std::uint32_t total) const;
  // Stops playing and gives the library's open image back.
  void close_down();

  bool loaded() const { return loaded_; }
  bool playing() const { return playing_; }
  bool paused() const { return paused_; }
  int current_track() const { return current_track_; }
  std::uint32_t track_start() const { return track_start_; }
  std::uint32_t position() const { return position_; }
  const std::string& image_path() const { return image_path_; }

 private:
  static std::uint32_t fill(std::uint8_t* destination, std::uint32_t sectors, void* user);
  std::uint32_t read_sectors(std::uint8_t* destination, std::uint32_t sectors);
  // The sector being heard: the position less what the sound output has not played yet.
  std::uint32_t played_position() const;
  void play_track(int track);
  void restart_at(std::uint32_t position);
  PlayerButtons buttons() const;

  SoundOutput& sound_;
  PlayerView& view_;
  // Written by the feeding thread only while the sound output runs.
  std::uint32_t track_start_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t track_end_ = 0;
  TocRecord toc_{};
  int current_track_ = 0;
  bool playing_ = false;
  bool loaded_ = false;
  bool paused_ = false;
  std::string image_path_;
};

}  // namespace grelmdesk
