// The byte format of "category.inf", written and read field by field.
#include "grelmdesk/library/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "facts/byte_order.h"
#include "facts/read_fully.h"
#include "facts/unique_fd.h"
#include "facts/utf16.h"

namespace grelmdesk {
namespace {

// Turns a library into bytes and back, and moves those bytes to and from disk. Writer and Reader
// mirror each other field by field, so a change to the layout must be made in both. The Reader
// also accepts UTF-16 texts, which the Writer does not produce. Decoding keeps what it could read
// and separately reports whether the bytes were whole; loading turns that into a result, so a
// damaged file can be copied before a save replaces it.
constexpr std::uint8_t kLongText = 0xFF;
constexpr std::uint16_t kLongerText = 0xFFFF;
constexpr std::uint16_t kUtf16Text = 0xFFFE;
constexpr std::size_t kShortestLong = 255;
// One below the 0xFFFF marker, because a length of 0xFFFE in the two-byte field would be read as
// the UTF-16 marker.
constexpr std::size_t kShortestLonger = 0xFFFE;

class Writer {
 public:
  void integer(std::int32_t value) {
    std::uint8_t field[4];
    grelm::store_le32(field, static_cast<std::uint32_t>(value));
    bytes_.insert(bytes_.end(), field, field + 4);
  }
  // Lengths are in bytes. A text of 254 bytes starts with FE, one of 300 with FF 2C 01, and one of
  // 65534 with FF FF FF FE FF 00 00.
  void text(const std::string& text) {
    if (text.size() < kShortestLong) {
      bytes_.push_back(static_cast<std::uint8_t>(text.size()));
    } else if (text.size() < kShortestLonger) {
      bytes_.push_back(kLongText);
      short_length(static_cast<std::uint16_t>(text.size()));
    } else {
      bytes_.push_back(kLongText);
      short_length(kLongerText);
      integer(static_cast<std::int32_t>(text.size()));
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
  }
  void category(const CCategory& category) {
    text(category.name);
    integer(static_cast<std::int32_t>(category.titles.size()));
    // The count comes from titles alone, so paths must be just as long.
    for (std::size_t i = 0; i < category.titles.size(); ++i) {
      text(category.titles[i]);
      text(category.paths[i]);
    }
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  void short_length(std::uint16_t length) {
    std::uint8_t field[2];
    grelm::store_le16(field, length);
    bytes_.insert(bytes_.end(), field, field + 2);
  }

  std::vector<std::uint8_t> bytes_;
};

// Every read checks what is left first, so no length or count allocates beyond the input.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::int32_t> integer() {
    if (left() < 4) {
      return std::nullopt;
    }
    const std::uint32_t value = grelm::load_le32(bytes_.data() + at_);
    at_ += 4;
    return static_cast<std::int32_t>(value);
  }

  // Nothing means the bytes ended or the length was negative; an empty text is a valid result. A
  // failed read may already have consumed the length prefix, so reading cannot resume after it.
  std::optional<std::string> text() {
    const std::optional<std::uint8_t> first = byte();
    if (!first) {
      return std::nullopt;
    }
    if (*first != kLongText) {
      return take_bytes(*first);
    }
    const std::optional<std::uint16_t> length = short_length();
    if (!length) {
      return std::nullopt;
    }
    // This marker must be tested before the plain length, or 0xFFFE would be taken as a byte
    // count.
    if (*length == kUtf16Text) {
      return utf16_text();
    }
    if (*length != kLongerText) {
      return take_bytes(*length);
    }
    const std::optional<std::int32_t> long_length = integer();
    if (!long_length || *long_length < 0) {
      return std::nullopt;
    }
    return take_bytes(static_cast<std::size_t>(*long_length));
  }

 private:
  std::size_t left() const { return bytes_.size() - at_; }

  std::optional<std::uint8_t> byte() {
    if (left() < 1) {
      return std::nullopt;
    }
    return bytes_[at_++];
  }

  std::optional<std::uint16_t> short_length() {
    if (left() < 2) {
      return std::nullopt;
    }
    const std::uint16_t value = grelm::load_le16(bytes_.data() + at_);
    at_ += 2;
    return value;
  }

  std::optional<std::string> take_bytes(std::size_t length) {
    // Compared with what is left rather than added to the position, so a huge length cannot
    // overflow the sum.
    if (length > left()) {
      return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return text;
  }

  // The second length counts 16-bit code units, in the same one-, three- or seven-byte forms.
  std::optional<std::string> utf16_text() {
    const std::optional<std::uint8_t> first = byte();
    if (!first) {
      return std::nullopt;
    }
    std::size_t units = *first;
    if (*first == kLongText) {
      const std::optional<std::uint16_t> length = short_length();
      if (!length) {
        return std::nullopt;
      }
      units = *length;
      if (*length == kLongerText) {
        const std::optional<std::int32_t> long_length = integer();
        if (!long_length || *long_length < 0) {
          return std::nullopt;
        }
        units = static_cast<std::size_t>(*long_length);
      }
    }
    // Halving what is left, instead of doubling the units, avoids overflow and also makes the 2 *
    // units below fit.
    if (units > left() / 2) {
      return std::nullopt;
    }
    std::string text = grelm::utf8_from_utf16_replacing(
        grelm::utf16_units(bytes_.subspan(at_, 2 * units), grelm::Utf16Order::LittleEndian));
    at_ += 2 * units;
    return text;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;

 public:
  bool at_end() const { return left() == 0; }
};

// Appends the images of one record to the category; false when the bytes end first. A negative
// count reads nothing and makes the bytes unsound.
bool read_images(Reader& reader, CCategory& category, bool& sound) {
  const std::optional<std::int32_t> count = reader.integer();
  if (!count) {
    return false;
  }
  sound = sound && *count >= 0;
  // A huge count does no harm by itself: nothing is reserved for it, and the loop ends at the
  // first text that cannot be read.
  for (std::int32_t i = 0; i < *count; ++i) {
    std::optional<std::string> title = reader.text();
    std::optional<std::string> path = title ? reader.text() : std::nullopt;
    if (!path) {
      return false;
    }
    // Reached only with both texts in hand, so titles and paths stay the same length even when the
    // bytes end between them.
    category.append_image(std::move(*title), std::move(*path));
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode_library(const CImageLibrary& library) {
  Writer writer;
  writer.category(library.default_category());
  writer.integer(static_cast<std::int32_t>(library.further_categories().size()));
  for (const auto& category : library.further_categories()) {
    writer.category(*category);
  }
  return writer.take();
}

// Nine zero bytes are a whole library: an empty default name, no images and no further categories.
// One more byte makes `whole` false, though everything is still loaded.
bool decode_library(std::span<const std::uint8_t> bytes, CImageLibrary& library, bool* whole) {
  Reader reader(bytes);
  bool sound = false;
  std::optional<std::string> default_name = reader.text();
  if (default_name) {
    library.default_category().name = std::move(*default_name);
    sound = true;
    // When the default images end early, the further count is not read, and the empty optional
    // marks the bytes unsound.
    const std::optional<std::int32_t> further =
        read_images(reader, library.default_category(), sound) ? reader.integer() : std::nullopt;
    sound = sound && further && *further >= 0;
    for (std::int32_t i = 0; further && i < *further; ++i) {
      std::optional<std::string> name = reader.text();
      // The category is added before its images are read, so one cut off midway stays with the
      // images read so far. A negative image count does not stop the loop; it only clears `sound`.
      if (!name || !read_images(reader, library.append_category(std::move(*name)), sound)) {
        sound = false;
        break;
      }
    }
  }
  if (whole != nullptr) *whole = sound && reader.at_end();
  return default_name.has_value();
}

LibraryLoad load_library_file(const std::filesystem::path& file, CImageLibrary& library) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return LibraryLoad::Missing;
  }
  // Stream buffer iterators take the bytes as they are, without skipping white space.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  bool whole = false;
  // The result can be ignored, since `whole` is also false when the default name is unreadable. An
  // empty file that opens is therefore Damaged, not Missing.
  decode_library(bytes, library, &whole);
  return whole ? LibraryLoad::Loaded : LibraryLoad::Damaged;
}

std::optional<std::filesystem::path> keep_damaged_library(const std::filesystem::path& file,
                                                          std::string& reason) {
  constexpr int kNames = 100;
  for (int n = 1; n <= kNames; ++n) {
    std::filesystem::path copy = file;
    copy += n == 1 ? ".bad" : ".bad." + std::to_string(n);
    std::error_code error;
    // Without an overwrite option, an existing target is an error, which moves the loop on to the
    // next name, up to ".bad.100".
    if (std::filesystem::copy_file(file, copy, std::filesystem::copy_options::none, error)) {
      return copy;
    }
    // Any other error, such as a missing source, would not be cured by another name, so the search
    // ends.
    if (error != std::errc::file_exists) {
      reason = error.message();
      return std::nullopt;
    }
  }
  reason = "every name for a copy is taken";
  return std::nullopt;
}

bool save_library_file(const std::filesystem::path& file, const CImageLibrary& library) {
  const std::vector<std::uint8_t> bytes = encode_library(library);
  // Placed in the target's directory because rename cannot cross file systems. mkstemp replaces
  // the six X characters in this string, which rename and unlink use later.
  std::string temporary = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  grelm::UniqueFd written(::mkstemp(temporary.data()));
  if (!written.valid()) {
    return false;
  }
  // mkstemp creates the file readable by its owner alone, so the mode is widened. The sync comes
  // before the rename, so the new name does not point to data still unwritten.
  const bool complete = grelm::write_fully(written.get(), bytes) &&
                        ::fchmod(written.get(), 0644) == 0 && ::fsync(written.get()) == 0;
  // close() stands first so that it runs even after a failed write, and its own failure also
  // prevents the rename.
  if (!written.close() || !complete || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace grelmdesk
