// What a job leaves behind once it has ended: its outcome, the cause of a failure in words, the
// files it wrote and what its kind has to tell beyond that.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grelmcore/grelmcore_tools.h"

namespace grelm::jobs {

enum class Outcome : std::int32_t {
  Running = GM_JOB_RUNNING,
  Done = GM_JOB_DONE,
  Failed = GM_JOB_FAILED,
  Stopped = GM_JOB_STOPPED,
};

struct JolietName {
  std::string whole_path;
  std::string joliet_name;
};

struct Report {
  Outcome outcome = Outcome::Running;
  std::string cause;                 // empty when done
  std::vector<std::string> written;  // files written whole, or left partial by a stop
  std::vector<std::string> removed;  // files the job made and removed, as they held no whole part
  std::int32_t detail = 0;           // GM_INSERT_ or GM_EJECT_ outcome
  std::vector<JolietName> joliet_names;
  GmCueDisc cue_disc{};
  GmInsertReport insert{};
};

}  // namespace grelm::jobs

namespace grelm::jobs {

// The report of a body that ended: done, or failed with `cause` (`fallback` when the engine gave
// none).
Report finished(bool done, std::string cause, const char* fallback);

// The same for a body that writes the image at `image_path`: written when done, and left partial
// when the engine was stopped.
Report image_finished(bool done, std::string cause, const char* fallback, const char* image_path);

// The answer of an export that does the work in one call: 1 when done, else 0 with the cause.
std::int32_t part_answer(const Report& report, char* reason, std::uint32_t reason_size);

}  // namespace grelm::jobs
