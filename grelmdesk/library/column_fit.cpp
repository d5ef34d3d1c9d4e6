// Widths from the texts each column typically shows.
#include "grelmdesk/library/column_fit.h"

#include <QString>
#include <algorithm>
#include <string_view>

#include "grelmdesk/library/image_library.h"

namespace grelmdesk {
namespace {

// Room for the cell's margins and the grid line; the title column also holds the row's icon.
constexpr int kCellPadding = 18;
constexpr int kIconRoom = 22;
constexpr int kTreeRoom = 16 + 6 + 20 + 12;  // icon, its gap, the branch indent, the frame

struct ColumnTexts {
  const char* title;
  const char* longest_cell;  // the longest text the column typically shows
};

constexpr std::array<ColumnTexts, 8> kColumns{{
    {"Title", "Holiday photos 2002"},
    {"Size", "0.50 MB"},
    {"Maker", "Grelm CD 2002"},
    {"Format", "Audio"},
    {"Date", "2002-12-28"},
    {"Compress", "Yes"},
    {"Password", "Yes"},
    {"Path", "/home/user/Images/Holiday photos.gmd"},
}};

}  // namespace

std::array<int, 8> fitted_column_widths(const std::array<int, 8>& defaults,
                                        const QFontMetrics& cells, const QFontMetrics& header) {
  std::array<int, 8> widths = defaults;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int text =
        std::max(header.horizontalAdvance(QString::fromLatin1(kColumns[i].title)),
                 cells.horizontalAdvance(QString::fromLatin1(kColumns[i].longest_cell)));
    widths[i] = std::max(widths[i], text + kCellPadding + (i == 0 ? kIconRoom : 0));
  }
  return widths;
}

int fitted_tree_width(int width, const QFontMetrics& items) {
  const std::string_view name = kDefaultCategoryName;
  return std::max(width, items.horizontalAdvance(
                             QString::fromLatin1(name.data(), static_cast<int>(name.size()))) +
                             kTreeRoom);
}

}  // namespace grelmdesk
