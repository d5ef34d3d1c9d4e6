// The shared job rules of the mirror disc and folder image dialogs.
#include "grelmdesk/jobs/image_job_rules.h"

#include <fstream>

#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/jobs/disc_facts.h"

namespace grelmdesk {
namespace {

bool readable_file_at(const std::string& path) { return std::ifstream(path).is_open(); }

}  // namespace

ImageJobRules::ImageJobRules(Prompts& prompts, const std::string& default_folder)
    : JobState(prompts), default_folder_(default_folder) {
  fields.image_path = default_image_path(default_folder);
  fields.free_space = free_space_text(folder_of(fields.image_path));
  fields.title = kNoTitle;
  fields.maker = default_maker();
}

ImageJobRules::~ImageJobRules() {
  // The job reads the order's texts.
  runner().stop_and_wait();
}

void ImageJobRules::set_hooks(Hooks hooks) {
  image_made_ = std::move(hooks.image_made);
  set_shown(std::move(hooks.changed), std::move(hooks.completed));
}

ImageJobRules::Controls ImageJobRules::controls() const {
  Controls controls{common_controls()};
  controls.set_password = state() == State::Ready && fields.is_protected;
  return controls;
}

void ImageJobRules::path_chosen(const std::string& path) {
  path_typed(path);
  show();
}

void ImageJobRules::path_typed(const std::string& path) {
  fields.image_path = path;
  fields.free_space = free_space_text(folder_of(path));
}

void ImageJobRules::start() {
  if (state() != State::Ready) {
    return;
  }
  // The password goes with the image only while Protected is ticked.
  order_ = ImageJobOrder{fields.image_path,
                         fields.image_path,
                         fields.title,
                         fields.maker,
                         fields.is_protected ? fields.password : std::string(),
                         fields.compress};
  if (const std::optional<std::string> refused = refusal(order_)) {
    prompts_.message(*refused, MessageKind::Error);
    return;
  }
  if (readable_file_at(order_.image_path) &&
      !prompts_.message(with_path(kOverwriteQuestion, order_.image_path),
                        MessageKind::QuestionOkCancel)) {
    return;
  }
  std::string cause;
  target_ = ImageTarget::reserve(order_.image_path, cause);
  if (!target_) {
    show_failure(cause);
    return;
  }
  order_.output_path = target_->job_path();
  if (runner().start(job(order_))) {
    enter(State::Busy);
  } else {
    target_->drop();
  }
}

void ImageJobRules::show_failure(const std::string& cause) {
  prompts_.message("Making " + order_.image_path + " failed: " + cause + ".", MessageKind::Error);
}

void ImageJobRules::finished(bool succeeded) {
  std::string cause;
  if (succeeded && !target_->put_in_place(cause)) {
    end_failed(cause);
    return;
  }
  if (succeeded) {
    // Whole and listed from here on: a late abort has nothing left to stop or delete.
    enter(State::Finishing);
    if (image_made_) {
      image_made_(order_.title, order_.image_path);
    }
    complete();
    return;
  }
  if (state() != State::Stopping) {
    end_failed(runner().cause());
    return;
  }
  if (prompts_.message(kAbortQuestion, MessageKind::QuestionOkCancel)) {
    target_->remove();
  } else if (!target_->put_in_place(cause)) {
    target_->drop();
    show_failure(cause);
  }
  come_to_rest();
}

void ImageJobRules::end_failed(const std::string& cause) {
  // A failed job leaves the path as it was: there is no partial file to offer, and the bar
  // empties rather than end as a finished job's.
  target_->drop();
  set_percent(0);
  show();
  show_failure(cause);
  come_to_rest();
}

}  // namespace grelmdesk
