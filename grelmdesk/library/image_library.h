// The image library: the default category and the further categories, each with its images as
// parallel lists of titles and paths. Names compare byte for byte; an image is known only by its
// category, title and path together, and may appear more than once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grelmdesk {

inline constexpr std::string_view kDefaultCategoryName = "Default category";

struct CCategory {
  std::string name;
  std::vector<std::string> titles;
  std::vector<std::string> paths;  // same length as titles

  void append_image(std::string title, std::string path);
};

class CImageLibrary {
 public:
  CImageLibrary();

  int category_count() const;
  std::optional<std::string> category_name(int index) const;
  CCategory* find_category(std::string_view name);
  const CCategory* find_category(std::string_view name) const;
  bool add_category(std::string_view name);
  bool rename_category(std::string_view old_name, std::string_view new_name);
  bool delete_category(std::string_view name);
  bool is_not_default(std::string_view name) const;

  int image_count(std::string_view category) const;
  std::optional<std::string> image_title(std::string_view category, int index) const;
  std::optional<std::string> image_path(std::string_view category, int index) const;
  bool add_image(std::string_view category, std::string_view title, std::string_view path);
  bool remove_image(std::string_view category, std::string_view title, std::string_view path);
  void clear();

  // For the library file: the default category first, then the further ones in order.
  CCategory& default_category() { return default_; }
  const CCategory& default_category() const { return default_; }
  const std::vector<std::unique_ptr<CCategory>>& further_categories() const { return further_; }
  CCategory& append_category(std::string name);

 private:
  CCategory default_;
  std::vector<std::unique_ptr<CCategory>> further_;
};

}  // namespace grelmdesk
