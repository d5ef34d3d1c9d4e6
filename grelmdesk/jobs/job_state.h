// What the rules of every job dialog share: the worker, the state of the job with its Stopping
// step (abort asked, the worker not back yet) and its Finishing step (done, the completion
// message pending), the progress bar's percentage and text, abort, and the completion message.
#pragma once

#include <functional>
#include <string>

#include "grelmdesk/jobs/job_runner.h"

namespace grelmdesk {

class Prompts;

class JobState {
 public:
  // NotReady: no disc, or none the dialog can work on.
  enum class State { NotReady, Ready, Busy, Stopping, Finishing };

  // The controls every job dialog has: start (Start or OK), abort, cancel, where the job reads
  // from (the drive list or the source folder), its settings, and the progress bar's text.
  struct Controls {
    bool start = false;
    bool abort = false;
    bool cancel = false;
    bool source = false;
    bool settings = false;
    bool bar_text = false;
  };

  virtual ~JobState() = default;
  JobState(const JobState&) = delete;
  JobState& operator=(const JobState&) = delete;

  State state() const { return state_; }
  int percent() const { return percent_; }
  // The progress bar's own text; empty shows the percentage.
  std::string bar_text() const;
  // Closing the window or Escape is refused while a job runs.
  bool can_close() const { return state_ == State::NotReady || state_ == State::Ready; }
  // Go on becomes 0; the worker stops at its next progress call, and only then does the dialog
  // go on (finished).
  void abort();

  JobRunner& runner() { return runner_; }

 protected:
  explicit JobState(Prompts& prompts);

  // The controls by state alone.
  Controls common_controls() const;
  // The user-interface thread's part once the worker has ended.
  virtual void finished(bool succeeded) = 0;

  void set_shown(std::function<void()> changed, std::function<void()> completed);
  void enter(State state);
  void set_percent(int percent) { percent_ = percent; }
  void show() const;
  // The job is done: 100 %, then "Progress complete!" from the event loop, then the dialog
  // closes with the OK result.
  void complete();

  Prompts& prompts_;

 private:
  JobRunner runner_;
  std::function<void()> changed_;
  std::function<void()> completed_;
  State state_ = State::NotReady;
  int percent_ = 0;
};

}  // namespace grelmdesk
