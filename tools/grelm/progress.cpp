// Progress bar drawing, redrawn only when the whole percentage changes.
#include "tools/grelm/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace grelm::cli {
namespace {

constexpr unsigned kBarWidth = 40;

ProgressBar* g_callback_bar = nullptr;

}  // namespace

ProgressBar::ProgressBar(const char* label) : label_(label), shown_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
  if (g_callback_bar == this) g_callback_bar = nullptr;
  end_line();
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total) {
  if (!shown_) return;
  const std::uint64_t percent = total == 0 ? 100 : std::min<std::uint64_t>(100, done * 100 / total);
  if (static_cast<int>(percent) != last_percent_) draw(static_cast<unsigned>(percent));
}

void ProgressBar::end_line() {
  if (!line_open_) return;
  std::fputc('\n', stderr);
  line_open_ = false;
  last_percent_ = -1;
}

void ProgressBar::complete() {
  update(1, 1);
  end_line();
}

GmProgressProc ProgressBar::callback() {
  if (!shown_) return nullptr;
  g_callback_bar = this;
  return &ProgressBar::on_progress;
}

std::int32_t ProgressBar::on_progress(std::uint32_t done, std::uint32_t total) {
  if (g_callback_bar != nullptr) g_callback_bar->update(done, total);
  return 1;
}

void ProgressBar::draw(unsigned percent) {
  char bar[kBarWidth + 1];
  const unsigned filled = percent * kBarWidth / 100;
  std::fill_n(bar, filled, '#');
  std::fill_n(bar + filled, kBarWidth - filled, '.');
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r%-9s [%s] %3u%%", label_, bar, percent);
  std::fflush(stderr);
  line_open_ = true;
  last_percent_ = static_cast<int>(percent);
}

}  // namespace grelm::cli
