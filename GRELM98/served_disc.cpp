// Discs served in place: the disc model's parsers over the ring-0 file services.
#include "GRELM98/served_disc.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <variant>

#include "facts/cd_sector.h"
#include "facts/disc/chd/chd_image.h"
#include "facts/disc/disc_file.h"
#include "facts/disc/disc_format.h"

namespace grelm98 {
namespace {

namespace disc = grelm::disc;

// The ring-0 file services on one driver's behalf; their positions and counts are 32 bits, so
// nothing past 4 GiB of a file can be reached.
class Ring0Files {
 public:
  explicit Ring0Files(const VxdServices& services) : services_(services) {}

  std::optional<std::uint32_t> open(const std::string& path) const {
    R0FileIo io{};
    io.path = path.c_str();
    io.action = R0_ACTION_OPEN_EXISTING;
    if (services_.ring0_file_io(R0_OPENCREATFILE, &io) != 0 || io.handle == 0) {
      return std::nullopt;
    }
    return io.handle;
  }
  std::optional<std::uint64_t> size(std::uint32_t handle) const {
    R0FileIo io{};
    io.handle = handle;
    if (services_.ring0_file_io(R0_GETFILESIZE, &io) != 0) return std::nullopt;
    return io.count;
  }
  bool read(std::uint32_t handle, std::uint64_t position, std::span<std::uint8_t> out) const {
    constexpr std::uint64_t kReachable = std::numeric_limits<std::uint32_t>::max();
    if (position > kReachable || out.size() > kReachable - position) return false;
    R0FileIo io{};
    io.handle = handle;
    io.position = static_cast<std::uint32_t>(position);
    io.buffer = out.data();
    io.count = static_cast<std::uint32_t>(out.size());
    return services_.ring0_file_io(R0_READFILE, &io) == 0 && io.count == out.size();
  }
  void close(std::uint32_t handle) const {
    R0FileIo io{};
    io.handle = handle;
    services_.ring0_file_io(R0_CLOSEFILE, &io);
  }

 private:
  const VxdServices& services_;
};

// One of a served disc's files, read where it lies.
class Ring0Piece final : public disc::PieceFile {
 public:
  Ring0Piece(const VxdServices& services, std::uint32_t handle)
      : files_(services), handle_(handle) {}
  bool read(std::uint64_t offset, std::span<std::uint8_t> out, std::string* fault) const override {
    if (handle_ != 0 && files_.read(handle_, offset, out)) return true;
    if (fault != nullptr) {
      *fault = "bytes " + std::to_string(offset) + " to " + std::to_string(offset + out.size()) +
               " cannot be read";
    }
    return false;
  }

 private:
  Ring0Files files_;
  std::uint32_t handle_;
};

// The files a sheet names, opened beside it as the parser asks for their sizes, each once; what
// the disc does not take is closed when this ends.
class NamedFiles {
 public:
  NamedFiles(const Ring0Files& files, std::string sheet)
      : files_(files), sheet_(std::move(sheet)) {}
  ~NamedFiles() {
    for (const auto& [name, file] : opened_) {
      if (!file.taken) files_.close(file.handle);
    }
  }
  NamedFiles(const NamedFiles&) = delete;
  NamedFiles& operator=(const NamedFiles&) = delete;

  std::optional<std::uint64_t> size(const std::string& name) {
    auto found = opened_.find(name);
    if (found == opened_.end()) {
      const std::optional<std::uint32_t> handle = files_.open(disc::path_beside(sheet_, name));
      if (!handle) return std::nullopt;
      found = opened_.emplace(name, Opened{*handle, false}).first;
    }
    return files_.size(found->second.handle);
  }
  // The handle of the file `name`, no longer closed here; 0 when it was never opened.
  std::uint32_t take(const std::string& name) {
    const auto found = opened_.find(name);
    if (found == opened_.end()) return 0;
    found->second.taken = true;
    return found->second.handle;
  }

 private:
  const Ring0Files& files_;
  std::string sheet_;
  struct Opened {
    std::uint32_t handle;
    bool taken;
  };
  std::map<std::string, Opened> opened_;
};

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::unique_ptr<ServedDisc> ServedDisc::open(const VxdServices& services, std::uint32_t handle,
                                             const char* path) {
  const Ring0Files files(services);
  const std::string sheet = path;
  const std::optional<std::uint64_t> size = files.size(handle);
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(size.value_or(0), disc::kHeadSize)));
  if (!size || !files.read(handle, 0, head)) {
    files.close(handle);
    return nullptr;
  }
  const disc::DiscFormat format = disc::format_of(file_name_of(sheet), head, *size);
  if (format == disc::DiscFormat::Chd) {
    // The file's hunks, decoded as they are read.
    auto opened = disc::chd::chd_disc(
        sheet, *size, [files, handle](std::uint64_t offset, std::span<std::uint8_t> out) {
          return files.read(handle, offset, out);
        });
    if (!std::holds_alternative<disc::chd::ChdDisc>(opened)) {
      files.close(handle);
      return nullptr;
    }
    auto& chd = std::get<disc::chd::ChdDisc>(opened);
    std::unique_ptr<ServedDisc> served(new ServedDisc(services, {handle}));
    std::vector<std::unique_ptr<const disc::PieceFile>> pieces;
    pieces.push_back(std::move(chd.file));
    served->reader_.emplace(std::move(chd.disc), std::move(pieces));
    return served;
  }
  NamedFiles named(files, sheet);
  disc::DiscFileAccess access;
  access.path = sheet;
  access.head = head;
  access.size = *size;
  access.whole_text = [&]() -> std::variant<std::string, std::string> {
    std::string text(static_cast<std::size_t>(*size), '\0');
    if (files.read(handle, 0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()})) {
      return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(text));
    }
    return std::variant<std::string, std::string>(std::in_place_index<1>, "unreadable");
  };
  access.sizes = [&named](const std::string& name) { return named.size(name); };
  access.refusal = [] { return std::optional<std::string>(); };
  auto laid = disc::disc_of_file(format, access);
  if (!std::holds_alternative<disc::Disc>(laid)) {
    files.close(handle);
    return nullptr;
  }
  disc::Disc& described = std::get<disc::Disc>(laid);
  // A disc file named as the file itself is read from it (a disc of one file); the others lie
  // beside it. The file's own handle comes last, kept to be closed with the rest.
  std::vector<std::uint32_t> handles;
  for (const disc::DiscFile& file : described.files) {
    handles.push_back(file.name == sheet ? handle : named.take(file.name));
  }
  handles.push_back(handle);
  std::vector<std::unique_ptr<const disc::PieceFile>> pieces;
  for (std::size_t k = 0; k < described.files.size(); ++k) {
    pieces.push_back(std::make_unique<Ring0Piece>(services, handles[k]));
  }
  std::unique_ptr<ServedDisc> served(new ServedDisc(services, std::move(handles)));
  served->reader_.emplace(std::move(described), std::move(pieces));
  return served;
}

ServedDisc::~ServedDisc() {
  // A file a disc names twice has one handle.
  std::sort(handles_.begin(), handles_.end());
  handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
  const Ring0Files files(services_);
  for (const std::uint32_t handle : handles_) {
    if (handle != 0) files.close(handle);
  }
}

bool ServedDisc::read_user_data(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const {
  const disc::Track* track = disc().track_at(first);
  if (track == nullptr || count > track->end() - first) return false;
  if (track->mode == disc::TrackMode::Mode1Cooked) {
    // The user data is all the file holds: the whole run in one read.
    return reader_->read_sectors(first, count,
                                 {out, std::size_t{count} * grelm::cd::kUserDataSize});
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!reader_->read_user_data(first + i, {out + std::size_t{i} * grelm::cd::kUserDataSize,
                                             grelm::cd::kUserDataSize})) {
      return false;
    }
  }
  return true;
}

bool ServedDisc::read_frame(std::uint32_t sector, std::uint8_t* out) const {
  const disc::Track* track = disc().track_at(sector);
  if (track == nullptr || track->sector_size() != grelm::cd::kRawSectorSize) return false;
  return reader_->read_sectors(sector, 1, {out, grelm::cd::kRawSectorSize});
}

}  // namespace grelm98
