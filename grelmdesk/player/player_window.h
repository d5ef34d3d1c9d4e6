// The music player as the shell's player window: a factory that makes the player for the main
// window, owned by it.
#pragma once

#include "grelmdesk/shell/player_seam.h"

namespace grelmdesk {

PlayerFactory make_player_factory();

}  // namespace grelmdesk
