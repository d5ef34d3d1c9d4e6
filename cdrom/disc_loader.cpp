// Disc files by their format, and the files their sheets name.
#include "cdrom/disc_loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cdrom/sector_parity.h"
#include "facts/disc/chd/chd_image.h"
#include "facts/disc/cue/cue_disc.h"
#include "facts/disc/cue/cue_sheet.h"
#include "facts/disc/disc_format.h"
#include "facts/disc/iso/iso_image.h"
#include "facts/disc/raw/raw_image.h"
#include "facts/disc/toc/toc_file.h"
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

std::variant<disc::DiscReader, std::string> load_sheet(const std::filesystem::path& path,
                                                       disc::DiscFormat format,
                                                       const std::string& text) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(
      path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error);
  if (error) return "cannot read the folder of " + path.string() + ": " + error.message();
  SheetFiles files(path, folder);
  const disc::FileSizes sizes = [&files](const std::string& name) { return files.size(name); };
  std::variant<disc::Disc, std::string> laid;
  if (format == disc::DiscFormat::CueSheet) {
    const auto parsed = disc::parse_cue_sheet(text);
    if (const auto* fault = std::get_if<disc::CueError>(&parsed)) {
      return path.string() + ":" + std::to_string(fault->line) + ": " + fault->message;
    }
    laid = disc::disc_of(std::get<disc::CueSheet>(parsed), sizes);
    if (const auto* fault = std::get_if<std::string>(&laid)) {
      return files.refusal().value_or(path.string() + ": " + *fault);
    }
  } else {
    auto parsed = disc::parse_toc_file(text, sizes);
    if (const auto* fault = std::get_if<disc::TocError>(&parsed)) {
      return files.refusal().value_or(path.string() + ":" + std::to_string(fault->line) + ": " +
                                      fault->message);
    }
    laid = std::move(std::get<disc::Disc>(parsed));
  }
  disc::Disc& disc = std::get<disc::Disc>(laid);
  std::vector<UniqueFd> fds = files.take(disc);
  return disc::DiscReader(std::move(disc), std::move(fds));
}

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
  const disc::chd::ParityFiller fill_parity =
      [](std::span<std::uint8_t, cd::kRawSectorSize> sector) { fill_sector_parity(sector); };
  auto opened = disc::chd::chd_disc(path.string(), size, read, fill_parity);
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
  const std::vector<std::uint8_t>& head = read->bytes;
  const disc::DiscFormat format = read->format;
  std::variant<disc::Disc, std::string> laid;
  switch (format) {
    case disc::DiscFormat::GrelmImage:
      return path.string() + " is a Grelm CD image (.gmd), not a disc of another format";
    case disc::DiscFormat::None:
      return path.string() + " is none of the formats accepted: " + disc::kAcceptedFormats;
    case disc::DiscFormat::Iso:
    case disc::DiscFormat::Plain:
      laid = disc::iso_disc(path.string(), head, *size);
      break;
    case disc::DiscFormat::Raw:
      laid = disc::raw_disc(path.string(), head, *size);
      break;
    case disc::DiscFormat::Chd:
      return load_chd(path, std::move(fd), *size);
    case disc::DiscFormat::CueSheet:
    case disc::DiscFormat::TocFile: {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
      const ReadResult text = pread_fully(fd.get(), 0, bytes);
      if (!text.filled()) {
        return "cannot read " + path.string() + ": " +
               (text.stop == ReadStop::Error ? open_error_text(text.error) : "it became shorter");
      }
      return load_sheet(path, format, std::string(bytes.begin(), bytes.end()));
    }
  }
  if (const auto* fault = std::get_if<std::string>(&laid)) return *fault;
  std::vector<UniqueFd> files;
  files.push_back(std::move(fd));
  return disc::DiscReader(std::move(std::get<disc::Disc>(laid)), std::move(files));
}

}  // namespace grelm::platform
