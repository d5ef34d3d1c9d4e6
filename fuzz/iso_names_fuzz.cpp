// Feeds hostile names on disk to the folder image's naming: ISO 9660 identifiers, new names that
// make them unique, the ISO 9660 and Joliet orders and Rock Ridge packing. The input is a list of
// names, each led by a flag byte (bit 0: a directory), separated by zero bytes. Every result must
// keep the limits that readers rely on.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "grelmcore/imaging/isobuilder/iso_names.h"
#include "grelmcore/imaging/isobuilder/joliet_names.h"
#include "grelmcore/imaging/isobuilder/rock_ridge.h"

namespace {

using grelm::iso::IsoEntry;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_rock_ridge(const IsoEntry& entry) {
  grelm::iso::RockRidgeContent content;
  content.has_name = true;
  content.name = entry.name;
  content.mode = grelm::iso::kModeFile;
  const grelm::iso::RockRidge rr = grelm::iso::pack_rock_ridge(content);
  // With the longest identifier and both pad bytes the record still fits 255 bytes.
  require(33u + 33u + 1u + rr.in_record + 1u <= 255u);
  std::string name;
  std::size_t at = 0;
  for (const std::uint16_t ce : rr.continuations) {
    for (; at < ce; at += rr.bytes[at + 2]) {
      if (rr.bytes[at] == 'N')
        name.append(rr.bytes.begin() + at + 5, rr.bytes.begin() + at + rr.bytes[at + 2]);
    }
    require(grelm::iso::continuation_length(rr, ce) <= 2040u);
    at = ce + grelm::iso::kContinuationEntryLength;
  }
  for (; at < rr.bytes.size(); at += rr.bytes[at + 2]) {
    require(rr.bytes[at + 2] >= 4);
    if (rr.bytes[at] == 'N')
      name.append(rr.bytes.begin() + at + 5, rr.bytes.begin() + at + rr.bytes[at + 2]);
  }
  require(name == entry.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  grelm::iso::IsoTree tree(0);
  grelm::iso::IsoDirectory directory;
  std::set<std::string> names;
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t flags = data[at++];
    std::size_t end = at;
    while (end < size && data[end] != 0 && end - at < 255) ++end;
    std::string name(data + at, data + end);
    at = end + 1;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !names.insert(name).second) {
      continue;
    }
    auto entry = std::make_unique<IsoEntry>();
    const bool is_directory = (flags & 1) != 0;
    const grelm::iso::IsoName iso = grelm::iso::iso_name(name, is_directory);
    require(iso.identifier.size() <= (is_directory ? 31u : 33u));
    require(is_directory || iso.identifier.ends_with(";1"));
    entry->name = name;
    entry->identifier = iso.identifier;
    entry->priority = iso.priority;
    entry->is_directory = is_directory;
    entry->joliet_name = grelm::iso::joliet_name(name);
    require(entry->joliet_name.size() <= grelm::iso::kMaxJolietName);
    check_rock_ridge(*entry);
    directory.entries.push_back(std::move(entry));
  }
  if (!grelm::iso::make_names_unique(directory, tree)) return 0;
  std::set<std::string> keys;
  for (const auto& entry : directory.entries) {
    const std::string& id = entry->identifier;
    require(!id.empty() && id.size() <= 36);
    require(keys.insert(id.substr(0, id.find(';'))).second);
  }
  std::sort(directory.entries.begin(), directory.entries.end(),
            [](const auto& a, const auto& b) { return grelm::iso::precedes_in_iso_order(*a, *b); });
  for (std::size_t k = 1; k < directory.entries.size(); ++k) {
    require(!grelm::iso::precedes_in_iso_order(*directory.entries[k], *directory.entries[k - 1]));
  }
  return 0;
}
