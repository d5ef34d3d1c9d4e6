// The rules that the mirror disc and folder image dialogs share, without windows: the fields,
// the states and which controls each enables, Browse, Protected and Set password, Start with its
// overwrite question, the worker's result, Abort and completion. An earlier image at the path stays
// as it was until the new one is done or the user keeps the stopped one. The library call itself,
// what may refuse a start and where the dialog rests after a stop belong to each dialog's own
// rules.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "grelmdesk/jobs/image_target.h"
#include "grelmdesk/jobs/job_state.h"

namespace grelmdesk {

// What the dialog shows in its controls; the dialog copies its edits back before every step.
struct ImageJobFields {
  std::string image_path;
  std::string free_space;
  std::string title;
  std::string maker;
  std::string password;  // the last one confirmed in the New password dialog
  bool compress = false;
  bool is_protected = false;
};

// What one job is given, taken from the fields at Start.
struct ImageJobOrder {
  std::string image_path;
  std::string output_path;  // where the job writes: the image path, or a file beside it
  std::string title;
  std::string maker;
  std::string password;  // empty unless Protected is ticked
  bool compress = false;
};

class ImageJobRules : public JobState {
 public:
  struct Controls : JobState::Controls {
    bool set_password = false;  // on in Ready while Protected is ticked
  };

  struct Hooks {
    std::function<void()> changed;  // show every field and control again
    // "InsertItemView": the image joins the library's current category.
    std::function<void(const std::string& title, const std::string& path)> image_made;
    std::function<void()> completed;  // close with the OK result
  };

  ImageJobRules(Prompts& prompts, const std::string& default_folder);
  ~ImageJobRules() override;

  void set_hooks(Hooks hooks);

  ImageJobFields fields;

  Controls controls() const;

  // Browse chose a file: it becomes the image path and the free space is asked again.
  void path_chosen(const std::string& path);
  // The user typed the image path: the free space follows it; the fields are not shown again.
  void path_typed(const std::string& path);
  void protected_clicked(bool ticked) { fields.is_protected = ticked; }
  void password_confirmed(const std::string& password) { fields.password = password; }
  void start();

 protected:
  // Starts the library job of this order.
  virtual JobRunner::JobStart job(const ImageJobOrder& order) = 0;
  // A message when the job must not start; asked before anything is written.
  virtual std::optional<std::string> refusal(const ImageJobOrder&) { return std::nullopt; }
  // Where the dialog rests after a failure or an abort (Ready, or a drive refresh).
  virtual void come_to_rest() = 0;

  const std::string& default_folder() const { return default_folder_; }

 private:
  void finished(bool succeeded) override;

  std::string default_folder_;
  // "Making IMAGE failed: CAUSE." in an error message.
  void show_failure(const std::string& cause);
  // The job failed, or its image could not be put in place: the error message, then at rest.
  void end_failed(const std::string& cause);

  std::function<void(const std::string&, const std::string&)> image_made_;
  ImageJobOrder order_;
  std::optional<ImageTarget> target_;
};

}  // namespace grelmdesk
