// Disc files by their format, and the files their sheets name.
#include "cdrom/disc_loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "facts/disc/chd/chd_image.h"
#include "facts/disc/disc_file.h"
#include "facts/disc/disc_format.h"
#include "facts/read_fully.h"
#include "facts/unique_fd.h"
#include "platform/regular_file.h"

namespace grelm::platform {
namespace {

// Whether the file open as `fd` lies in `folder` (resolved) or below it.
bool opened_inside(int fd, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path opened =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return false;
  const std::filesystem::path relative = opened.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

std::optional<std::uint64_t> size_of(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

// The files a sheet names, opened from its folder as the parser asks for their sizes. The first
// reason a file cannot be used is kept, to be told instead of the parser's.
class SheetFiles {
 public:
  SheetFiles(std::filesystem::path sheet, std::filesystem::path folder)
      : sheet_(std::move(sheet)), folder_(std::move(folder)) {}

  std::optional<std::uint64_t> size(const std::string& name) {
    const std::filesystem::path path = folder_ / name;
    UniqueFd fd(open_regular_file(path.c_str()));
    const std::optional<std::uint64_t> size = fd.valid() ? size_of(fd.get()) : std::nullopt;
    if (!size) return refuse("cannot read " + path.string() + ": " + open_error_text(errno));
    // A sheet names files beside it: what was opened, links followed, lies in its folder.
    if (!opened_inside(fd.get(), folder_)) {
      return refuse(sheet_.string() + ": the file " + name + " is not beside the sheet");
    }
    opened_.insert_or_assign(name, std::move(fd));
    return size;
  }
  const std::optional<std::string>& refusal() const { return refusal_; }
  // Descriptors of the disc's files, in its order; a file named twice is opened once.
  std::vector<UniqueFd> take(const disc::Disc& disc) const {
    std::vector<UniqueFd> files;
    for (const disc::DiscFile& file : disc.files) {
      files.emplace_back(::fcntl(opened_.at(file.name).get(), F_DUPFD_CLOEXEC, 0));
    }
    return files;
  }

 private:
  std::nullopt_t refuse(std::string reason) {
    if (!refusal_) refusal_ = std::move(reason);
    return std::nullopt;
  }

  std::filesystem::path sheet_;
  std::filesystem::path folder_;
  std::map<std::string, UniqueFd> opened_;
  std::optional<std::string> refusal_;
};

// The first bytes of an open file of `size` bytes, and its format; nothing with errno set when
// they cannot be read.
struct Head {
  std::vector<std::uint8_t> bytes;
  disc::DiscFormat format = disc::DiscFormat::None;
};
std::optional<Head> head_of(int fd, const std::filesystem::path& path, std::uint64_t size) {
  Head head;
  head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, disc::kHeadSize)));
  const ReadResult got = pread_fully(fd, 0, head.bytes);
  if (got.stop == ReadStop::Error) {
    errno = got.error;
    return std::nullopt;
  }
  head.bytes.resize(got.count);
  head.format = disc::format_of(path.filename().string(), head.bytes, size);
  return head;
}

// A CHD image decoded from the open file `fd`, which it keeps.
std::variant<disc::DiscReader, std::string> load_chd(const std::filesystem::path& path, UniqueFd fd,
                                                     std::uint64_t size) {
  auto shared = std::make_shared<UniqueFd>(std::move(fd));
  const disc::chd::ReadAt read = [shared](std::uint64_t offset, std::span<std::uint8_t> out) {
    return pread_fully(shared->get(), offset, out).filled();
  };
  auto opened = disc::chd::chd_disc(path.string(), size, read);
  if (auto* fault = std::get_if<std::string>(&opened)) return std::move(*fault);
  auto& chd = std::get<disc::chd::ChdDisc>(opened);
  std::vector<std::unique_ptr<const disc::PieceFile>> files;
  files.push_back(std::move(chd.file));
  return disc::DiscReader(std::move(chd.disc), std::move(files));
}

}  // namespace

std::optional<disc::DiscFormat> disc_format_of(const std::filesystem::path& path) {
  const UniqueFd fd(open_regular_file(path.c_str()));
  const std::optional<std::uint64_t> size = fd.valid() ? size_of(fd.get()) : std::nullopt;
  const std::optional<Head> head = size ? head_of(fd.get(), path, *size) : std::nullopt;
  if (!head) return std::nullopt;
  return head->format;
}

std::variant<disc::DiscReader, std::string> load_disc(const std::filesystem::path& path) {
  UniqueFd fd(open_regular_file(path.c_str()));
  const std::optional<std::uint64_t> size = fd.valid() ? size_of(fd.get()) : std::nullopt;
  const std::optional<Head> read = size ? head_of(fd.get(), path, *size) : std::nullopt;
  if (!read) return "cannot read " + path.string() + ": " + open_error_text(errno);
  // A CHD image is decoded here: the disc model's own parsers read files where they lie.
  if (read->format == disc::DiscFormat::Chd) return load_chd(path, std::move(fd), *size);
  const bool sheet =
      read->format == disc::DiscFormat::CueSheet || read->format == disc::DiscFormat::TocFile;
  std::error_code error;
  const std::filesystem::path folder =
      sheet ? std::filesystem::canonical(
                  path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error)
            : std::filesystem::path();
  if (error) return "cannot read the folder of " + path.string() + ": " + error.message();
  SheetFiles files(path, folder);
  disc::DiscFileAccess access;
  access.path = path.string();
  access.head = read->bytes;
  access.size = *size;
  access.whole_text = [&fd, &path, size]() -> std::variant<std::string, std::string> {
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    const ReadResult text =
        pread_fully(fd.get(), 0, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    if (text.filled()) return std::variant<std::string, std::string>(std::in_place_index<0>, bytes);
    return std::variant<std::string, std::string>(
        std::in_place_index<1>,
        "cannot read " + path.string() + ": " +
            (text.stop == ReadStop::Error ? open_error_text(text.error) : "it became shorter"));
  };
  access.sizes = [&files](const std::string& name) { return files.size(name); };
  access.refusal = [&files] { return files.refusal(); };
  auto laid = disc::disc_of_file(read->format, access);
  if (auto* fault = std::get_if<std::string>(&laid)) return std::move(*fault);
  disc::Disc& disc = std::get<disc::Disc>(laid);
  std::vector<UniqueFd> fds;
  if (sheet) {
    fds = files.take(disc);
  } else {
    fds.push_back(std::move(fd));
  }
  return disc::DiscReader(std::move(disc), std::move(fds));
}

}  // namespace grelm::platform
