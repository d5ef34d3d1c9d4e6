// The capture device's configuration and its output file.
#include "tests/grelmdesk/sound/alsa_capture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace grelmdesk::test {
namespace {

constexpr char kConfiguration[] = R"(pcm.grelm_capture {
  @args [ FILE ]
  @args.FILE { type string }
  type file
  slave.pcm { type null }
  file $FILE
  format raw
}
pcm_type.grelm_delay { lib ")" GRELM_DELAY_DEVICE_MODULE R"(" }
pcm.grelm_delayed_capture {
  @args [ FILE DELAY ]
  @args.FILE { type string }
  @args.DELAY { type integer }
  type file
  slave.pcm { type grelm_delay delay $DELAY }
  file $FILE
  format raw
}
)";

std::filesystem::path fresh_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "grelm-capture-XXXXXX").string();
  return mkdtemp(pattern.data());
}

// The configuration in a private folder of its own, which goes when the process ends: ALSA
// looks at the file again whenever a device is opened.
class Configuration {
 public:
  Configuration() : folder_(fresh_folder()) {
    const std::filesystem::path path = folder_ / "alsa.conf";
    std::ofstream(path) << kConfiguration;
    setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
  }
  ~Configuration() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

 private:
  std::filesystem::path folder_;
};

// ALSA reads its configuration once per process, so the file is written and named before the
// first device is opened.
void install_configuration() { static const Configuration configuration; }

}  // namespace

AlsaCapture::AlsaCapture(std::optional<std::uint32_t> delay_frames) : folder_(fresh_folder()) {
  install_configuration();
  const std::string file = (folder_ / "played.raw").string();
  device_ = delay_frames
                ? "grelm_delayed_capture:FILE=" + file + ",DELAY=" + std::to_string(*delay_frames)
                : "grelm_capture:FILE=" + file;
}

AlsaCapture::~AlsaCapture() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::uint8_t> AlsaCapture::bytes() const {
  std::ifstream in(folder_ / "played.raw", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace grelmdesk::test
