// The table of open drives in the shared section "vondel32memmap2", read and written field by
// field: section size and layout version, 16 slots of 108 bytes (adapter, target, LUN, read
// mode, in-use flag), the next slot index at offset 1800.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace grelm::cd {

inline constexpr std::size_t kSectionSize = 1804;
inline constexpr std::uint32_t kLayoutVersion = 2;
inline constexpr std::size_t kSlotCount = 16;
inline constexpr std::size_t kSlotSize = 108;
inline constexpr std::uint8_t kReadModeUserData = 1;

struct ScsiTarget {
  std::uint8_t adapter = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;
  bool operator==(const ScsiTarget&) const = default;
};

class SlotTable {
 public:
  explicit SlotTable(std::span<std::uint8_t> section) : bytes_(section) {}

  void write_identity();
  bool in_use(std::size_t slot) const;
  ScsiTarget address(std::size_t slot) const;
  // Clears the slot and claims it for `address`.
  void claim(std::size_t slot, const ScsiTarget& address);
  void clear(std::size_t slot);
  std::uint32_t next_slot() const;
  void set_next_slot(std::uint32_t slot);

  // The slot in use for `address`, if any.
  std::optional<std::size_t> slot_of(const ScsiTarget& address) const;
  // The first free slot from the next slot index on, cyclically.
  std::optional<std::size_t> free_slot() const;

 private:
  std::uint8_t* slot_bytes(std::size_t slot) const;
  std::span<std::uint8_t> bytes_;
};

}  // namespace grelm::cd
