// Scanning the source folder into the tree.
#include "grelmcore/imaging/isobuilder/folder_scan.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "grelmcore/imaging/isobuilder/disk_access.h"
#include "grelmcore/imaging/isobuilder/iso_names.h"
#include "grelmcore/imaging/isobuilder/recording_date.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"
#include "platform/drive_letters.h"

namespace grelm::iso {
namespace {

// Walks the source depth first: insert_entry reads an entry's attributes, adds it to its directory
// and, for a folder, goes down through scan_below and scan_listing before it packs the entry's
// Rock Ridge bytes. Folders that lie too deep are moved under a relocation folder in the root and
// leave a placeholder behind. The scan path in the tree holds the identities of the folders being
// scanned, so a link back to one of them is not entered. A false answer without a failure in the
// tree means that an entry was left out; a recorded failure ends the scan.
constexpr std::size_t kMaxPathWithTerminator = 1024;
// A folder found in a directory of depth 6 stays where it is; one found at depth 7 is moved, as
// ISO 9660 limits how deep directories may nest.
constexpr int kDeepestUnmovedParent = 6;
// Sizes are stored in 32 bits, so 4,294,967,295 bytes is the largest file that fits.
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

std::string join(const std::string& path, const std::string& name) {
  // A source such as "/" already ends in the separator and must not get a second one.
  if (!path.empty() && path.back() == '/') return path + name;
  return path + '/' + name;
}

EntryRole role_of(const std::string& name) {
  if (name == ".") return EntryRole::Dot;
  if (name == "..") return EntryRole::DotDot;
  return EntryRole::Named;
}

bool needs_parent_link(const IsoTree& tree, const IsoDirectory& node) {
  // Holds only for directories directly in the relocation folder: their ".." stands under the
  // wrong parent and needs a link to the real one. Folders further down have their true parent.
  return tree.relocation_folder() != nullptr && node.parent == tree.relocation_folder();
}

// The permission bits of an entry on disk: its own with Unix modes, else those its name and
// attributes give.
std::uint32_t permissions_of(const IsoTree& tree, bool is_directory,
                             const DiskAttributes& attributes, std::string_view name) {
  // Tested before the options, so a kept link has the same permissions with and without Unix
  // modes.
  if (attributes.kind == DiskAttributes::Kind::Link) return kLinkPermissions;
  if (tree.options().unix_modes) return attributes.permissions;
  return rock_ridge_mode(is_directory, attributes.read_only, name);
}

std::uint32_t type_of(const IsoEntry& entry, const DiskAttributes& attributes) {
  if (entry.is_directory) return kModeDirectory;
  return attributes.kind == DiskAttributes::Kind::Link ? kModeLink : kModeFile;
}

// Rock Ridge of an entry on disk; the links of directories are set by the layout.
RockRidgeContent disk_content(const IsoTree& tree, const IsoDirectory& node, const IsoEntry& entry,
                              const DiskAttributes& attributes) {
  RockRidgeContent content;
  content.has_name = entry.role == EntryRole::Named;
  content.name = entry.name;
  content.mode =
      type_of(entry, attributes) | permissions_of(tree, entry.is_directory, attributes, entry.name);
  if (attributes.kind == DiskAttributes::Kind::Link) content.link_target = attributes.link_target;
  content.links = entry.is_directory ? 2 : 1;
  content.modified = recording_date(attributes.modified);
  content.accessed = recording_date(attributes.accessed);
  content.changed = recording_date(attributes.changed);
  // Only the "." of the root announces Rock Ridge: readers look there for the sharing protocol
  // entry and the way to the extension record.
  const bool root_dot = node.is_root() && entry.role == EntryRole::Dot;
  content.sharing_protocol = root_dot;
  content.extension_ce = root_dot;
  content.parent_link = entry.role == EntryRole::DotDot && needs_parent_link(tree, node);
  return content;
}

RockRidgeContent made_up_content(const IsoTree& tree, const IsoDirectory& node,
                                 const IsoEntry& entry) {
  RockRidgeContent content;
  content.has_name = entry.role == EntryRole::Named;
  content.name = entry.name;
  content.mode = kMadeUpDirectoryMode;
  content.links = kMadeUpDirectoryLinks;
  // Nothing on disk stands behind a made-up entry, so the build time fills all three dates.
  content.modified = content.accessed = content.changed = recording_date(tree.build_time());
  const bool root_dot = node.is_root() && entry.role == EntryRole::Dot;
  content.sharing_protocol = root_dot;
  content.extension_ce = root_dot;
  content.parent_link = entry.role == EntryRole::DotDot && needs_parent_link(tree, node);
  return content;
}

bool scan_listing(IsoTree& tree, IsoDirectory& node, FolderListing& listing, bool lists_dots) {
  for (const char* listed = listing.next(); listed != nullptr && !tree.failed();
       listed = listing.next()) {
    const std::string name = listed;
    const EntryRole role = role_of(name);
    // Without listed dots, as at a drive root, add_missing_dots makes them up later.
    if (role != EntryRole::Named && !lists_dots) continue;
    // A name whose whole path would be too long is left out; the rest of the listing stays.
    if (node.whole_path.size() + name.size() + 2 > kMaxPathWithTerminator) continue;
    if ((role == EntryRole::Dot && node.has_dot) || (role == EntryRole::DotDot && node.has_dotdot))
      continue;
    // The answer is not needed here: an entry left out is no error, and a recorded failure ends
    // the loop through its condition.
    insert_entry(tree, node, join(node.whole_path, name), name);
  }
  return !tree.failed();
}

// Scans `listing` into `node` with the folder's identity on the scan path.
bool scan_below(IsoTree& tree, IsoDirectory& node, FolderListing& listing,
                const DiskAttributes& attributes) {
  // The identity stays on the path only while the folder's contents are scanned, so a folder
  // reached through two links side by side is scanned twice, while one that leads back to itself
  // is stopped.
  tree.scan_path.emplace_back(attributes.device, attributes.inode);
  const bool scanned = scan_listing(tree, node, listing, true);
  tree.scan_path.pop_back();
  return scanned;
}

// The folder's listing, unless it is on the path being scanned or cannot be listed.
std::optional<FolderListing> enter(const IsoTree& tree, const std::string& path,
                                   const DiskAttributes& attributes) {
  // Device and inode together identify a folder whatever path led to it, which a comparison of
  // path names could not do through links.
  const auto identity = std::make_pair(attributes.device, attributes.inode);
  if (std::find(tree.scan_path.begin(), tree.scan_path.end(), identity) != tree.scan_path.end()) {
    return std::nullopt;
  }
  return FolderListing::open(path);
}

IsoDirectory* relocation_folder(IsoTree& tree) {
  // Made on the first move and shared by all later ones, so a tree without deep folders has none.
  if (tree.relocation_folder() != nullptr) return tree.relocation_folder();
  IsoDirectory& root = tree.root();
  IsoDirectory* folder = tree.add_directory(root, std::string(), kRelocationFolder, true);
  if (folder == nullptr) return nullptr;
  folder->hidden_from_joliet = true;

  auto entry = std::make_unique<IsoEntry>();
  entry->name = kRelocationFolder;
  entry->identifier = iso_name(entry->name, true).identifier;
  entry->is_directory = true;
  entry->priority = kRelocationPriority;
  entry->date = recording_date(tree.build_time());
  entry->hidden_from_joliet = true;
  entry->container = &root;
  entry->directory = folder;
  entry->rock_ridge = pack_rock_ridge(made_up_content(tree, root, *entry));
  // Must be set before add_missing_dots below, which copies the directory's own entry to make the
  // dots.
  folder->self = entry.get();
  root.entries.push_front(std::move(entry));
  tree.set_relocation_folder(folder);
  add_missing_dots(tree, *folder);
  return folder;
}

// Moves the directory of `entry` into "rr_moved" and turns `entry` into its placeholder.
void relocate(IsoTree& tree, IsoEntry& entry, FolderListing& listing,
              const DiskAttributes& attributes) {
  IsoDirectory* folder = relocation_folder(tree);
  if (folder == nullptr) return;
  IsoDirectory* moved = tree.add_directory(*folder, entry.whole_path, entry.name, false);
  if (moved == nullptr) return;

  // Copied while the entry still describes a directory; the copy becomes its record in the
  // relocation folder, and the original is turned into a placeholder at the end.
  auto copy = std::make_unique<IsoEntry>(entry);
  copy->priority = kRelocationPriority;
  copy->parent_entry = &entry;
  copy->container = folder;
  copy->directory = moved;
  RockRidgeContent moved_content = disk_content(tree, *folder, *copy, attributes);
  moved_content.relocated_here = true;
  copy->rock_ridge = pack_rock_ridge(moved_content);
  moved->self = copy.get();
  folder->entries.push_front(std::move(copy));
  // The original container still lists the moved directory as a child to be shown, although its
  // parent in the ISO 9660 tree is now the relocation folder.
  entry.container->shown_children.push_back(moved);
  scan_below(tree, *moved, listing, attributes);

  // The placeholder's record is that of an empty file, while its directory pointer still leads to
  // the moved directory. insert_entry sees the relocated flag and gives it the child link.
  entry.is_directory = false;
  entry.size = 0;
  entry.relocated = true;
  entry.directory = moved;
}

}  // namespace

bool scan_source(IsoTree& tree, const std::string& source) {
  // "E:\" is the root folder of drive E, "E:\dir" a folder on it.
  if (is_drive_path(source)) {
    const auto resolved = platform::resolve_drive_path(source);
    if (!resolved) return tree.fail("no folder for " + source);
    // The first three characters are already checked, so a length of three can only be a drive
    // root.
    const bool root = source.size() == 3;
    std::string path = resolved->string();
    if (root && path.back() != '/') path += '/';
    return scan_source(tree, path, root ? SourceRoot::DriveRoot : SourceRoot::Folder);
  }
  return scan_source(tree, source,
                     is_drive_root(source) ? SourceRoot::DriveRoot : SourceRoot::Folder);
}

bool scan_source(IsoTree& tree, const std::string& source, SourceRoot root) {
  // Links are followed for the source itself, even when the options keep the links inside it.
  const auto attributes = read_attributes(source);
  if (!attributes) return tree.fail("cannot read " + source);
  if (attributes->kind != DiskAttributes::Kind::Directory) {
    // "/data/a.txt" gives "a.txt". Without a slash rfind answers npos, and adding 1 wraps to 0, so
    // the whole text is the name.
    const std::string name = source.substr(source.rfind('/') + 1);
    // Leaving an entry out is harmless within a folder, but here it is the whole source, so a
    // false answer without a reason becomes a failure.
    if (!insert_entry(tree, tree.root(), source, name) && !tree.failed()) {
      return tree.fail("cannot read " + source);
    }
    return !tree.failed();
  }
  // Set before the scan, because the paths of the entries and the root's \"..\" are built from it.
  tree.root().whole_path = source;
  // Stays on the path for the whole scan, so a link back to the source is not entered.
  tree.scan_path.emplace_back(attributes->device, attributes->inode);
  if (!scan_directory(tree, tree.root(), source, root) && !tree.failed()) {
    return tree.fail("cannot list " + source);
  }
  return !tree.failed();
}

bool scan_directory(IsoTree& tree, IsoDirectory& node, const std::string& path, SourceRoot root) {
  auto listing = FolderListing::open(path);
  // A folder that cannot be opened answers false without a reason in the tree; scan_source adds
  // the words.
  return listing && scan_listing(tree, node, *listing, root == SourceRoot::Folder);
}

bool insert_entry(IsoTree& tree, IsoDirectory& node, const std::string& whole_path,
                  const std::string& name) {
  const EntryRole role = role_of(name);
  // The root's ".." shows the root itself.
  const bool root_dotdot = node.is_root() && role == EntryRole::DotDot;
  // Only named entries can be links: "." and ".." are the folders themselves.
  const Links links =
      tree.options().keep_links && role == EntryRole::Named ? Links::Keep : Links::Follow;
  // For the root's ".." the root is read instead of the folder above the source, whose dates and
  // modes do not belong in the image.
  const auto attributes = read_attributes(root_dotdot ? node.whole_path : whole_path, links);
  // Entries that cannot be read, such as links with a missing target when links are followed, are
  // left out without ending the scan.
  if (!attributes || attributes->kind == DiskAttributes::Kind::Other) return false;
  const bool is_directory = attributes->kind == DiskAttributes::Kind::Directory;
  if (attributes->kind == DiskAttributes::Kind::File) {
    // Tested before the size is narrowed to 32 bits further down, where a larger value would lose
    // its upper part.
    if (attributes->size >= kFourGiB) {
      return tree.fail(whole_path + " is 4 GiB or larger, more than ISO 9660 can hold");
    }
    // Leaving it out would make an image that lacks it and still passes for the folder's copy.
    if (const auto why = why_unreadable(whole_path)) {
      return tree.fail("cannot open " + whole_path + ": " + *why);
    }
  }
  if (node.is_root() && role == EntryRole::Dot) tree.root_attributes = *attributes;

  auto owned = std::make_unique<IsoEntry>();
  IsoEntry& entry = *owned;
  entry.name = name;
  entry.whole_path = whole_path;
  entry.role = role;
  entry.container = &node;
  entry.hidden_from_joliet = node.hidden_from_joliet && &node != tree.relocation_folder();
  entry.date = recording_date(attributes->modified);
  if (role == EntryRole::Dot) node.has_dot = true;
  if (role == EntryRole::DotDot) node.has_dotdot = true;
  const IsoName iso = iso_name(name, is_directory);
  entry.identifier = iso.identifier;
  entry.priority = iso.priority;
  entry.is_directory = is_directory;
  if (attributes->kind == DiskAttributes::Kind::File) {
    entry.size = static_cast<std::uint32_t>(attributes->size);
  }
  // The entry itself does not move when its owner does, so the reference stays good through the
  // recursion below.
  node.entries.push_front(std::move(owned));

  // Dots are directories too, but going down into them would scan the same folder or its parent
  // again.
  if (is_directory && role == EntryRole::Named) {
    auto listing = enter(tree, whole_path, *attributes);
    if (!listing) {
      entry.is_directory = false;  // an empty file in its place
    } else if (node.depth > kDeepestUnmovedParent) {
      relocate(tree, entry, *listing, *attributes);
    } else if (IsoDirectory* child = tree.add_directory(node, whole_path, name, false)) {
      child->self = &entry;
      entry.directory = child;
      if (!node.hidden_from_joliet) node.shown_children.push_back(child);
      scan_below(tree, *child, *listing, *attributes);
    }
  }

  // Packed only now, because the steps above may have turned the folder into an empty file or a
  // placeholder, and the content depends on that.
  RockRidgeContent content = disk_content(tree, node, entry, *attributes);
  if (entry.relocated) {
    // The placeholder no longer counts as a directory, so the content above took a file's
    // permissions; they are worked out again as a folder's.
    content.mode = permissions_of(tree, true, *attributes, name);
    content.child_link = true;
  }
  entry.rock_ridge = pack_rock_ridge(content);
  return !tree.failed();
}

void add_missing_dots(IsoTree& tree, IsoDirectory& node) {
  const auto made_up = [&](EntryRole role, const char* name) {
    // Starts from the directory's own entry for its date and path, so node.self must be set. What
    // belongs to that entry's place in its parent is then replaced or cleared.
    auto entry = std::make_unique<IsoEntry>(*node.self);
    entry->name = name;
    entry->role = role;
    entry->identifier = iso_name(name, true).identifier;
    entry->priority = kDefaultPriority;
    entry->relocated = false;
    entry->hidden_from_joliet = false;
    entry->parent_entry = nullptr;
    entry->container = &node;
    entry->directory = nullptr;
    entry->rock_ridge = pack_rock_ridge(made_up_content(tree, node, *entry));
    node.entries.push_front(std::move(entry));
  };
  if (!node.has_dotdot) made_up(EntryRole::DotDot, "..");
  if (!node.has_dot) made_up(EntryRole::Dot, ".");
  // A second call adds nothing. The relocation folder relies on this, as it gets its dots when it
  // is made and passes through here again in finish_directory.
  node.has_dot = node.has_dotdot = true;
}

}  // namespace grelm::iso
