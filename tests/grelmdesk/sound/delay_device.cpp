// A playback device for tests, loaded by ALSA as an external PCM plugin: it takes every frame at
// once, as if played at no pace, yet always reports the configured number of frames (or all it
// was given, when fewer) as queued and not yet heard. ALSA's file device stacked on it records
// the bytes, so a test sees both what was handed over and what the device says is still queued.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

struct DelayDevice {
  snd_pcm_ioplug_t io{};
  snd_pcm_uframes_t delay = 0;
  snd_pcm_uframes_t handed = 0;  // frames taken since the last prepare
  int pipe_fds[2] = {-1, -1};    // the write end is always ready: the device never makes one wait
};

DelayDevice* device_of(snd_pcm_ioplug_t* io) { return static_cast<DelayDevice*>(io->private_data); }

snd_pcm_uframes_t queued(const DelayDevice& device) {
  return std::min(device.handed, device.delay);
}

int start(snd_pcm_ioplug_t*) { return 0; }
int stop(snd_pcm_ioplug_t*) { return 0; }

int prepare(snd_pcm_ioplug_t* io) {
  device_of(io)->handed = 0;
  return 0;
}

snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io) {
  const DelayDevice& device = *device_of(io);
  return static_cast<snd_pcm_sframes_t>((device.handed - queued(device)) % io->buffer_size);
}

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size) {
  device_of(io)->handed += size;
  return static_cast<snd_pcm_sframes_t>(size);
}

int delay(snd_pcm_ioplug_t* io, snd_pcm_sframes_t* frames) {
  *frames = static_cast<snd_pcm_sframes_t>(queued(*device_of(io)));
  return 0;
}

int close_device(snd_pcm_ioplug_t* io) {
  DelayDevice* device = device_of(io);
  close(device->pipe_fds[0]);
  close(device->pipe_fds[1]);
  delete device;
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t callbacks{};
  callbacks.start = start;
  callbacks.stop = stop;
  callbacks.pointer = pointer;
  callbacks.transfer = transfer;
  callbacks.close = close_device;
  callbacks.prepare = prepare;
  callbacks.delay = delay;
  return callbacks;
}();

int set_constraints(snd_pcm_ioplug_t* io) {
  const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  const unsigned int format[] = {SND_PCM_FORMAT_S16_LE};
  int error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
  if (error >= 0) error = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, format);
  if (error >= 0) error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2);
  if (error >= 0) {
    error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 44100, 44100);
  }
  if (error >= 0) {
    error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
  }
  if (error >= 0) {
    error = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 4096, 1 << 22);
  }
  return error;
}

}  // namespace

// ALSA finds the plugin by this name: `type grelm_delay`, with `delay FRAMES`.
extern "C" int _snd_pcm_grelm_delay_open(snd_pcm_t** pcm, const char* name, snd_config_t*,
                                         snd_config_t* conf, snd_pcm_stream_t stream, int mode) {
  if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
  long frames = 0;
  snd_config_iterator_t i;
  snd_config_iterator_t next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* entry = snd_config_iterator_entry(i);
    const char* id = nullptr;
    if (snd_config_get_id(entry, &id) < 0) continue;
    if (std::strcmp(id, "comment") == 0 || std::strcmp(id, "type") == 0 ||
        std::strcmp(id, "hint") == 0) {
      continue;
    }
    if (std::strcmp(id, "delay") == 0 && snd_config_get_integer(entry, &frames) >= 0 &&
        frames >= 0) {
      continue;
    }
    return -EINVAL;
  }
  auto* device = new DelayDevice;
  device->delay = static_cast<snd_pcm_uframes_t>(frames);
  if (pipe(device->pipe_fds) < 0) {
    delete device;
    return -errno;
  }
  device->io.version = SND_PCM_IOPLUG_VERSION;
  device->io.name = "Grelm test device with a delay";
  device->io.callback = &kCallbacks;
  device->io.private_data = device;
  device->io.poll_fd = device->pipe_fds[1];
  device->io.poll_events = POLLOUT;
  int error = snd_pcm_ioplug_create(&device->io, name, stream, mode);
  if (error < 0) {
    close(device->pipe_fds[0]);
    close(device->pipe_fds[1]);
    delete device;
    return error;
  }
  error = set_constraints(&device->io);
  if (error < 0) {
    snd_pcm_ioplug_delete(&device->io);
    return error;
  }
  *pcm = device->io.pcm;
  return 0;
}

// The version tag ALSA looks for beside the open function.
extern "C" {
SND_PCM_PLUGIN_SYMBOL(grelm_delay)
}
