// Names, order and sizes of the finished directories.
#include "grelmcore/imaging/isobuilder/finish.h"

#include <algorithm>
#include <set>
#include <vector>

#include "grelmcore/imaging/isobuilder/folder_scan.h"
#include "grelmcore/imaging/isobuilder/iso_names.h"
#include "grelmcore/imaging/isobuilder/joliet_names.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

namespace grelm::iso {
namespace {

// Works out the names, record lengths, order and sizes from which the layout can place each area.
// A first walk finishes the ISO 9660 side, dots included, and a second derives the Joliet lists
// from those entries. Sizes come from replaying the placement used when the sectors are written,
// so a change to either side needs the same change in the other. The first failure stays in the
// tree and turns the rest of the walks into empty steps.
constexpr std::uint32_t kRecordBase = 33;
// A record's length is stored in a single byte.
constexpr std::uint32_t kMaxRecordLength = 255;
// The root's identifier is one byte, so its record is 8 + 1 and a padding byte.
constexpr std::uint32_t kRootPathRecord = 10;
constexpr std::uint32_t kPathRecordBase = 8;
// The 33 fixed bytes and a one-byte identifier.
constexpr std::uint8_t kJolietDotRecord = 34;

// Both parts are padded so that the length is even: a 12-byte identifier with 77 Rock Ridge bytes
// gives 33 + 12 + 1 + 77 + 1 = 124.
std::uint32_t record_length(const IsoEntry& entry) {
  const auto n = static_cast<std::uint32_t>(entry.identifier.size());
  const std::uint32_t r = entry.rock_ridge.in_record;
  return kRecordBase + n + (n % 2 == 0 ? 1 : 0) + r + r % 2;
}

// Bytes of the records laid out with the sector rule.
template <typename Entries, typename Length>
std::uint32_t records_size(const Entries& entries, const Length& length) {
  std::uint32_t fill = 0;
  for (const auto& entry : entries) {
    const std::uint32_t n = length(*entry);
    // The gaps left at sector ends count towards the size: 100 bytes after a fill of 2,000 give
    // 2,148.
    fill = place_in_sector(fill, n) + n;
  }
  return fill;
}

std::uint32_t continuation_size(const IsoDirectory& directory) {
  std::uint32_t fill = 0;
  for (const auto& entry : directory.entries) {
    for (const std::uint16_t ce : entry->rock_ridge.continuations) {
      const std::uint32_t piece = continuation_length(entry->rock_ridge, ce);
      fill = place_in_sector(fill, piece) + piece;
      // Pieces start at even offsets, as directory_sectors places them.
      fill += fill % 2;
    }
  }
  return fill;
}

bool same_joliet_name(const IsoEntry* a, const IsoEntry* b) {
  // The dots get no Joliet name in finish_joliet, so the role test keeps them from passing for
  // duplicates of each other.
  return a->role == EntryRole::Named && a->joliet_name == b->joliet_name;
}

// Entries in Joliet order whose Joliet names agree fail the build, or with unique Joliet names
// all but the first get "~N" endings that no other entry of the directory has.
bool give_unique_joliet_names(IsoTree& tree, IsoDirectory& directory) {
  auto& entries = directory.joliet_entries;
  // Comparing neighbours is enough because the caller has sorted the entries by Joliet name.
  auto same = std::adjacent_find(entries.begin(), entries.end(), same_joliet_name);
  if (same == entries.end()) return true;
  if (!tree.options().unique_joliet) {
    return tree.fail("the Joliet names of " + (*same)->whole_path + " and " + same[1]->whole_path +
                     " agree in their first 64 characters");
  }
  std::set<std::u16string> taken;
  for (const IsoEntry* entry : entries) taken.insert(entry->joliet_name);
  // New names are unlike every name taken, so renamed entries never agree with later ones.
  for (auto kept = same; kept != entries.end();
       kept = std::adjacent_find(kept + 1, entries.end(), same_joliet_name)) {
    // The number runs on through one group: of three entries with the same name the first keeps it
    // and the others try 1 and 2, skipping numbers whose names are taken.
    unsigned number = 1;
    for (auto next = kept + 1; next != entries.end() && same_joliet_name(*kept, *next); ++next) {
      std::u16string name;
      do {
        name = numbered_joliet_name((*kept)->joliet_name, number++);
      } while (!taken.insert(name).second);
      (*next)->joliet_name = name;
      tree.joliet_renames.push_back({(*next)->whole_path, utf8_of_ucs2(name)});
    }
  }
  // A new ending can change an entry's place in the order, so the list is sorted again before its
  // size is computed.
  std::stable_sort(entries.begin(), entries.end(), precedes_in_joliet_order);
  return true;
}

}  // namespace

bool finish_directory(IsoTree& tree, IsoDirectory& directory) {
  // The dots take up record space too, so they must exist before lengths and sizes are computed.
  add_missing_dots(tree, directory);
  if (!make_names_unique(directory, tree)) return false;
  for (auto& entry : directory.entries) {
    const std::uint32_t length = record_length(*entry);
    if (length > kMaxRecordLength) {
      return tree.fail("the directory record of " + entry->whole_path + " exceeds 255 bytes");
    }
    entry->record_length = static_cast<std::uint8_t>(length);
    // Dots would count a directory again, and a relocation placeholder is no longer flagged as a
    // directory; its moved copy is counted instead. A 5-byte identifier takes 8 + 5 + 1 = 14
    // bytes.
    if (entry->role == EntryRole::Named && entry->is_directory) {
      const auto n = static_cast<std::uint32_t>(entry->identifier.size());
      tree.path_table_size += kPathRecordBase + n + n % 2;
    }
  }
  std::sort(directory.entries.begin(), directory.entries.end(),
            [](const auto& a, const auto& b) { return precedes_in_iso_order(*a, *b); });
  const auto same = std::adjacent_find(
      directory.entries.begin(), directory.entries.end(), [](const auto& a, const auto& b) {
        return a->role == EntryRole::Named && a->identifier == b->identifier;
      });
  if (same != directory.entries.end()) {
    return tree.fail("two entries of " + directory.whole_path + " keep one ISO 9660 name");
  }
  // Computed after the sort, because the order decides where gaps fall at sector ends.
  directory.size =
      records_size(directory.entries, [](const IsoEntry& e) { return e.record_length; });
  directory.continuation_size = continuation_size(directory);
  return true;
}

bool finish_joliet(IsoTree& tree, IsoDirectory& directory) {
  directory.joliet_entries.clear();
  for (auto& owned : directory.entries) {
    IsoEntry& entry = *owned;
    if (entry.hidden_from_joliet) continue;
    if (entry.role == EntryRole::Named) entry.joliet_name = joliet_name(entry.name);
    // The list borrows its pointers; directory.entries keeps ownership and must outlive it.
    directory.joliet_entries.push_back(&entry);
  }
  // Of names agreeing in Joliet, the first on disk in byte order keeps its name.
  std::sort(directory.joliet_entries.begin(), directory.joliet_entries.end(),
            [](const IsoEntry* a, const IsoEntry* b) {
              if (precedes_in_joliet_order(a, b)) return true;
              return !precedes_in_joliet_order(b, a) && a->name < b->name;
            });
  if (!give_unique_joliet_names(tree, directory)) return false;
  for (IsoEntry* entry : directory.joliet_entries) {
    if (entry->role != EntryRole::Named) {
      entry->joliet_record_length = kJolietDotRecord;
      continue;
    }
    // Two-byte characters keep the name even, so 33 + 2n always needs one padding byte, which the
    // 34 already holds. A name of 64 characters gives 162.
    entry->joliet_record_length =
        static_cast<std::uint8_t>(kJolietDotRecord + 2 * entry->joliet_name.size());
    if (names_a_directory(*entry)) {
      tree.joliet_path_table_size +=
          kPathRecordBase + 2 * static_cast<std::uint32_t>(entry->joliet_name.size());
    }
  }
  directory.joliet_size = records_size(directory.joliet_entries,
                                       [](const IsoEntry& e) { return e.joliet_record_length; });
  return true;
}

bool finish_tree(IsoTree& tree) {
  tree.path_table_size = kRootPathRecord;
  tree.joliet_path_table_size = kRootPathRecord;
  bool finished = true;
  walk_depth_first(tree.root(), [&](IsoDirectory& directory) {
    // The walk itself goes on after a failure, but the short circuit keeps later directories
    // untouched and the first reason in place.
    finished = finished && finish_directory(tree, directory);
  });
  walk_depth_first(tree.root(), [&](IsoDirectory& directory) {
    finished = finished && (directory.hidden_from_joliet || finish_joliet(tree, directory));
  });
  return finished;
}

}  // namespace grelm::iso
