// Placing the finished tree into sectors.
#include "grelmcore/imaging/isobuilder/layout.h"

#include <algorithm>
#include <map>

#include "facts/image_format.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

namespace grelm::iso {
namespace {

// Hands out sectors with one running counter: path tables, directories, Joliet directories, the
// extension record and then file data. The numbers go into the Layout and also into the
// directories and entries, where the record writers pick them up. Link counts and locations are
// patched into the packed Rock Ridge bytes only after the directories are placed, because they
// refer to other directories' extents.
std::uint32_t path_table_sectors(std::uint32_t bytes) {
  const std::uint32_t sectors = sectors_for(bytes);
  return sectors + sectors % 2;
}

// Breadth first from the root, each directory's children in the order of their keys: the order
// in which the path table's records are sorted by parent number, then by identifier.
template <typename Children, typename Key>
std::vector<IsoDirectory*> path_table_order(IsoDirectory& root, const Children& children_of,
                                            const Key& key_of) {
  using KeyType = decltype(key_of(root));
  // The vector is result and queue at once: the loop goes on while children are appended. A root
  // with children C and B gives root, B, C, then B's children and then C's.
  std::vector<IsoDirectory*> order{&root};
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::vector<std::pair<KeyType, IsoDirectory*>> children;
    for (IsoDirectory* child : children_of(*order[i])) children.emplace_back(key_of(*child), child);
    std::sort(children.begin(), children.end());
    for (const auto& child : children) order.push_back(child.second);
  }
  return order;
}

void number_path_tables(IsoTree& tree, Layout& layout) {
  layout.path_table = path_table_order(
      tree.root(),
      [](IsoDirectory& d) {
        std::vector<IsoDirectory*> children;
        for (auto& child : d.children) children.push_back(child.get());
        return children;
      },
      [](const IsoDirectory& d) { return d.self->identifier; });
  layout.joliet_path_table = path_table_order(
      tree.root(), [](IsoDirectory& d) { return d.shown_children; },
      [](const IsoDirectory& d) { return d.shown_self()->joliet_name; });
  // Breadth first puts a parent ahead of its children, so the root becomes 1 and a child's parent
  // has a lower number than the child.
  for (std::size_t i = 0; i < layout.path_table.size(); ++i) {
    layout.path_table[i]->path_index = static_cast<std::uint16_t>(i + 1);
  }
  for (std::size_t i = 0; i < layout.joliet_path_table.size(); ++i) {
    layout.joliet_path_table[i]->joliet_path_index = static_cast<std::uint16_t>(i + 1);
  }
}

// Depth first through the tree that Joliet shows.
template <typename Visit>
void walk_joliet(IsoDirectory& directory, const Visit& visit) {
  visit(directory);
  for (IsoDirectory* child : directory.shown_children) walk_joliet(*child, visit);
}

// Links, PL and CL: what Rock Ridge can know only once the directories have their extents.
void finish_rock_ridge(const Layout& layout) {
  // All counts are made before any is written, since a ".." needs the count of another directory,
  // which may come later in the list.
  std::map<const IsoDirectory*, std::uint32_t> links;
  for (const IsoDirectory* d : layout.directories) {
    links[d] = 2 + static_cast<std::uint32_t>(
                       std::count_if(d->entries.begin(), d->entries.end(),
                                     [](const auto& entry) { return names_a_directory(*entry); }));
  }
  for (IsoDirectory* d : layout.directories) {
    // The named entry and "." show the same count. The root has no named entry to update. Entries
    // 0 and 1 must be "." and "..".
    if (!d->is_root()) set_links(d->self->rock_ridge, links[d]);
    set_links(d->entries[0]->rock_ridge, links[d]);
    RockRidge& dotdot = d->entries[1]->rock_ridge;
    set_links(dotdot, links[d->shown_parent()]);
    if (d->is_moved()) {
      // The PL in a moved directory's ".." leads to the parent it is shown under, the CL in the
      // placeholder to its real extent. Packing must have reserved both entries, as only their
      // sectors are filled in here.
      set_location(dotdot, *dotdot.pl, d->shown_parent()->extent);
      RockRidge& placeholder = d->self->parent_entry->rock_ridge;
      set_location(placeholder, *placeholder.cl, d->extent);
    }
  }
}

}  // namespace

bool lay_out(IsoTree& tree, Layout& layout) {
  layout = Layout();
  // Counted in 64 bits, so that a tree that is too large reaches the check at the end without
  // wrapping.
  std::uint64_t next = kFirstPathTableSector;
  layout.path_table_sectors = path_table_sectors(tree.path_table_size);
  layout.l_table = static_cast<std::uint32_t>(next);
  // With tables of 4 sectors each, L starts at 20, M at 24 and the Joliet pair at 28.
  layout.m_table = layout.l_table + layout.path_table_sectors;
  next += 2 * layout.path_table_sectors;
  layout.joliet_path_table_sectors = path_table_sectors(tree.joliet_path_table_size);
  layout.joliet_l_table = static_cast<std::uint32_t>(next);
  layout.joliet_m_table = layout.joliet_l_table + layout.joliet_path_table_sectors;
  next += 2 * layout.joliet_path_table_sectors;

  walk_depth_first(tree.root(), [&](IsoDirectory& d) {
    layout.directories.push_back(&d);
    d.extent = static_cast<std::uint32_t>(next);
    // The continuation area starts on a sector of its own right behind the directory's records.
    next += sectors_for(d.size) + sectors_for(d.continuation_size);
  });
  walk_joliet(tree.root(), [&](IsoDirectory& d) {
    layout.joliet_directories.push_back(&d);
    d.joliet_extent = static_cast<std::uint32_t>(next);
    next += sectors_for(d.joliet_size);
  });
  finish_rock_ridge(layout);

  layout.extension_record = static_cast<std::uint32_t>(next++);
  RockRidge& root_dot = tree.root().entries[0]->rock_ridge;
  // Packing left this CE without a target; the ER record's sector is known only now.
  set_continuation(root_dot, *root_dot.extension_ce, layout.extension_record, 0,
                   kExtensionRecordLength);
  number_path_tables(tree, layout);

  for (IsoDirectory* d : layout.directories) {
    for (auto& entry : d->entries) {
      if (entry->role != EntryRole::Named || entry->is_directory) continue;
      // An empty file gets the current sector but takes none, so it shares its extent with the
      // next file that has data. The clamp keeps a count beyond 32 bits from wrapping; such a
      // layout fails below.
      entry->extent = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
      if (entry->size == 0) continue;
      layout.files.push_back(entry.get());
      next += sectors_for(entry->size);
    }
  }
  // The counter is one past the last sector used, so a file system of exactly the maximum still
  // fits.
  if (next > image::kMaxSectors) {
    return tree.fail("the file system needs " + std::to_string(next) +
                     " sectors; an image holds at most 2,097,152");
  }
  layout.total_sectors = static_cast<std::uint32_t>(next);
  return true;
}

}  // namespace grelm::iso
