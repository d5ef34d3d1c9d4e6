// The music player's button icons, by resource number: a lit form (pointer over or pressed) and
// a dim form of each transport symbol, drawn as vector shapes at one and two device pixels per
// point, in colours taken from the palette so they show on light and dark themes alike.
#pragma once

#include <QIcon>
#include <QPalette>

namespace grelmdesk {

// A null icon for a number that names no player icon. The disabled form is drawn in the
// palette's disabled text colour without a fill, so it never looks like the enabled one.
QIcon player_icon(int id, const QPalette& palette);

}  // namespace grelmdesk
