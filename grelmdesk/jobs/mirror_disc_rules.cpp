// The drive refresh and the mirror job.
#include "grelmdesk/jobs/mirror_disc_rules.h"

#include "grelmcore/grelmcore.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/jobs/disc_facts.h"

namespace grelmdesk {
namespace {

struct MirrorJobKind {};
using CurrentMirror = CurrentJob<MirrorJobKind>;

}  // namespace

MirrorDiscRules::MirrorDiscRules(Prompts& prompts, const std::string& default_folder)
    : ImageJobRules(prompts, default_folder), drives_(physical_cdrom_entries()) {
  CurrentMirror::record(&runner());
  selected_ = drives_.empty() ? -1 : 0;
  refresh(true);
}

MirrorDiscRules::~MirrorDiscRules() { CurrentMirror::record(nullptr); }

char MirrorDiscRules::letter() const {
  return selected_ < 0 ? 0 : drives_[static_cast<std::size_t>(selected_)].front();
}

void MirrorDiscRules::drive_chosen(int index) {
  if (index < 0 || index >= static_cast<int>(drives_.size()) || !can_close()) {
    return;
  }
  selected_ = index;
  refresh(true);
  path_chosen(default_image_path(default_folder()));
}

void MirrorDiscRules::refresh(bool take_label) {
  const DiscReading disc = letter() != 0 ? read_disc(letter()) : DiscReading{};
  format_text_ = disc.format_text;
  size_text_ = disc.size_text;
  if (!disc.present) {
    enter(State::NotReady);
    return;
  }
  if (take_label) {
    fields.title = disc_label(letter()).value_or(kNoTitle);
  }
  enter(State::Ready);
}

std::function<bool()> MirrorDiscRules::job(const ImageJobOrder& order, std::string& reason) {
  return [drive = letter(), order, &reason] {
    if (gm_mirror_drive(drive, order.image_path.c_str(), order.title.c_str(), order.maker.c_str(),
                        order.password.c_str(), &CurrentMirror::callback,
                        order.compress ? 1 : 0) != 0) {
      return true;
    }
    reason = failure_reason(order.image_path, false, drive);
    return false;
  };
}

}  // namespace grelmdesk
