// Stand-ins for the player core's window and sound output that record what the core asks of them.
// The sound output fills its prefill on Start as the real stream does; the test feeds further
// blocks by hand in place of the feeding thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grelmdesk/player/player_core.h"

namespace grelmdesk::test {

class RecordingSound : public SoundOutput {
 public:
  int start(SoundFillProc fill, void* user) override;
  void stop() override;
  void pause() override { ++pauses; }
  void resume() override { ++resumes; }
  std::uint32_t unplayed_sectors() const override { return unplayed; }

  // One block of 15 sectors, as the feeding thread asks; the sectors given.
  std::uint32_t feed_block();
  // Blocks until the fill callback answers 0.
  void feed_to_end();

  int starts = 0;
  int stops = 0;
  int pauses = 0;
  int resumes = 0;
  bool running = false;
  std::uint32_t unplayed = 0;  // what the device reports as not yet heard; 0 after a start
  std::vector<std::uint8_t> delivered;

 private:
  std::uint32_t request(std::uint32_t sectors);

  SoundFillProc fill_ = nullptr;
  void* user_ = nullptr;
};

class RecordingView : public PlayerView {
 public:
  void clear_track_list() override;
  void add_track_line(const std::string& line) override { lines.push_back(line); }
  int selected_track_line() const override { return selected; }
  void select_track_line(int line) override { selected = line; }
  void show_warning(const std::string& text) override { warnings.push_back(text); }
  void show_buttons(const PlayerButtons& shown) override { buttons = shown; }
  void post_play_position(std::uint32_t elapsed, std::uint32_t total) override {
    positions.emplace_back(elapsed, total);
  }

  std::vector<std::string> lines;
  int selected = -1;
  std::vector<std::string> warnings;
  PlayerButtons buttons;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> positions;
};

}  // namespace grelmdesk::test
