// Named events as held lock files.
#include "platform/named_event.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "platform/system_root.h"

namespace grelm::platform {
namespace {

constexpr std::size_t kLongestName = 64;

bool valid_event_name(std::string_view name) {
  return !name.empty() && name.size() <= kLongestName && name != "." && name != ".." &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_';
         });
}

}  // namespace

NamedEvent NamedEvent::create(std::string_view name) {
  const std::filesystem::path root = system_root();
  if (!valid_event_name(name) || root.empty() || ensure_system_root(root)) {
    return NamedEvent(Outcome::Failed, UniqueFd());
  }
  const std::filesystem::path folder = root / "events";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  UniqueFd lock(::open((folder / std::string(name)).c_str(),
                       O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) {
    return NamedEvent(Outcome::Failed, UniqueFd());
  }
  int locked;
  do {
    locked = ::flock(lock.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    return NamedEvent(errno == EWOULDBLOCK ? Outcome::AlreadyExisted : Outcome::Failed, UniqueFd());
  }
  return NamedEvent(Outcome::Created, std::move(lock));
}

}  // namespace grelm::platform
