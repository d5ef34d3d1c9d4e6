// The mirror disc dialog's own rules, without windows: the drive list of physical CD-ROM drives,
// the drive refresh (format, size, title from the volume label; No disc or Ready), and the copy
// by the library's mirror job. After a failure or an abort the drive is refreshed again, keeping
// the title and path the user typed. The drive list and each refresh wait on the drives, so they
// are drive calls: until one is back the dialog is not ready, says that it reads, and can be
// cancelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "grelmdesk/jobs/image_job_rules.h"

namespace grelmdesk {

class DriveCalls;
struct DiscReading;

class MirrorDiscRules final : public ImageJobRules {
 public:
  MirrorDiscRules(Prompts& prompts, DriveCalls& calls, const std::string& default_folder);
  ~MirrorDiscRules() override;

  const std::vector<std::string>& drives() const { return drives_; }
  int selected_drive() const { return selected_; }
  const std::string& format_text() const { return format_text_; }
  const std::string& size_text() const { return size_text_; }

  // Another drive chosen: refreshed, and the path back to the default.
  void drive_chosen(int index);

 protected:
  JobRunner::JobStart job(const ImageJobOrder& order) override;
  void come_to_rest() override { refresh(false); }

 private:
  // `take_label`: the title becomes the disc's label (on opening and on a drive change).
  void refresh(bool take_label);
  // A refresh is back.
  void take_disc(const DiscReading& disc, const std::optional<std::string>& label);
  // Not ready, saying that the drives are being read.
  void show_reading();
  char letter() const;

  DriveCalls& calls_;
  std::vector<std::string> drives_;
  int selected_ = -1;
  std::string format_text_;
  std::string size_text_;
};

}  // namespace grelmdesk
