// grelm-ios: the I/O supervisor host daemon. Runs in the foreground until SIGTERM or SIGINT.
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "facts/program_version.h"
#include "ios/host.h"
#include "platform/hive_location.h"

namespace {

constexpr char kUsage[] =
    "Usage: grelm-ios [--help | --version]\n"
    "Boots the port drivers of the system root ($GRELM_SYSROOT), serves their control\n"
    "devices and mounts every virtual drive, until SIGTERM or SIGINT.\n";
// The allocator's pools for the host's many threads. Each pool keeps what it once held (the
// blocks and names of discs long ejected); a few are enough for the requests of every drive.
constexpr int kAllocatorPools = 4;

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything is booted: asking must not start a host or make a system root.
  if (argc > 1) {
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::fputs(GRELM_VERSION_LINE("grelm-ios"), stdout);
      return 0;
    }
    std::fprintf(stderr, "grelm-ios: unknown option '%s'\n%s", argv[1], kUsage);
    return 2;
  }
  mallopt(M_ARENA_MAX, kAllocatorPools);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Every thread inherits the mask; the main thread alone waits for the signals.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Booting from a hive that does not parse would serve defaults and lose every change.
  const auto machine_hive = grelm::platform::current_hive_file(grelm::platform::Hive::LocalMachine);
  if (const auto damage = machine_hive ? machine_hive->damage() : std::nullopt) {
    const std::string text = grelm::platform::damage_text(*damage);
    if (damage->unreadable()) {
      std::fprintf(stderr, "grelm-ios: %s\n", text.c_str());
    } else {
      std::fprintf(stderr, "grelm-ios: %s; 'grelm registry reset' keeps it as %s.bad\n",
                   text.c_str(), damage->path.filename().c_str());
    }
    return 1;
  }
  grelm::ios::Host host;
  std::string error;
  if (!host.start(error)) {
    std::fprintf(stderr, "grelm-ios: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "grelm-ios: running; %s\n", host.summary().c_str());
  int received = 0;
  sigwait(&stop_signals, &received);
  host.stop();
  std::fprintf(stderr, "grelm-ios: stopped\n");
  return 0;
}
