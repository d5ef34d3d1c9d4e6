// Load on a running host: four processes send insert, eject and query requests (10,000 in all)
// for one virtual drive, alternating two images whose file "data.bin" differs, while this
// process reads that file through the mount. Every request must be answered, and every read
// must give the beginning of one image's file, never a mix.
// Usage: drive_load LETTER MOUNT_POINT IMAGE_A IMAGE_B FILE_A FILE_B
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "facts/byte_order.h"
#include "facts/read_fully.h"
#include "facts/unique_fd.h"
#include "grelmcore/grelmcore.h"
#include "platform/device_channel.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kRequestsPerProcess = 2500;
constexpr std::uint32_t kInsertRequest = 101;

// The file's bytes up to its end or to the first failed read (an eject answers with an error).
std::vector<char> contents(const std::string& path) {
  std::vector<char> bytes;
  const grelm::UniqueFd file(::open(path.c_str(), O_RDONLY));
  if (!file.valid()) return bytes;
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const grelm::ReadResult read = grelm::read_fully(file.get(), buffer);
    bytes.insert(bytes.end(), buffer, buffer + read.count);
    if (!read.filled()) return bytes;
  }
}

// The insert request itself: gm_insert would wait 100 ms after each one for the shell.
bool insert(int letter, const std::string& image) {
  std::uint8_t out[4];
  grelm::store_le32(out, static_cast<std::uint32_t>(letter));
  return grelm::platform::device_request(
             "\\\\.\\GRELM98", kInsertRequest,
             {reinterpret_cast<const std::uint8_t*>(image.c_str()), image.size()}, out)
      .has_value();
}

// One worker's requests; the exit code counts the ones that were not answered.
int send_requests(int letter, const std::string& image_a, const std::string& image_b, int seed) {
  int unanswered = 0;
  for (int i = 0; i < kRequestsPerProcess; ++i) {
    switch ((i + seed) % 3) {
      case 0:
        unanswered += insert(letter, (i / 3) % 2 == 0 ? image_a : image_b) ? 0 : 1;
        break;
      case 1:
        unanswered += gm_eject(letter) == 1 ? 0 : 1;
        break;
      default:
        gm_filled(letter);  // either answer is right; a lost request would hang or crash
        unanswered += gm_get_type(letter) == 0 ? 0 : 1;
        break;
    }
  }
  return unanswered > 255 ? 255 : unanswered;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: drive_load LETTER MOUNT IMAGE_A IMAGE_B FILE_A FILE_B\n");
    return 2;
  }
  const int letter = argv[1][0];
  const std::string file = std::string(argv[2]) + "/data.bin";
  const std::vector<char> a = contents(argv[5]);
  const std::vector<char> b = contents(argv[6]);

  std::vector<pid_t> workers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) _exit(send_requests(letter, argv[3], argv[4], p));
    workers.push_back(pid);
  }

  int reads = 0;
  int whole = 0;
  int wrong = 0;
  int unanswered = 0;
  std::size_t finished = 0;
  while (finished < workers.size()) {
    const std::vector<char> got = contents(file);
    ++reads;
    // A read that runs into an eject ends early with an error, but what it gave must be the
    // beginning of one image's file.
    const auto starts = [&got](const std::vector<char>& whole_file) {
      return got.size() <= whole_file.size() &&
             std::equal(got.begin(), got.end(), whole_file.begin());
    };
    if (got == a || got == b) {
      ++whole;
    } else if (!starts(a) && !starts(b)) {
      ++wrong;
    }
    int status = 0;
    while (finished < workers.size() && waitpid(-1, &status, WNOHANG) > 0) {
      ++finished;
      unanswered += WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    }
  }
  std::printf("requests %d, unanswered %d, reads %d, whole %d, wrong %d\n",
              kProcesses * kRequestsPerProcess, unanswered, reads, whole, wrong);
  return unanswered == 0 && wrong == 0 ? 0 : 1;
}
