// Feeds hostile registry files to the REGEDIT4 parser, and checks that what it accepts writes
// back to text that parses to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/regedit_parser.h"
#include "platform/regedit_writer.h"

namespace {

grelm::platform::RegistryNode tree_of(const grelm::platform::RegeditParseResult& parsed) {
  grelm::platform::RegistryNode root("HKEY_LOCAL_MACHINE");
  for (const auto& operation : parsed.operations) {
    if (operation.root == "HKEY_LOCAL_MACHINE") {
      grelm::platform::apply_regedit_operation(root, operation);
    }
  }
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = grelm::platform::parse_regedit(text);
  if (parsed.error) return 0;
  const std::string written = grelm::platform::write_regedit(tree_of(parsed));
  const auto again = grelm::platform::parse_regedit(written);
  if (again.error || grelm::platform::write_regedit(tree_of(again)) != written) std::abort();
  return 0;
}
