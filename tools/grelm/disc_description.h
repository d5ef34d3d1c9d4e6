// grelm info and grelm check of a disc file that is no image of the suite's own: an ISO 9660 or
// UDF image, a raw image, a CUE sheet or a TOC file. Info lists the disc's tracks, their modes
// and sizes and the files that hold them; check also reads every sector of every track.
#pragma once

namespace grelm::cli {

enum class DiscUse { Info, Check };

// Whether `path` is a disc file these describe.
bool is_described_disc(const char* path);
// Describes the disc of `path`; the exit status, after a message when it cannot be read.
int describe_disc(const char* path, DiscUse use);
// Whether the disc of `path` can be served: its files hold it all; a message when not.
bool disc_admitted(const char* path);
// The message for a file of none of the formats: which ones are accepted.
void print_formats_accepted(const char* path);

}  // namespace grelm::cli
