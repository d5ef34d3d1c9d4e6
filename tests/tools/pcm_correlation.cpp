// pcm_correlation A B: how alike two raw 16-bit little-endian stereo streams sound. B may start
// later than A by up to 4,000 samples (an MP3 decoder's delay); prints the best normalised
// correlation of their mono mixes over A's length, and B's sample count.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<double> mono_samples(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<double> mono;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    const auto left = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
    const auto right = static_cast<std::int16_t>(bytes[i + 2] | (bytes[i + 3] << 8));
    mono.push_back((left + right) / 2.0);
  }
  return mono;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pcm_correlation A B\n", stderr);
    return 2;
  }
  const std::vector<double> a = mono_samples(argv[1]);
  const std::vector<double> b = mono_samples(argv[2]);
  double best = -1;
  for (std::size_t lag = 0; lag <= 4000 && lag + a.size() <= b.size(); ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      ab += a[i] * b[i + lag];
      aa += a[i] * a[i];
      bb += b[i + lag] * b[i + lag];
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  std::printf("%.4f %zu\n", best, b.size());
  return 0;
}
