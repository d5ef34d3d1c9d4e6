// CLeftView: the category tree, one top-level item per category in library order, with
// in-place renaming that the library must accept.
#pragma once

#include <QTreeWidget>
#include <string>

#include "grelmdesk/library/image_library.h"

namespace grelmdesk {

class CLeftView final : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CLeftView(CImageLibrary& library, QWidget* parent = nullptr);

  // The selected item's text, empty when nothing is selected.
  std::string current_category_name() const;
  void add_category_item(const std::string& name);
  void delete_selected_category();
  void begin_renaming();

 signals:
  // "LeftViewSelectChanged": the selection changed; delivered queued, as a posted message.
  void left_view_select_changed();
  void context_menu_requested(const QPoint& global_position);
  // The library accepted a new name for a category.
  void category_renamed(const std::string& old_name, const std::string& new_name);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTreeWidgetItem* append_item(const std::string& name);
  void label_edited(QTreeWidgetItem* item);

  CImageLibrary& library_;
};

}  // namespace grelmdesk
