// Packing Rock Ridge entries into the record and its continuation pieces.
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "grelmcore/imaging/isobuilder/both_endian.h"

namespace grelm::iso {
namespace {

// Packs the Rock Ridge entries of one directory record into a single buffer. Packer appends them
// in order and, when the record or piece runs full, puts in a CE behind which the next piece
// begins; names and link targets too long for one entry are split over several. The result keeps
// the offsets of PX, PL, CL and the CEs, so that the setters at the end can patch link counts and
// sectors in place once the layout knows them, without changing any length.
constexpr std::size_t kRecordLimit = 248;
constexpr std::size_t kContinuationLimit = 2040;
constexpr std::size_t kLongestPlainRecord = 71;  // the largest record without Rock Ridge bytes
constexpr std::size_t kMaxNamePiece = 248;
constexpr std::size_t kNameHeader = 5;
constexpr std::size_t kPosixEntryLength = 36;
constexpr std::size_t kTimeEntryLength = 26;
constexpr std::size_t kRelocatedEntryLength = 4;
constexpr std::size_t kLinkEntryLength = 12;

constexpr std::size_t kLinkHeader = 5;
constexpr std::size_t kComponentHeader = 2;
constexpr std::size_t kMaxEntryLength = 255;

constexpr std::uint8_t kFlagPx = 0x01;
constexpr std::uint8_t kFlagSl = 0x04;
constexpr std::uint8_t kFlagNm = 0x08;
constexpr std::uint8_t kFlagCl = 0x10;
constexpr std::uint8_t kFlagPl = 0x20;
constexpr std::uint8_t kFlagRe = 0x40;
constexpr std::uint8_t kFlagTf = 0x80;
constexpr std::uint8_t kLinkContinues = 0x01;  // in an SL's flags and a component's
constexpr std::uint8_t kComponentCurrent = 0x02;
constexpr std::uint8_t kComponentParent = 0x04;
constexpr std::uint8_t kComponentRoot = 0x08;
constexpr std::uint8_t kTimesRecorded = 0x0E;  // modification, access, attribute change

constexpr char kExtensionId[] = "RRIP_1991A";
constexpr char kExtensionDescriptor[] =
    "THE ROCK RIDGE INTERCHANGE PROTOCOL PROVIDES SUPPORT FOR POSIX FILE SYSTEM SEMANTICS";
constexpr char kExtensionSource[] =
    "PLEASE CONTACT DISC PUBLISHER FOR SPECIFICATION SOURCE.  SEE PUBLISHER IDENTIFIER IN "
    "PRIMARY VOLUME DESCRIPTOR FOR CONTACT INFORMATION.";
static_assert(8 + sizeof(kExtensionId) - 1 + sizeof(kExtensionDescriptor) - 1 +
                  sizeof(kExtensionSource) - 1 ==
              kExtensionRecordLength);

// Appends entries while keeping the record within its limit: once the next entry would leave no
// room for a CE, a CE starts a continuation piece, and so on for each piece.
class Packer {
 public:
  // Opens an entry of `length` bytes; the signature, length and version come first.
  std::uint8_t* open(const char* signature, std::size_t length) {
    const std::size_t at = out_.bytes.size();
    // Growing may move the buffer, so the returned pointer holds only until the next entry is
    // opened; whatever must last is kept as an offset. Fields the caller does not fill stay zero.
    out_.bytes.resize(at + length, 0);
    since_continuation_ += length;
    std::uint8_t* entry = out_.bytes.data() + at;
    entry[0] = static_cast<std::uint8_t>(signature[0]);
    entry[1] = static_cast<std::uint8_t>(signature[1]);
    entry[2] = static_cast<std::uint8_t>(length);
    entry[3] = 1;
    return entry;
  }

  // Room for an entry of `length` bytes, behind a CE when the record or piece is full.
  std::uint8_t* open_fitting(const char* signature, std::size_t length) {
    // A CE must still fit behind the entry. In the record, 71 bytes are set aside for the plain
    // part and 28 for the CE, so a 36-byte PX goes in while at most 113 bytes are in use: 36 + 28
    // + 71 + 113 = 248.
    if (length + kContinuationEntryLength + counted_ + since_continuation_ > limit_) continuation();
    return open(signature, length);
  }

  void name(std::string_view name) {
    while (!name.empty()) {
      std::size_t n = name.size();
      bool full = false;
      if (n + counted_ + kContinuationEntryLength + since_continuation_ > limit_) {
        // A 300-character name behind a 5-byte RR entry gets 248 - 71 - 28 - 5 = 144 characters
        // here; the other 156 follow in one NM after the CE.
        n = limit_ - counted_ - kContinuationEntryLength - since_continuation_;
        full = true;
      }
      // An entry's length is a single byte; 248 characters and the 5-byte header make 253.
      n = std::min(n, kMaxNamePiece);
      std::uint8_t* entry = open("NM", kNameHeader + n);
      // Flag 1 tells the reader that the name goes on in the next NM, even when a CE stands
      // between them.
      entry[4] = n < name.size() ? 1 : 0;
      std::memcpy(entry + kNameHeader, name.data(), n);
      name.remove_prefix(n);
      if (full) continuation();
    }
  }

  // A CE entry; the bytes after it form the next piece.
  std::uint16_t continuation() {
    // The new CE is itself the end of the current piece, so the previous CE's length has to
    // include it.
    if (!out_.continuations.empty()) close_piece(out_.bytes.size() + kContinuationEntryLength);
    const auto at = static_cast<std::uint16_t>(out_.bytes.size());
    open("CE", kContinuationEntryLength);
    // Only the bytes up to and including the first CE belong in the directory record; the rest
    // goes to the continuation area.
    if (out_.continuations.empty()) out_.in_record = static_cast<std::uint16_t>(out_.bytes.size());
    out_.continuations.push_back(at);
    limit_ = kContinuationLimit;
    // A continuation piece has no plain record part to set aside room for.
    counted_ = 0;
    since_continuation_ = 0;
    return at;
  }

  RockRidge finish() {
    if (out_.continuations.empty()) {
      out_.in_record = static_cast<std::uint16_t>(out_.bytes.size());
    } else {
      close_piece(out_.bytes.size());
    }
    // The result is moved out, so the packer is finished after this call.
    return std::move(out_);
  }

  RockRidge& result() { return out_; }

 private:
  // The last CE announces the bytes from its end up to `end`.
  void close_piece(std::size_t end) {
    const std::uint16_t last = out_.continuations.back();
    // Packing knows only the length, so sector and byte offset stay zero. With the CE at 120 and
    // the end at 300 the piece has 300 - 120 - 28 = 152 bytes.
    set_continuation(out_, last, 0, 0,
                     static_cast<std::uint32_t>(end - last - kContinuationEntryLength));
  }

  RockRidge out_;
  std::size_t limit_ = kRecordLimit;
  // The longest plain part is charged whatever the record's real one is, so the split does not
  // depend on the length of the identifier.
  std::size_t counted_ = kLongestPlainRecord;
  std::size_t since_continuation_ = 0;
};

// One component of a link's target: a name, or the root, "." or "..".
struct LinkComponent {
  // Zero marks a component with a name; the root, "." and ".." have their flag set and an empty
  // name.
  std::uint8_t flags = 0;
  std::string_view name;
};

// The target split at its slashes.
std::vector<LinkComponent> link_components(std::string_view target) {
  std::vector<LinkComponent> components;
  // The loop drops empty parts, so the leading slash must be recorded first. "/usr//lib/" gives
  // the root, "usr" and "lib". The names are views into the target, which has to outlive them.
  if (target.starts_with('/')) components.push_back({kComponentRoot, {}});
  while (!target.empty()) {
    const std::size_t slash = target.find('/');
    const std::string_view part = target.substr(0, slash);
    target.remove_prefix(slash == std::string_view::npos ? target.size() : slash + 1);
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      components.push_back({part == "." ? kComponentCurrent : kComponentParent, {}});
    } else {
      components.push_back({0, part});
    }
  }
  return components;
}

// Component records of SL entries of at most 255 bytes, every entry but the last flagged as
// continued. An entry ends inside a name where it can (the name's piece flagged as continued):
// readers disagree on whether a new SL entry starts a new component, but not on a continued one.
void pack_link(Packer& packer, std::string_view target) {
  const std::vector<LinkComponent> components = link_components(target);
  std::size_t next = 0;
  std::string_view rest = components.empty() ? std::string_view() : components[0].name;
  while (next < components.size()) {
    std::vector<std::uint8_t> records;
    std::size_t room = kMaxEntryLength - kLinkHeader;
    while (next < components.size()) {
      const bool is_name = components[next].flags == 0;
      const bool more = next + 1 < components.size();
      const std::size_t need = kComponentHeader + rest.size();
      // True when the component fits but leaves at most 2 bytes, too few for any of the next name,
      // so the entry would end between two components.
      const bool ends_between = more && need <= room && room - need <= kComponentHeader;
      if (need <= room && !(ends_between && is_name && rest.size() >= 2)) {
        records.insert(records.end(),
                       {components[next].flags, static_cast<std::uint8_t>(rest.size())});
        records.insert(records.end(), rest.begin(), rest.end());
        room -= need;
        if (++next < components.size()) rest = components[next].name;
        continue;
      }
      if (is_name && room > kComponentHeader) {
        // At least one character is held back for the next SL, so that it continues the name. With
        // 50 bytes of room, a name of 47 would leave 1 byte over; 46 characters go in here and the
        // last one opens the next entry.
        const std::size_t piece = std::min(rest.size() - 1, room - kComponentHeader);
        records.insert(records.end(), {kLinkContinues, static_cast<std::uint8_t>(piece)});
        records.insert(records.end(), rest.begin(),
                       rest.begin() + static_cast<std::ptrdiff_t>(piece));
        rest.remove_prefix(piece);
      }
      // A new entry has 250 bytes of room, so it takes at least a component or a piece of one, and
      // the outer loop always advances.
      break;
    }
    std::uint8_t* entry = packer.open_fitting("SL", kLinkHeader + records.size());
    // A split name has not advanced `next`, so its remainder also counts as something to come.
    entry[4] = next < components.size() ? kLinkContinues : 0;
    std::copy(records.begin(), records.end(), entry + kLinkHeader);
  }
}

bool is_program_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // The last dot must have exactly three characters behind it.
  if (dot == std::string_view::npos || name.size() - dot != 4) return false;
  std::string extension;
  for (const char c : name.substr(dot + 1)) {
    // The cast matters because tolower is undefined for negative char values other than EOF.
    extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == "exe" || extension == "com" || extension == "bat" || extension == "cmd";
}

}  // namespace

RockRidge pack_rock_ridge(const RockRidgeContent& content) {
  Packer packer;
  if (content.sharing_protocol) {
    // The sharing protocol requires SP to come first, with these two check bytes. The last byte
    // stays 0: no bytes are to be skipped ahead of the entries in other records.
    std::uint8_t* sp = packer.open("SP", 7);
    sp[4] = 0xBE;
    sp[5] = 0xEF;
  }
  // RR is written ahead of the entries it announces, so its flags come from the content and not
  // from what was packed.
  std::uint8_t flags = kFlagPx | kFlagTf;
  if (content.has_name) flags |= kFlagNm;
  if (content.link_target) flags |= kFlagSl;
  if (content.child_link) flags |= kFlagCl;
  if (content.parent_link) flags |= kFlagPl;
  if (content.relocated_here) flags |= kFlagRe;
  packer.open("RR", 5)[4] = flags;
  if (content.has_name) packer.name(content.name);

  std::uint8_t* px = packer.open_fitting("PX", kPosixEntryLength);
  packer.result().px = static_cast<std::uint16_t>(px - packer.result().bytes.data());
  store_both32(px + 4, content.mode);
  store_both32(px + 12, content.links);

  std::uint8_t* tf = packer.open_fitting("TF", kTimeEntryLength);
  tf[4] = kTimesRecorded;
  // Three 7-byte dates fill bytes 5 to 25 of the 26, in the order of the flag bits.
  std::copy(content.modified.begin(), content.modified.end(), tf + 5);
  std::copy(content.accessed.begin(), content.accessed.end(), tf + 12);
  std::copy(content.changed.begin(), content.changed.end(), tf + 19);

  if (content.link_target) pack_link(packer, *content.link_target);

  if (content.relocated_here) packer.open_fitting("RE", kRelocatedEntryLength);
  const auto link_entry = [&](const char* signature) {
    std::uint8_t* entry = packer.open_fitting(signature, kLinkEntryLength);
    // Only the offset is kept, as later entries may move the buffer. The sector stays zero until
    // set_location fills it in.
    return static_cast<std::uint16_t>(entry - packer.result().bytes.data());
  };
  if (content.parent_link) packer.result().pl = link_entry("PL");
  if (content.child_link) packer.result().cl = link_entry("CL");
  if (content.extension_ce) {
    // This CE comes last because it leads to the ER record in a sector of its own, and nothing may
    // follow it here.
    packer.continuation();
    packer.result().extension_ce = packer.result().continuations.back();
  }
  RockRidge packed = packer.finish();
  // It opens no piece of this entry's continuation area, so it leaves the list and is found
  // through extension_ce alone.
  if (packed.extension_ce) packed.continuations.pop_back();
  return packed;
}

std::uint32_t rock_ridge_mode(bool is_directory, bool read_only, std::string_view name) {
  // Permission bits only, the same for owner, group and others: a writable directory gets 0777, a
  // read-only text file 0444 and a read-only "setup.exe" 0555.
  std::uint32_t mode = 0444;
  if (!read_only) mode |= 0222;
  if (is_directory || is_program_name(name)) mode |= 0111;
  return mode;
}

void set_links(RockRidge& rock_ridge, std::uint32_t links) {
  // In PX the link count follows the 4-byte header and the 8-byte mode.
  store_both32(rock_ridge.bytes.data() + rock_ridge.px + 12, links);
}

void set_location(RockRidge& rock_ridge, std::uint16_t offset, std::uint32_t sector) {
  store_both32(rock_ridge.bytes.data() + offset + 4, sector);
}

void set_continuation(RockRidge& rock_ridge, std::uint16_t offset, std::uint32_t sector,
                      std::uint32_t byte_offset, std::uint32_t length) {
  std::uint8_t* ce = rock_ridge.bytes.data() + offset;
  store_both32(ce + 4, sector);
  store_both32(ce + 12, byte_offset);
  store_both32(ce + 20, length);
}

std::uint32_t continuation_length(const RockRidge& rock_ridge, std::uint16_t offset) {
  // The both-endian field starts with its little-endian half, so that half is enough to read back
  // what set_continuation stored.
  return load_le32(rock_ridge.bytes.data() + offset + 20);
}

std::array<std::uint8_t, kExtensionRecordLength> extension_record() {
  std::array<std::uint8_t, kExtensionRecordLength> er{};
  er[0] = 'E';
  er[1] = 'R';
  er[2] = kExtensionRecordLength;
  er[3] = 1;
  er[4] = sizeof(kExtensionId) - 1;
  er[5] = sizeof(kExtensionDescriptor) - 1;
  er[6] = sizeof(kExtensionSource) - 1;
  er[7] = 1;
  // The three texts follow without terminators, as their lengths above say; the static_assert
  // makes them end exactly at the end of the array.
  std::uint8_t* at = er.data() + 8;
  for (const std::string_view text :
       {std::string_view(kExtensionId), std::string_view(kExtensionDescriptor),
        std::string_view(kExtensionSource)}) {
    at = std::copy(text.begin(), text.end(), at);
  }
  return er;
}

}  // namespace grelm::iso
