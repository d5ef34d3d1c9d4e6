// The job state shared by the three dialogs' rules.
#include "grelmdesk/jobs/job_state.h"

#include <QMetaObject>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/dialogs/prompts.h"

namespace grelmdesk {

JobState::JobState(Prompts& prompts) : prompts_(prompts) {
  QObject::connect(&runner_, &JobRunner::progressed, &runner_, [this](int percent) {
    percent_ = percent;
    show();
  });
  QObject::connect(&runner_, &JobRunner::finished, &runner_,
                   [this](bool succeeded) { finished(succeeded); });
}

JobState::Controls JobState::common_controls() const {
  Controls controls;
  switch (state_) {
    case State::NotReady:
      controls.cancel = controls.source = true;
      break;
    case State::Ready:
      controls.start = controls.cancel = controls.source = controls.settings = true;
      break;
    case State::Busy:
      controls.abort = controls.bar_text = true;
      break;
    case State::Stopping:
    case State::Finishing:
      controls.bar_text = true;
      break;
  }
  return controls;
}

std::string JobState::bar_text() const { return state_ == State::Stopping ? kStopping : ""; }

void JobState::abort() {
  if (state_ != State::Busy) {
    return;
  }
  runner_.request_stop();
  enter(State::Stopping);
}

void JobState::set_shown(std::function<void()> changed, std::function<void()> completed) {
  changed_ = std::move(changed);
  completed_ = std::move(completed);
}

void JobState::enter(State state) {
  state_ = state;
  show();
}

void JobState::show() const {
  if (changed_) {
    changed_();
  }
}

void JobState::complete() {
  percent_ = 100;
  enter(State::Finishing);
  QMetaObject::invokeMethod(
      &runner_,
      [this] {
        prompts_.message(kProgressComplete, MessageKind::Plain);
        if (completed_) {
          completed_();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace grelmdesk
