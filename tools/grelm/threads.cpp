// Thread counts from the command line and the environment.
#include "tools/grelm/threads.h"

#include <cstdlib>
#include <string>

#include "grelmcore/common/thread_count.h"
#include "grelmcore/image/writer.h"

namespace grelm::cli {
namespace {

unsigned checked_count(const char* text, const std::string& what) {
  const auto count = parse_thread_count(text);
  if (!count) {
    throw UsageError(what + " takes a whole number from 1 to " + std::to_string(kMaxThreads) +
                     ", not '" + text + "'");
  }
  return *count;
}

}  // namespace

unsigned thread_count(const Args& args) {
  if (const char* option = args.value("threads")) return checked_count(option, "--threads");
  if (const char* variable = std::getenv("GRELM_THREADS")) {
    return checked_count(variable, "GRELM_THREADS");
  }
  return available_cores();
}

void use_writer_threads(const Args& args) {
  image::ImageWriter::process_writer().set_threads(thread_count(args));
}

}  // namespace grelm::cli
