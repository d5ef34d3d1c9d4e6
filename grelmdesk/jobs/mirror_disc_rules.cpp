// The drive refresh and the mirror job.
#include "grelmdesk/jobs/mirror_disc_rules.h"

#include "grelmcore/grelmcore_tools.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/jobs/disc_facts.h"

namespace grelmdesk {

MirrorDiscRules::MirrorDiscRules(Prompts& prompts, DriveCalls& calls,
                                 const std::string& default_folder)
    : ImageJobRules(prompts, default_folder), calls_(calls) {
  show_reading();
  calls_.run(&runner(), [this]() -> DriveCalls::Then {
    return [this, drives = physical_cdrom_entries()] {
      drives_ = drives;
      selected_ = drives_.empty() ? -1 : 0;
      refresh(true);
    };
  });
}

MirrorDiscRules::~MirrorDiscRules() = default;

char MirrorDiscRules::letter() const {
  return selected_ < 0 ? 0 : drives_[static_cast<std::size_t>(selected_)].front();
}

void MirrorDiscRules::drive_chosen(int index) {
  if (index < 0 || index >= static_cast<int>(drives_.size()) || !can_close()) {
    return;
  }
  selected_ = index;
  path_chosen(default_image_path(default_folder()));
  refresh(true);
}

void MirrorDiscRules::show_reading() {
  format_text_ = kReadingDrive;
  size_text_.clear();
  enter(State::NotReady);
}

void MirrorDiscRules::refresh(bool take_label) {
  const char drive = letter();
  if (drive == 0) {
    take_disc(DiscReading{}, std::nullopt);
    return;
  }
  show_reading();
  calls_.run(&runner(), [this, drive, take_label]() -> DriveCalls::Then {
    DiscReading disc = read_disc(drive);
    std::optional<std::string> label = disc.present && take_label
                                           ? std::optional(disc_label(drive).value_or(kNoTitle))
                                           : std::nullopt;
    return [this, disc = std::move(disc), label = std::move(label)] { take_disc(disc, label); };
  });
}

void MirrorDiscRules::take_disc(const DiscReading& disc, const std::optional<std::string>& label) {
  format_text_ = disc.format_text;
  size_text_ = disc.size_text;
  if (!disc.present) {
    enter(State::NotReady);
    return;
  }
  if (label) {
    fields.title = *label;
  }
  enter(State::Ready);
}

JobRunner::JobStart MirrorDiscRules::job(const ImageJobOrder& order) {
  return [drive = letter(), order](GmJobNotifyProc notify, void* context) {
    const GmImageFields header{order.title.c_str(), order.maker.c_str(), order.password.c_str(),
                               order.compress ? 1 : 0};
    return gm_job_mirror(drive, order.output_path.c_str(), &header, nullptr, notify, context);
  };
}

}  // namespace grelmdesk
