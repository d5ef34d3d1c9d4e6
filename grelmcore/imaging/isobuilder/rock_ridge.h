// Rock Ridge entries (SUSP and RRIP "RRIP_1991A") of one directory entry, packed so that the
// directory record holds what fits and CE entries lead the rest into continuation pieces; the
// values the layout fills in later (links, PL and CL locations, CE places); and the ER record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "grelmcore/imaging/isobuilder/iso_tree.h"

namespace grelm::iso {

inline constexpr std::uint32_t kModeDirectory = 0040000;
inline constexpr std::uint32_t kModeFile = 0100000;
inline constexpr std::uint32_t kModeLink = 0120000;
inline constexpr std::uint32_t kLinkPermissions = 0777;  // a link has no permissions of its own
inline constexpr std::uint32_t kMadeUpDirectoryMode = 0040555;
inline constexpr std::uint32_t kMadeUpDirectoryLinks = 2;
inline constexpr std::size_t kExtensionRecordLength = 237;
inline constexpr std::size_t kContinuationEntryLength = 28;

// What an entry's Rock Ridge entries say.
struct RockRidgeContent {
  bool sharing_protocol = false;  // SP: the root's "." only
  bool has_name = false;          // NM: every entry but "." and ".."
  std::string_view name;
  std::uint32_t mode = 0;
  std::uint32_t links = 1;
  RecordingDate modified{};
  RecordingDate accessed{};
  RecordingDate changed{};
  std::optional<std::string_view> link_target;  // SL: a symbolic link kept as a link
  bool relocated_here = false;                  // RE: a directory moved into "rr_moved"
  bool parent_link = false;                     // PL: ".." of a directory in "rr_moved"
  bool child_link = false;                      // CL: the placeholder of a moved directory
  bool extension_ce = false;  // the CE that leads to the ER record: the root's "." only
};

RockRidge pack_rock_ridge(const RockRidgeContent& content);

// The mode of an entry on disk: its type (none for a placeholder), read permission for all, write
// unless it is read-only, execute for directories and for .exe, .com, .bat and .cmd files.
std::uint32_t rock_ridge_mode(bool is_directory, bool read_only, std::string_view name);

void set_links(RockRidge& rock_ridge, std::uint32_t links);
// Location in a PL or CL entry at `offset`.
void set_location(RockRidge& rock_ridge, std::uint16_t offset, std::uint32_t sector);
void set_continuation(RockRidge& rock_ridge, std::uint16_t offset, std::uint32_t sector,
                      std::uint32_t byte_offset, std::uint32_t length);
// The length a CE entry announces.
std::uint32_t continuation_length(const RockRidge& rock_ridge, std::uint16_t offset);

std::array<std::uint8_t, kExtensionRecordLength> extension_record();

}  // namespace grelm::iso
