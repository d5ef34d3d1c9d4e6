// The rows of the image list: each row's record (the category it was listed from, the image's
// title and path) and its eight cell texts, in library order; never sorted.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <vector>

#include "grelmdesk/library/image_cells.h"

namespace grelmdesk {

struct CImageItem {
  std::string category;
  std::string title;
  std::string path;
};

class ImageListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ImageListModel(QObject* parent = nullptr);

  void set_icons(QIcon large, QIcon small);
  void set_large_icons(bool large);
  void clear();
  void append(CImageItem item, ImageCells cells);
  void remove(int row);
  void rename_category(const std::string& old_name, const std::string& new_name);
  const CImageItem& item(int row) const { return rows_[static_cast<std::size_t>(row)].item; }
  const ImageCells& cells(int row) const { return rows_[static_cast<std::size_t>(row)].cells; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct Row {
    CImageItem item;
    ImageCells cells;
  };
  std::vector<Row> rows_;
  QIcon large_icon_;
  QIcon small_icon_;
  bool large_ = false;
};

}  // namespace grelmdesk
