// The commands on categories, images and drives, carried out on the library, the two views,
// the drives and the user's answers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grelmdesk {

class CGrelmdeskView;
class CImageLibrary;
class CLeftView;
class DriveCalls;
class Prompts;
class VirtualDrives;

class ImageCommands {
 public:
  // The drives are asked through `calls`, so that their answers come later.
  ImageCommands(CImageLibrary& library, CLeftView& tree, CGrelmdeskView& list,
                VirtualDrives& drives, DriveCalls& calls, Prompts& prompts);

  // Tells what the commands wait for while a drive call is under way, and an empty text once
  // every one is back.
  void set_waiting_shown(std::function<void(const std::string&)> shown);

  void new_category();
  void delete_category();
  void rename_category();
  void add_image();
  void add_dropped_files(const std::vector<std::string>& paths);
  void offer_pending_file(const std::string& path);
  // "InsertItemView": an image a job made joins the current category.
  void insert_item_view(const std::string& title, const std::string& path);
  void delete_image();
  // Each failure is told in the words grelm prints for it, once the drive has answered.
  void insert(char letter);
  void eject(char letter);
  // Enter or a double click on a row: the selected image goes into the first virtual drive, in
  // letter order, that holds none; `every_drive_full` is called when every drive holds an image.
  void insert_into_first_empty_drive(std::function<void()> every_drive_full);
  // The only selected row's image, unlocked; nothing when the user gave up or it is unusable.
  std::optional<std::string> unlocked_selected_image();

 private:
  // gm_info, then the library and a row; "Not supprot..." with the error icon on failure.
  void add_image_file(const std::string& path);
  void add_to_current(const std::string& title, const std::string& path);
  // Runs the drive's insert or eject off this thread, `waiting` shown meanwhile; then the
  // drive's words for a failure in an error message.
  void run_drive_change(const std::string& waiting, std::function<std::string()> change);
  void insert_unlocked(char letter, const std::string& path);

  CImageLibrary& library_;
  CLeftView& tree_;
  CGrelmdeskView& list_;
  VirtualDrives& drives_;
  DriveCalls& calls_;
  Prompts& prompts_;
  std::function<void(const std::string&)> waiting_shown_;
  int changes_under_way_ = 0;  // inserts and ejects the drives have not answered yet
};

}  // namespace grelmdesk
