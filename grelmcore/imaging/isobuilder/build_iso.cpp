// Scan, finish, lay out, then send every area in sector order.
#include "grelmcore/imaging/isobuilder/build_iso.h"

#include <ctime>
#include <utility>
#include <vector>

#include "grelmcore/imaging/isobuilder/directory_writer.h"
#include "grelmcore/imaging/isobuilder/file_data.h"
#include "grelmcore/imaging/isobuilder/finish.h"
#include "grelmcore/imaging/isobuilder/folder_scan.h"
#include "grelmcore/imaging/isobuilder/joliet_writer.h"
#include "grelmcore/imaging/isobuilder/layout.h"
#include "grelmcore/imaging/isobuilder/path_tables.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"
#include "grelmcore/imaging/isobuilder/volume_descriptors.h"

namespace grelm::iso {
namespace {

// Turns a source folder into an image: the tree is scanned, finished and laid out, the start
// function gets the total, and the areas then go out one after another. No call carries a sector
// number, so the order of the writes must be the order in which the layout gave out the extents.
// Failure texts are kept in the tree and copied to the caller's reason.
constexpr char kStopped[] = "the build was stopped, or the image could not be written";

// Sends whole sectors one per call.
bool write_sectors(const WriteFunction& write, const std::uint8_t* bytes, std::size_t length) {
  // The length must be a multiple of kSectorSize, since a shorter tail would be read as a full
  // sector, past the end of the buffer.
  for (std::size_t at = 0; at < length; at += kSectorSize) {
    if (!write(bytes + at, kSectorSize)) return false;
  }
  return true;
}

bool write_metadata(IsoTree& tree, const Layout& layout, const std::string& volume_id,
                    const WriteFunction& write) {
  const Sector zeros{};
  for (std::uint32_t k = 0; k < kSystemAreaSectors; ++k) {
    if (!write(zeros.data(), zeros.size())) return false;
  }
  // One time serves all descriptors that carry a date, so they agree with each other and with
  // made-up entries.
  const std::time_t now = tree.build_time();
  for (const Sector& sector : {primary_descriptor(tree, layout, volume_id, now),
                               joliet_descriptor(tree, layout, volume_id, now),
                               descriptor_set_terminator(), version_sector(now)}) {
    if (!write(sector.data(), sector.size())) return false;
  }
  for (const TableKind kind :
       {TableKind::IsoLittle, TableKind::IsoBig, TableKind::JolietLittle, TableKind::JolietBig}) {
    const std::vector<std::uint8_t> table = path_table(layout, kind);
    if (!write_sectors(write, table.data(), table.size())) return false;
  }
  // The directories are not const here because directory_sectors fills in the CE entries while it
  // builds the bytes.
  for (IsoDirectory* directory : layout.directories) {
    const std::vector<std::uint8_t> sectors = directory_sectors(*directory);
    if (!write_sectors(write, sectors.data(), sectors.size())) return false;
  }
  for (const IsoDirectory* directory : layout.joliet_directories) {
    const std::vector<std::uint8_t> sectors = joliet_directory_sectors(*directory);
    if (!write_sectors(write, sectors.data(), sectors.size())) return false;
  }
  Sector extension{};
  const auto record = extension_record();
  std::copy(record.begin(), record.end(), extension.begin());
  return write(extension.data(), extension.size());
}

bool failed_with(const IsoTree& tree, std::string* reason) {
  if (reason != nullptr) *reason = tree.failure();
  return false;
}

}  // namespace

bool build_iso(const char* source, const char* volume_id, const StartFunction& start,
               const WriteFunction& write, std::string* reason, const BuildOptions& options,
               BuildReport* report) {
  IsoTree tree(std::time(nullptr), options);
  // The null test comes first, so the scan never builds a string from a null pointer.
  if (source == nullptr || !scan_source(tree, source)) {
    if (source == nullptr) tree.fail("no source was given");
    return failed_with(tree, reason);
  }
  const bool written = write_iso(tree, volume_id, start, write, reason);
  // The renames are handed over even when writing failed; the tree's own list is given up by the
  // move.
  if (report != nullptr) report->joliet_renames = std::move(tree.joliet_renames);
  return written;
}

bool write_iso(IsoTree& tree, const char* volume_id, const StartFunction& start,
               const WriteFunction& write, std::string* reason) {
  Layout layout;
  if (!finish_tree(tree) || !lay_out(tree, layout)) return failed_with(tree, reason);
  // Called only once the layout is known, so a tree that cannot be finished or laid out reaches
  // neither of the caller's functions.
  start(layout.total_sectors);
  std::string unreadable;
  if (!write_metadata(tree, layout, volume_identifier(volume_id), write) ||
      !write_file_data(layout, write, unreadable, tree.options().file_readers)) {
    // An empty text means that the write function answered false; otherwise it names the file that
    // could not be read.
    tree.fail(unreadable.empty() ? kStopped : unreadable);
    return failed_with(tree, reason);
  }
  return true;
}

}  // namespace grelm::iso
