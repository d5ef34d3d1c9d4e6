// CSoundStream on ALSA. The feeding thread owns the device while it runs; the user-interface
// thread reaches it only through the wake event and the paused and quit flags, so no two threads
// call into the device at once.
#include "grelmdesk/sound/sound_stream.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "grelmdesk/sound/posted_message.h"

namespace grelmdesk {
namespace {

constexpr unsigned kRate = 44100;
constexpr unsigned kChannels = 2;
constexpr std::uint32_t kFrameBytes = 4;
constexpr snd_pcm_uframes_t kBufferFrames = CSoundStream::kBufferSize / kFrameBytes;
constexpr snd_pcm_uframes_t kBlockFrames = CSoundStream::kBlockSize / kFrameBytes;
constexpr int kBlockMilliseconds = static_cast<int>(kBlockFrames * 1000 / kRate);

struct HwParamsFree {
  void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
  void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};

}  // namespace

CSoundStream::CSoundStream(std::string device) : device_(std::move(device)) {}

CSoundStream::~CSoundStream() { release(); }

bool CSoundStream::create(QObject* owner) {
  release();
  owner_ = owner;
  if (!wake_.valid()) return false;
  if (snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
    pcm_ = nullptr;
    return false;
  }
  if (!configure()) {
    release();
    return false;
  }
  ring_.assign(kBufferSize, 0);
  return true;
}

bool CSoundStream::configure() {
  snd_pcm_hw_params_t* raw_hw = nullptr;
  if (snd_pcm_hw_params_malloc(&raw_hw) < 0) return false;
  const std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(raw_hw);
  unsigned rate = kRate;
  snd_pcm_uframes_t period = kBlockFrames;
  snd_pcm_uframes_t buffer = kBufferFrames;
  if (snd_pcm_hw_params_any(pcm_, hw.get()) < 0 ||
      snd_pcm_hw_params_set_access(pcm_, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm_, hw.get(), SND_PCM_FORMAT_S16_LE) < 0 ||
      snd_pcm_hw_params_set_channels(pcm_, hw.get(), kChannels) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm_, hw.get(), &rate, nullptr) < 0 || rate != kRate ||
      snd_pcm_hw_params_set_period_size_near(pcm_, hw.get(), &period, nullptr) < 0 ||
      snd_pcm_hw_params_set_buffer_size_near(pcm_, hw.get(), &buffer) < 0 ||
      snd_pcm_hw_params(pcm_, hw.get()) < 0) {
    return false;
  }
  can_pause_ = snd_pcm_hw_params_can_pause(hw.get()) != 0;
  snd_pcm_hw_params_get_buffer_size(hw.get(), &buffer);

  snd_pcm_sw_params_t* raw_sw = nullptr;
  if (snd_pcm_sw_params_malloc(&raw_sw) < 0) return false;
  const std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> sw(raw_sw);
  // A block is refilled as soon as the device has room for one; playing begins once the ring is
  // full, or at once after a short prefill.
  return snd_pcm_sw_params_current(pcm_, sw.get()) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm_, sw.get(), std::min(kBlockFrames, buffer)) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm_, sw.get(), buffer) >= 0 &&
         snd_pcm_sw_params(pcm_, sw.get()) >= 0;
}

void CSoundStream::release() {
  stop();
  if (pcm_ != nullptr) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  ring_.clear();
  ring_.shrink_to_fit();
}

int CSoundStream::start(SoundFillProc fill, void* user) {
  if (playing_) stop();
  fill_ = fill;
  user_ = user;
  if (pcm_ == nullptr) return kNoBuffer;
  wake_.reset();
  quit_ = false;
  paused_ = false;
  if (!prefill()) return kNotPlaying;
  feeder_ = std::thread(&CSoundStream::feed, this);
  playing_ = true;
  return 0;
}

bool CSoundStream::prefill() {
  // Dropping brings the device back to an empty ring; preparing also restores a suspended one.
  snd_pcm_drop(pcm_);
  if (snd_pcm_prepare(pcm_) < 0) return false;
  unplayed_ = 0;
  const std::uint32_t sectors =
      std::min(fill_(ring_.data(), kBufferSectors, user_), kBufferSectors);
  return write_sectors(ring_.data(), sectors) == sectors && start_if_waiting();
}

bool CSoundStream::start_if_waiting() {
  snd_pcm_sframes_t queued = 0;
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED || snd_pcm_delay(pcm_, &queued) < 0 ||
      queued <= 0) {
    return true;
  }
  return snd_pcm_start(pcm_) >= 0;
}

std::uint32_t CSoundStream::write_sectors(const std::uint8_t* bytes, std::uint32_t sectors) {
  const snd_pcm_uframes_t total = snd_pcm_uframes_t{sectors} * kCdSectorBytes / kFrameBytes;
  snd_pcm_uframes_t done = 0;
  while (done < total) {
    const snd_pcm_sframes_t written =
        snd_pcm_writei(pcm_, bytes + done * kFrameBytes, total - done);
    if (written >= 0) {
      done += static_cast<snd_pcm_uframes_t>(written);
    } else if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
      break;
    }
  }
  return static_cast<std::uint32_t>(done * kFrameBytes / kCdSectorBytes);
}

void CSoundStream::stop() {
  if (!playing_) return;
  paused_ = false;
  quit_ = true;
  wake_.signal();
  feeder_.join();
  wake_.reset();
  unplayed_ = queued_sectors();
  snd_pcm_drop(pcm_);
  playing_ = false;
}

void CSoundStream::pause() {
  paused_ = true;
  wake_.signal();
}

void CSoundStream::resume() {
  paused_ = false;
  wake_.signal();
}

void CSoundStream::feed() {
  bool data_ended = false;  // the device is playing out what it holds
  bool told_owner = false;
  bool pause_applied = false;
  for (;;) {
    const bool pause = paused_;
    if (pause != pause_applied) {
      apply_pause(pause);
      pause_applied = pause;
    }
    Wakeup wakeup = Wakeup::Timeout;
    if (pause || told_owner) {
      wakeup = wait(false, -1);
    } else if (data_ended) {
      const int remaining = queued_milliseconds();
      if (remaining <= 0) {
        post_message(owner_, WM_TRACK_END, 0, 0);
        told_owner = true;
        continue;
      }
      wakeup = wait(false, std::min(remaining, kBlockMilliseconds));
      // While the device plays out, the owner is asked again once a block, so what it shows
      // follows what is heard; there is no more data to take.
      if (wakeup == Wakeup::Timeout) fill_block();
    } else {
      wakeup = wait(true, -1);
    }

    if (wakeup == Wakeup::Event && quit_) return;
    if (wakeup == Wakeup::Block) {
      const std::uint32_t sectors = fill_block();
      if (sectors == 0) {
        data_ended = true;
        // After a recovery the device may still be waiting for a full ring.
        start_if_waiting();
      } else if (write_sectors(ring_.data(), std::min(sectors, kBlockSectors)) == 0) {
        wakeup = Wakeup::Failure;
      }
    }
    if (wakeup == Wakeup::Failure) {
      post_message(owner_, WM_TRACK_END, 0, 0);
      told_owner = true;
    }
  }
}

CSoundStream::Wakeup CSoundStream::wait(bool with_device, int timeout_ms) {
  std::vector<pollfd> fds(1);
  fds[0] = {wake_.fd(), POLLIN, 0};
  if (with_device) {
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0) return Wakeup::Failure;
    fds.resize(1 + static_cast<std::size_t>(count));
    snd_pcm_poll_descriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
  }
  for (;;) {
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wakeup::Failure;
    if (ready == 0) return Wakeup::Timeout;
    if (fds[0].revents != 0) {
      wake_.reset();
      return Wakeup::Event;
    }
    unsigned short events = 0;
    if (snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1,
                                         static_cast<unsigned>(fds.size() - 1), &events) < 0) {
      return Wakeup::Failure;
    }
    // An underrun shows as an error; the next write recovers from it.
    if ((events & (POLLOUT | POLLERR)) != 0) return Wakeup::Block;
  }
}

std::uint32_t CSoundStream::fill_block() {
  unplayed_ = queued_sectors();
  return fill_(ring_.data(), kBlockSectors, user_);
}

std::uint32_t CSoundStream::queued_sectors() {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(pcm_, &delay) < 0 || delay <= 0) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(delay) * kFrameBytes /
                                    kCdSectorBytes);
}

int CSoundStream::queued_milliseconds() {
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
      delay <= 0) {
    return 0;
  }
  return static_cast<int>(delay * 1000 / kRate) + 1;
}

void CSoundStream::apply_pause(bool pause) {
  // A device that cannot pause plays out what it holds; the first write after resuming recovers
  // it from the underrun.
  const snd_pcm_state_t state = snd_pcm_state(pcm_);
  if (can_pause_ && (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_PAUSED)) {
    snd_pcm_pause(pcm_, pause ? 1 : 0);
  }
}

}  // namespace grelmdesk
