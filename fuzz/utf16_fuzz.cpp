// Feeds arbitrary bytes to the UTF-8 and UTF-16 conversions, once as UTF-8 and once as UTF-16 of
// either byte order. What one direction accepts, the other must give back unchanged, and the
// lenient reading must always be well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "facts/utf16.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_as_utf8(std::string_view text) {
  const std::optional<std::u16string> units = grelm::utf16_from_utf8(text);
  if (!units) return;
  require(grelm::utf8_from_utf16(*units) == text);
  require(grelm::utf8_from_utf16_replacing(*units) == text);
}

void check_as_utf16(std::span<const std::uint8_t> bytes, grelm::Utf16Order order) {
  const std::u16string units = grelm::utf16_units(bytes, order);
  require(grelm::utf16_bytes(units, order).size() == bytes.size() / 2 * 2);
  require(grelm::utf16_units(grelm::utf16_bytes(units, order), order) == units);
  const std::string shown = grelm::utf8_from_utf16_replacing(units);
  require(grelm::utf16_from_utf8(shown).has_value());
  if (const std::optional<std::string> text = grelm::utf8_from_utf16(units)) {
    require(*text == shown);
    require(grelm::utf16_from_utf8(*text) == units);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_as_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  check_as_utf16(bytes, grelm::Utf16Order::LittleEndian);
  check_as_utf16(bytes, grelm::Utf16Order::BigEndian);
  return 0;
}
