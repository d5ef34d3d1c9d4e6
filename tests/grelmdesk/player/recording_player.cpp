// RecordingSound and RecordingView.
#include "tests/grelmdesk/player/recording_player.h"

#include "grelmdesk/sound/sound_stream.h"

namespace grelmdesk::test {

// Calls the fill procedure before returning, so the caller must be ready to supply sectors by
// then. Bytes from an earlier start stay in delivered.
int RecordingSound::start(SoundFillProc fill, void* user) {
  fill_ = fill;
  user_ = user;
  ++starts;
  running = true;
  unplayed = 0;  // a start begins on an empty device
  request(CSoundStream::kBufferSectors);
  return 0;
}

void RecordingSound::stop() {
  ++stops;
  running = false;
}

std::uint32_t RecordingSound::feed_block() { return request(CSoundStream::kBlockSectors); }

void RecordingSound::feed_to_end() {
  while (feed_block() != 0) {
  }
}

// Needs an earlier start() to have set fill_. If 15 sectors are asked for and 4 given, only those
// 4 are appended, not the unused rest of the buffer.
std::uint32_t RecordingSound::request(std::uint32_t sectors) {
  std::vector<std::uint8_t> buffer(std::size_t{sectors} * kCdSectorBytes);
  const std::uint32_t given = fill_(buffer.data(), sectors, user_);
  delivered.insert(delivered.end(), buffer.begin(),
                   buffer.begin() + std::ptrdiff_t{given} * kCdSectorBytes);
  return given;
}

void RecordingView::clear_track_list() {
  lines.clear();
  selected = -1;
}

}  // namespace grelmdesk::test
