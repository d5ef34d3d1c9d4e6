// The checks before an image goes into a drive or the player: the file must open, be an image or
// a disc of another format, and, when it is protected, be unlocked with its password; a drive
// takes only a complete image.
#pragma once

#include <string>

#include "grelmcore/grelmcore.h"
#include "grelmdesk/dialogs/prompts.h"

namespace grelmdesk {

// Asks for the password until gm_chkpwd accepts it or the user gives up; each new prompt holds
// the text typed before. True when accepted.
bool ask_password_until_accepted(const std::string& path, Prompts& prompts);

// *info of the suite's image or of the disc of another format at `path` (gm_info, else
// gm_disc_file_info); false after "Not supprot the format of file %s!" and the reason, in a box
// of kind `refusal`.
bool image_or_disc_info(const std::string& path, ImageInfo& info, Prompts& prompts,
                        MessageKind refusal);

// "File %s not found!" or "Not supprot the format of file %s!" (plain boxes) when the file is
// unusable, then the password loop for a protected image. True when the image may be used.
bool unlock_image(const std::string& path, Prompts& prompts);

// Whether the image holds everything it announces (gm_image_complete); an error message in the
// words grelm insert gives when it does not.
bool complete_for_insert(const std::string& path, Prompts& prompts);

}  // namespace grelmdesk
