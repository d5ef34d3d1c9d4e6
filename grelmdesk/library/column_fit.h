// First-start widths of the image list's columns and the category tree for the desktop's own
// fonts: the stored defaults are pixels for a 96-DPI system font, too narrow for today's fonts.
#pragma once

#include <QFontMetrics>
#include <array>

namespace grelmdesk {

// Each column at least as wide as its title and its longest typical cell text in these fonts,
// and never narrower than `defaults`.
std::array<int, 8> fitted_column_widths(const std::array<int, 8>& defaults,
                                        const QFontMetrics& cells, const QFontMetrics& header);
// The tree wide enough to show "Default category" beside its icon, at least `width`.
int fitted_tree_width(int width, const QFontMetrics& items);

}  // namespace grelmdesk
