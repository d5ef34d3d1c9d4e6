// The list's table model.
#include "grelmdesk/library/image_list_model.h"

namespace grelmdesk {
namespace {

// Holds the rows the views draw, pairing each image's record with cell texts made beforehand, so
// that data() only looks them up. Changes to the set of rows run between Qt's begin and end calls,
// which let attached views and selection models keep their indexes right. Column titles and cell
// texts share one column order.
constexpr const char* kColumnTitles[kImageColumnCount] = {"Title", "Size",     "Maker",    "Format",
                                                          "Date",  "Compress", "Password", "Path"};

}  // namespace

ImageListModel::ImageListModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImageListModel::set_icons(QIcon large, QIcon small) {
  large_icon_ = std::move(large);
  small_icon_ = std::move(small);
}

// Only the icon in column 0 depends on this choice, so only that column is announced. With no rows
// the last index would be row -1, hence the check.
void ImageListModel::set_large_icons(bool large) {
  large_ = large;
  if (!rows_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
  }
}

void ImageListModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void ImageListModel::append(CImageItem item, ImageCells cells) {
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  rows_.push_back(Row{std::move(item), std::move(cells)});
  endInsertRows();
}

// The row must exist. Rows after it move up by one, so row numbers kept from before are stale.
void ImageListModel::remove(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// Sends no dataChanged, because data() serves cell texts and icons but not the category.
void ImageListModel::rename_category(const std::string& old_name, const std::string& new_name) {
  for (Row& row : rows_) {
    if (row.item.category == old_name) {
      row.item.category = new_name;
    }
  }
}

// A valid parent is a cell, and the cells of a table have no children.
int ImageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImageListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kImageColumnCount;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) {
    return QString::fromStdString(row.cells[static_cast<std::size_t>(index.column())]);
  }
  if (role == Qt::DecorationRole && index.column() == kTitle) {
    return large_ ? large_icon_ : small_icon_;
  }
  return {};
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < kImageColumnCount) {
    return QString::fromLatin1(kColumnTitles[section]);
  }
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace grelmdesk
