// The library's operations and their refusals.
#include "grelmdesk/library/image_library.h"

#include <algorithm>
#include <utility>

namespace grelmdesk {

void CCategory::append_image(std::string title, std::string path) {
  titles.push_back(std::move(title));
  paths.push_back(std::move(path));
}

CImageLibrary::CImageLibrary() { default_.name = kDefaultCategoryName; }

int CImageLibrary::category_count() const { return static_cast<int>(further_.size()) + 1; }

std::optional<std::string> CImageLibrary::category_name(int index) const {
  if (index == 0) {
    return default_.name;
  }
  if (index < 0 || index > static_cast<int>(further_.size())) {
    return std::nullopt;
  }
  return further_[static_cast<std::size_t>(index - 1)]->name;
}

CCategory* CImageLibrary::find_category(std::string_view name) {
  return const_cast<CCategory*>(std::as_const(*this).find_category(name));
}

const CCategory* CImageLibrary::find_category(std::string_view name) const {
  if (name == default_.name) {
    return &default_;
  }
  const auto found = std::find_if(further_.begin(), further_.end(),
                                  [name](const auto& category) { return category->name == name; });
  return found == further_.end() ? nullptr : found->get();
}

bool CImageLibrary::add_category(std::string_view name) {
  if (find_category(name) != nullptr) {
    return false;
  }
  append_category(std::string(name));
  return true;
}

bool CImageLibrary::rename_category(std::string_view old_name, std::string_view new_name) {
  if (find_category(new_name) != nullptr || old_name == default_.name) {
    return false;
  }
  if (CCategory* category = find_category(old_name)) {
    category->name = new_name;
  }
  return true;
}

bool CImageLibrary::delete_category(std::string_view name) {
  if (name == default_.name) {
    return false;
  }
  const auto found = std::find_if(further_.begin(), further_.end(),
                                  [name](const auto& category) { return category->name == name; });
  if (found == further_.end()) {
    return false;
  }
  further_.erase(found);
  return true;
}

bool CImageLibrary::is_not_default(std::string_view name) const { return name != default_.name; }

int CImageLibrary::image_count(std::string_view category) const {
  const CCategory* found = find_category(category);
  return found == nullptr ? 0 : static_cast<int>(found->titles.size());
}

std::optional<std::string> CImageLibrary::image_title(std::string_view category, int index) const {
  if (index < 0 || index >= image_count(category)) {
    return std::nullopt;
  }
  return find_category(category)->titles[static_cast<std::size_t>(index)];
}

std::optional<std::string> CImageLibrary::image_path(std::string_view category, int index) const {
  if (index < 0 || index >= image_count(category)) {
    return std::nullopt;
  }
  return find_category(category)->paths[static_cast<std::size_t>(index)];
}

bool CImageLibrary::add_image(std::string_view category, std::string_view title,
                              std::string_view path) {
  CCategory* found = find_category(category);
  if (found == nullptr) {
    return false;
  }
  found->append_image(std::string(title), std::string(path));
  return true;
}

bool CImageLibrary::remove_image(std::string_view category, std::string_view title,
                                 std::string_view path) {
  CCategory* found = find_category(category);
  if (found == nullptr) {
    return false;
  }
  for (std::size_t i = 0; i < found->titles.size(); ++i) {
    if (found->titles[i] == title && found->paths[i] == path) {
      found->titles.erase(found->titles.begin() + static_cast<std::ptrdiff_t>(i));
      found->paths.erase(found->paths.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

void CImageLibrary::clear() {
  further_.clear();
  default_.titles.clear();
  default_.paths.clear();
}

CCategory& CImageLibrary::append_category(std::string name) {
  further_.push_back(std::make_unique<CCategory>());
  further_.back()->name = std::move(name);
  return *further_.back();
}

}  // namespace grelmdesk
