// CSoundStream: the music player's audio output on ALSA. A ring of three seconds in 15 blocks of
// 15 CD sectors is prefilled on the starting thread; a feeding thread then refills one block each
// time the device has room for one, and posts WM_TRACK_END to the owner when the data has ended
// (after the device has played what it holds) or a block cannot be written.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "grelmdesk/sound/sound_output.h"
#include "grelmdesk/sound/wake_event.h"

class QObject;

namespace grelmdesk {

class CSoundStream final : public SoundOutput {
 public:
  static constexpr std::uint32_t kBytesPerSecond = 44100 * 2 * 2;
  static constexpr std::uint32_t kBufferSize = 3 * kBytesPerSecond;              // 529,200
  static constexpr std::uint32_t kBlockSize = kBufferSize / 15;                  // 35,280
  static constexpr std::uint32_t kBlockSectors = kBlockSize / kCdSectorBytes;    // 15
  static constexpr std::uint32_t kBufferSectors = kBufferSize / kCdSectorBytes;  // 225
  static constexpr int kNoBuffer = -1;
  static constexpr int kNotPlaying = -2;

  // `device` is the ALSA playback device; the program uses the default one.
  explicit CSoundStream(std::string device = "default");
  ~CSoundStream() override;
  CSoundStream(const CSoundStream&) = delete;
  CSoundStream& operator=(const CSoundStream&) = delete;

  // Opens and configures the device; false when there is none or it refuses the format.
  bool create(QObject* owner);
  void release();

  int start(SoundFillProc fill, void* user) override;
  void stop() override;
  void pause() override;
  void resume() override;
  std::uint32_t unplayed_sectors() const override { return unplayed_; }

  bool playing() const { return playing_; }
  bool paused() const { return paused_; }

 private:
  enum class Wakeup { Block, Event, Timeout, Failure };

  bool configure();
  std::uint32_t write_sectors(const std::uint8_t* bytes, std::uint32_t sectors);
  bool prefill();
  bool start_if_waiting();
  void feed();
  Wakeup wait(bool with_device, int timeout_ms);
  int queued_milliseconds();
  // ALSA's delay: the frames written that have not been heard yet, in whole sectors.
  std::uint32_t queued_sectors();
  std::uint32_t fill_block();
  void apply_pause(bool pause);

  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  bool can_pause_ = false;
  WakeEvent wake_;
  std::vector<std::uint8_t> ring_;  // prefill area; the first block doubles as the refill area
  std::thread feeder_;
  QObject* owner_ = nullptr;
  SoundFillProc fill_ = nullptr;
  void* user_ = nullptr;
  bool playing_ = false;
  std::atomic<bool> paused_ = false;
  std::atomic<bool> quit_ = false;
  std::atomic<std::uint32_t> unplayed_ = 0;
};

}  // namespace grelmdesk
