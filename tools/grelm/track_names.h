// File names of ripped tracks from a template: "%n" the track number, zero-padded to two digits
// (three on a disc of 100 tracks or more), "%t" the title ("Track N" without one), "%%" a percent
// sign. Characters that cannot stand in a file name here or on the systems the files may travel
// to are replaced by '_'.
#pragma once

#include <string>
#include <string_view>

namespace grelm::cli {

// The file name, "." and `extension` included; a name that would be empty, "." or ".." becomes
// the number.
std::string track_file_name(std::string_view pattern, int number, int count, std::string_view title,
                            std::string_view extension);

}  // namespace grelm::cli
