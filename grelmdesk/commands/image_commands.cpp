// The commands of the main window on the library and the drives.
#include "grelmdesk/commands/image_commands.h"

#include <cstring>
#include <filesystem>

#include "grelmcore/grelmcore.h"
#include "grelmdesk/commands/drive_calls.h"
#include "grelmdesk/commands/image_unlock.h"
#include "grelmdesk/commands/message_texts.h"
#include "grelmdesk/commands/virtual_drives.h"
#include "grelmdesk/dialogs/prompts.h"
#include "grelmdesk/library/image_library.h"
#include "grelmdesk/library/image_list_view.h"
#include "grelmdesk/library/left_view.h"

namespace grelmdesk {

ImageCommands::ImageCommands(CImageLibrary& library, CLeftView& tree, CGrelmdeskView& list,
                             VirtualDrives& drives, DriveCalls& calls, Prompts& prompts)
    : library_(library),
      tree_(tree),
      list_(list),
      drives_(drives),
      calls_(calls),
      prompts_(prompts) {}

void ImageCommands::set_waiting_shown(std::function<void(const std::string&)> shown) {
  waiting_shown_ = std::move(shown);
}

void ImageCommands::new_category() {
  const std::optional<std::string> name = prompts_.ask_category_name();
  if (name && library_.add_category(*name)) {
    tree_.add_category_item(*name);
  }
}

void ImageCommands::delete_category() { tree_.delete_selected_category(); }

void ImageCommands::rename_category() { tree_.begin_renaming(); }

void ImageCommands::add_image() {
  if (const std::optional<std::string> path = prompts_.choose_image_file()) {
    add_image_file(*path);
  }
}

void ImageCommands::add_dropped_files(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    add_image_file(path);
  }
}

void ImageCommands::offer_pending_file(const std::string& path) {
  if (prompts_.message(with_path(kAddPendingFile, path), MessageKind::OkCancel)) {
    add_image_file(path);
  }
}

void ImageCommands::insert_item_view(const std::string& title, const std::string& path) {
  add_to_current(title, path);
}

void ImageCommands::add_image_file(const std::string& path) {
  ImageInfo info{};
  if (!image_or_disc_info(path, info, prompts_, MessageKind::Error)) return;
  add_to_current(std::string(info.title, strnlen(info.title, sizeof info.title)), path);
}

void ImageCommands::add_to_current(const std::string& title, const std::string& path) {
  const std::string category = tree_.current_category_name();
  if (library_.add_image(category, title, path)) {
    list_.add_row(category, title, path);
  }
}

void ImageCommands::delete_image() {
  if (!prompts_.message(kDeleteRecord, MessageKind::QuestionOkCancel)) {
    return;
  }
  const bool delete_files = prompts_.message(kDeleteFile, MessageKind::QuestionOkCancel);
  const std::size_t selected_at_start = list_.selected_rows().size();
  for (std::size_t round = 0; round < selected_at_start; ++round) {
    for (const int row : list_.selected_rows()) {
      const CImageItem item = list_.item(row);
      if (library_.remove_image(item.category, item.title, item.path)) {
        if (delete_files) {
          std::error_code ignored;
          std::filesystem::remove(item.path, ignored);
        }
        list_.delete_row(row);
        break;
      }
    }
  }
}

std::optional<std::string> ImageCommands::unlocked_selected_image() {
  const std::vector<int> selected = list_.selected_rows();
  if (selected.size() != 1) {
    return std::nullopt;
  }
  std::string path = list_.item(selected.front()).path;
  return unlock_image(path, prompts_) ? std::optional(std::move(path)) : std::nullopt;
}

void ImageCommands::insert(char letter) {
  const std::optional<std::string> path = unlocked_selected_image();
  if (path && complete_for_insert(*path, prompts_)) {
    insert_unlocked(letter, *path);
  }
}

void ImageCommands::insert_unlocked(char letter, const std::string& path) {
  run_drive_change(with_path(kInsertWaiting, std::string(1, letter)),
                   [&drives = drives_, letter, path] { return drives.insert(letter, path); });
}

void ImageCommands::eject(char letter) {
  run_drive_change(with_path(kEjectWaiting, std::string(1, letter)),
                   [&drives = drives_, letter] { return drives.eject(letter); });
}

void ImageCommands::run_drive_change(const std::string& waiting,
                                     std::function<std::string()> change) {
  ++changes_under_way_;
  if (waiting_shown_) {
    waiting_shown_(waiting);
  }
  calls_.run(&list_, [this, change = std::move(change)]() -> DriveCalls::Then {
    return [this, failure = change()] {
      if (--changes_under_way_ == 0 && waiting_shown_) {
        waiting_shown_("");
      }
      if (!failure.empty()) {
        prompts_.message(failure + ".", MessageKind::Error);
      }
    };
  });
}

void ImageCommands::insert_into_first_empty_drive(std::function<void()> every_drive_full) {
  // The call itself touches only the drives, which outlive these commands.
  calls_.run(&list_, [this, &drives = drives_, every_drive_full = std::move(every_drive_full)]() {
    return [this, every_drive_full, states = drives.states()] {
      for (const char letter : states.letters) {
        if (!states.holds_image(letter)) {
          insert(letter);
          return;
        }
      }
      every_drive_full();
    };
  });
}

}  // namespace grelmdesk
