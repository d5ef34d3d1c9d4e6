// Messages to the user and the exit statuses of the commands. Every error goes to stderr as one
// line that starts with "grelm: ".
#pragma once

namespace grelm::image {
class ImageWriter;
}

namespace grelm::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and failed or refused
inline constexpr int kExitUsage = 2;    // bad command line

void print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message for a readable file whose header is not a valid image header.
void print_not_image(const char* path);

// The message for a failed write of the image at `path`, with the writer's cause or errno's.
void print_write_failure(const image::ImageWriter& writer, const char* path);

// The text of the current errno, or `fallback` when nothing set it.
const char* errno_text(const char* fallback);

}  // namespace grelm::cli
