// The music player's button icons, by resource number: a lit form (pointer over or pressed) and
// a dim form of each transport symbol, drawn as vector shapes.
#pragma once

#include <QIcon>

namespace grelmdesk {

// A null icon for a number that names no player icon.
QIcon player_icon(int id);

}  // namespace grelmdesk
