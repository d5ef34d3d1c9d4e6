// Staged output files through open(O_EXCL) and rename.
#include "grelmcore/common/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>

namespace grelm {
namespace {

// Stages output under a random hidden name and renames it over the target on commit. create()
// resolves the target, then picks between writing in place and staging. The staged_ path carries
// that choice: while it is non-empty there is a temporary file that commit() must rename or
// discard() must unlink. Moves and the destructor keep to the same rule, so one object at a time
// answers for the file.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kRandomLetters = 6;
constexpr char kSuffix[] = ".part";
constexpr int kNameAttempts = 100;
// The dot, the random part with its dot, and the suffix around the target's name.
constexpr std::size_t kNameOverhead = 1 + 1 + kRandomLetters + sizeof(kSuffix) - 1;

// The path the output really goes to: a symbolic link is followed when it leads somewhere.
std::string resolved_target(const char* target) {
  struct stat status {};
  // A link that leads nowhere keeps its own path, so the rename at commit replaces the link
  // itself.
  if (::lstat(target, &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* real = ::realpath(target, nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
  }
  return target;
}

// The target's name, cut (never inside a UTF-8 character) so that the temporary name fits.
std::string shortened_name(std::string name) {
  // The overhead is 1 + 1 + 6 + 5 = 13 bytes, so with a NAME_MAX of 255 a name keeps up to 242.
  const std::size_t room = NAME_MAX - kNameOverhead;
  if (name.size() <= room) return name;
  // name[end] is the first byte dropped; if it continues a character, the cut moves back to that
  // character's lead byte, which is dropped too.
  std::size_t end = room;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

std::string random_letters() {
  thread_local std::mt19937 generator{std::random_device{}()};
  // The bounds are inclusive and sizeof counts the terminating NUL: 62 letters give 63, so the
  // highest index is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(kLetters) - 2);
  std::string letters(kRandomLetters, ' ');
  for (char& c : letters) c = kLetters[pick(generator)];
  return letters;
}

}  // namespace

StagedFile::~StagedFile() { discard(); }

// The exchange leaves the source's staged_ surely empty, which a plain string move does not
// promise; otherwise its destructor could unlink the file now owned here.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      staged_(std::exchange(other.staged_, std::string())) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    staged_ = std::exchange(other.staged_, std::string());
  }
  return *this;
}

StagedFile StagedFile::create(const char* target) {
  StagedFile staged;
  if (target == nullptr || *target == '\0') {
    errno = ENOENT;
    return staged;
  }
  staged.target_ = resolved_target(target);
  struct stat status {};
  if (::stat(staged.target_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return staged;
    }
    if (!S_ISREG(status.st_mode)) {
      // staged_ stays empty on this path, so commit() only closes and discard() unlinks nothing.
      staged.file_ = File::open_write(staged.target_.c_str());
      return staged;
    }
    // Renaming would replace a file that could not be overwritten in place.
    if (::access(staged.target_.c_str(), W_OK) != 0) return staged;
  }
  const std::size_t slash = staged.target_.rfind('/');
  // The slash stays in the folder; without one the folder is empty and the temporary file lands in
  // the working directory, like the target.
  const std::string folder =
      slash == std::string::npos ? std::string() : staged.target_.substr(0, slash + 1);
  const std::string name = shortened_name(
      slash == std::string::npos ? staged.target_ : staged.target_.substr(slash + 1));
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = folder + "." + name + "." + random_letters() + kSuffix;
    staged.file_ = File::create_new(candidate.c_str());
    if (staged.file_.is_open()) {
      staged.staged_ = std::move(candidate);
      return staged;
    }
    // Only a taken name is worth another draw; other errors go back with errno as open left it.
    if (errno != EEXIST) return staged;
  }
  return staged;
}

bool StagedFile::commit() {
  if (!file_.is_open()) return false;
  if (!file_.close()) {
    const int error = errno;
    discard();
    errno = error;
    return false;
  }
  if (staged_.empty()) return true;
  if (::rename(staged_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    errno = error;
    return false;
  }
  staged_.clear();
  return true;
}

void StagedFile::discard() {
  // Cleanup must not hide the error that led to it, as when create() fails and the caller then
  // reads errno.
  const int error = errno;
  file_.close();
  if (!staged_.empty()) ::unlink(staged_.c_str());
  staged_.clear();
  errno = error;
}

}  // namespace grelm
