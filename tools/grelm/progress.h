// A one-line progress bar on stderr, drawn only when stderr is a terminal, so that logs and pipes
// get no control characters.
#pragma once

#include <cstdint>

#include "grelmcore/grelmcore.h"

namespace grelm::cli {

class ProgressBar {
 public:
  explicit ProgressBar(const char* label);
  // Ends the line of a bar that did not complete, so later messages start on a fresh line.
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool shown() const { return shown_; }
  void update(std::uint64_t done, std::uint64_t total);
  // Ends the bar's line so that other output can follow; the next update draws it again.
  void end_line();
  // Draws the full bar and ends its line.
  void complete();

  // A library progress callback that draws on this bar (null when the bar is not shown); one bar
  // at a time can take the callbacks.
  GmProgressProc callback();

 private:
  static std::int32_t on_progress(std::uint32_t done, std::uint32_t total);
  void draw(unsigned percent);

  const char* label_;
  bool shown_;
  bool line_open_ = false;
  int last_percent_ = -1;
};

}  // namespace grelm::cli
