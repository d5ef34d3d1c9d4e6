// ISO 9660 identifiers, their uniqueness within a directory and their order.
#include "grelmcore/imaging/isobuilder/iso_names.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace grelm::iso {
namespace {

constexpr std::size_t kMaxLength = 31;
constexpr std::size_t kDirectoryBeforeDot = 31;
constexpr std::size_t kDirectoryAfterDot = 30;
constexpr std::size_t kLongExtension = 16;
constexpr std::size_t kBeforeLongExtension = 15;
constexpr std::size_t kDotReplacesAt = 30;
constexpr std::size_t kNewNameRoom = 28;
constexpr char kVersion[] = ";1";
constexpr char kNameDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kNameDigitCount = sizeof(kNameDigits) - 1;

// The extension dot: the last '.', or the one before it when the last is followed by '~' or by
// nothing.
std::size_t extension_dot(std::string_view name) {
  // In "a.txt.~3~" the last dot leads to '~', so the dot of ".txt" is taken instead. The search
  // steps back only once, and from index 0 there is nothing to step back to.
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && (dot + 1 == name.size() || name[dot + 1] == '~')) {
    dot = dot == 0 ? std::string_view::npos : name.rfind('.', dot - 1);
  }
  return dot;
}

// A backup name such as "file.~3~": the decimal number between its two '~', in 16 bits.
std::uint16_t backup_number(std::string_view name) {
  const std::size_t first = name.find('~');
  std::uint16_t number = 0;
  // iso_name calls this only after counting two '~', so the first one exists. "a~b~" gives 0, and
  // values from 65,536 on wrap.
  for (std::size_t i = first + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    number = static_cast<std::uint16_t>(number * 10 + (name[i] - '0'));
  }
  return number;
}

std::string_view before_version(std::string_view identifier) {
  return identifier.substr(0, identifier.find(';'));
}

// Names stay in the table once entered, so the search for a base and extension can go on from
// where it last stopped.
class Candidates {
 public:
  explicit Candidates(const std::unordered_map<std::string, IsoEntry*>& table) : table_(table) {}

  // The first candidate base + three name digits + extension that the table does not hold yet.
  std::optional<std::string> next_for(const IsoEntry& entry) {
    const std::string_view id = entry.identifier;
    std::size_t split = id.find('.');
    // The first dot splits "a.b.txt" into "a" and ".b.txt". When it leads the name the base would
    // be empty, so the last dot splits instead: ".a.txt" gives ".a" and ".txt".
    if (split == 0 && id.find('.', 1) != std::string_view::npos) split = id.rfind('.');
    std::string_view base = before_version(id.substr(0, std::min(split, id.size())));
    const std::string_view extension =
        split == std::string_view::npos ? std::string_view() : before_version(id.substr(split));
    // The base gives way to make room for the three digits: beside ".txt" it keeps 24 characters,
    // and 24 + 3 + 4 makes 31.
    if (base.size() + extension.size() > kNewNameRoom) {
      base = base.substr(0, kNewNameRoom > extension.size() ? kNewNameRoom - extension.size() : 0);
    }
    // A reference, so the position outlives the call. It rests on the candidate returned, which
    // the caller must enter in the table for the next call to move on.
    std::size_t& n = searched_[std::string(base) + '/' + std::string(extension)];
    std::string candidate = std::string(base) + "000" + std::string(extension);
    for (; n < kNameDigitCount * kNameDigitCount * kNameDigitCount; ++n) {
      // The counter is written in base 36: 46 has the digits 0, 1 and 10 and gives "01A".
      candidate[base.size()] = kNameDigits[n / (kNameDigitCount * kNameDigitCount)];
      candidate[base.size() + 1] = kNameDigits[n / kNameDigitCount % kNameDigitCount];
      candidate[base.size() + 2] = kNameDigits[n % kNameDigitCount];
      if (!table_.contains(candidate)) return candidate;
    }
    return std::nullopt;
  }

 private:
  const std::unordered_map<std::string, IsoEntry*>& table_;
  std::unordered_map<std::string, std::size_t> searched_;  // by base '/' extension
};

// Adding 2 keeps the two lowest weights free even of byte 0. In plain byte order "a-b.;1" would
// come before "a.;1", since '-' is below '.'.
int order_weight(unsigned char c) {
  if (c == ';') return 0;
  if (c == '.') return 1;
  return c + 2;
}

}  // namespace

IsoName iso_name(std::string_view name, bool is_directory) {
  // The count constructor stores a real zero byte; the literal "\x00" would convert to an empty
  // string.
  if (name == ".") return {std::string(1, '\x00'), kDefaultPriority};
  if (name == "..") return {std::string(1, '\x01'), kDefaultPriority};

  const std::size_t dot = extension_dot(name);
  std::size_t before_limit = kDirectoryBeforeDot;
  std::size_t after_limit = kDirectoryAfterDot;
  if (!is_directory) {
    // The extension is measured with its dot and before '#' and '~' are dropped: "name.txt.~3~"
    // has e = 8, so up to 23 characters may stand before the dot.
    const std::size_t e = dot == std::string_view::npos ? 0 : name.size() - dot;
    before_limit = e <= kLongExtension ? kMaxLength - e : kBeforeLongExtension;
    after_limit = e;
  }

  IsoName out;
  std::size_t before = 0;
  std::size_t after = 0;
  std::size_t length = 0;
  std::size_t tildes = 0;
  bool passed_dot = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // Tested ahead of the length limit, so a mark far beyond the 31st character still lowers the
    // priority.
    if (c == '#' || c == '~') {
      out.priority = kLowPriority;
      if (c == '~') ++tildes;
    } else if (length >= kMaxLength) {
      continue;
    } else if (i == dot) {
      out.identifier += '.';
      passed_dot = true;
      ++length;
    } else if (c == '.') {
      if (before < before_limit) {
        out.identifier += '.';
        ++before;
      }
      ++length;
    } else if (passed_dot ? after < after_limit : before < before_limit) {
      out.identifier += c;
      ++(passed_dot ? after : before);
      ++length;
    }
  }
  // The number replaces the low priority: "name.txt.~3~" becomes "name.txt.3;1" with priority 3,
  // so of two colliding backups the higher number keeps the name.
  if (tildes == 2) out.priority = backup_number(name);

  if (!is_directory) {
    // A name of 29 characters gets the dot appended; from 30 on its last character is given up for
    // the dot.
    if (!passed_dot && before >= kDotReplacesAt) {
      out.identifier.back() = '.';
    } else if (!passed_dot) {
      out.identifier += '.';
    }
    out.identifier += kVersion;
  }
  return out;
}

bool make_names_unique(IsoDirectory& directory, IsoTree& tree) {
  std::unordered_map<std::string, IsoEntry*> table;
  Candidates candidates(table);
  for (const auto& owned : directory.entries) {
    IsoEntry& entry = *owned;
    if (entry.role != EntryRole::Named) continue;
    // Keys leave out the version, so a directory "a.b" collides with a file "a.b;1".
    const std::string key(before_version(entry.identifier));
    const auto found = table.find(key);
    IsoEntry* holder = found == table.end() ? nullptr : found->second;
    // A directory whose name gives no characters at all gets a new name as well.
    if (!key.empty() && holder == nullptr) {
      table.emplace(key, &entry);
      continue;
    }
    // On equal priority the earlier holder is renamed: of two "a.txt;1" the first becomes
    // "a000.txt;1". The empty key must be tested first, because it has no holder to compare with.
    IsoEntry& renamed = key.empty() || entry.priority < holder->priority ? entry : *holder;
    const auto fresh = candidates.next_for(renamed);
    if (!fresh) return tree.fail("no unique ISO 9660 name is left for " + entry.whole_path);
    renamed.identifier = *fresh + (renamed.is_directory ? "" : kVersion);
    table.emplace(*fresh, &renamed);
    // The contested key passes to the entry that now bears the name, so a later collision compares
    // against the right priority.
    if (&renamed != &entry) table[key] = &entry;
  }
  return true;
}

bool precedes_in_iso_order(const IsoEntry& a, const IsoEntry& b) {
  if (a.role != b.role || a.role != EntryRole::Named) return a.role < b.role;
  const auto weight_less = [](char x, char y) {
    return order_weight(static_cast<unsigned char>(x)) <
           order_weight(static_cast<unsigned char>(y));
  };
  return std::lexicographical_compare(a.identifier.begin(), a.identifier.end(),
                                      b.identifier.begin(), b.identifier.end(), weight_less);
}

}  // namespace grelm::iso
