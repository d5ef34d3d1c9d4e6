// Field access to the shared slot table.
#include "grelmcore/cdaccess/slot_table.h"

#include <cstring>

#include "facts/byte_order.h"

namespace grelm::cd {
namespace {

constexpr std::size_t kSizeOffset = 0;
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kSlotsOffset = 8;
constexpr std::size_t kNextSlotOffset = 1800;
constexpr std::size_t kReadModeOffset = 3;
constexpr std::size_t kInUseOffset = 4;

}  // namespace

std::uint8_t* SlotTable::slot_bytes(std::size_t slot) const {
  return bytes_.data() + kSlotsOffset + slot * kSlotSize;
}

void SlotTable::write_identity() {
  store_le32(bytes_.data() + kSizeOffset, kSectionSize);
  store_le32(bytes_.data() + kVersionOffset, kLayoutVersion);
}

bool SlotTable::in_use(std::size_t slot) const {
  return load_le32(slot_bytes(slot) + kInUseOffset) != 0;
}

ScsiTarget SlotTable::address(std::size_t slot) const {
  const std::uint8_t* p = slot_bytes(slot);
  return {p[0], p[1], p[2]};
}

void SlotTable::claim(std::size_t slot, const ScsiTarget& address) {
  clear(slot);
  std::uint8_t* p = slot_bytes(slot);
  p[0] = address.adapter;
  p[1] = address.target;
  p[2] = address.lun;
  p[kReadModeOffset] = kReadModeUserData;
  store_le32(p + kInUseOffset, 1);
}

void SlotTable::clear(std::size_t slot) { std::memset(slot_bytes(slot), 0, kSlotSize); }

std::uint32_t SlotTable::next_slot() const { return load_le32(bytes_.data() + kNextSlotOffset); }

void SlotTable::set_next_slot(std::uint32_t slot) {
  store_le32(bytes_.data() + kNextSlotOffset, slot);
}

std::optional<std::size_t> SlotTable::slot_of(const ScsiTarget& address) const {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (in_use(slot) && this->address(slot) == address) return slot;
  }
  return std::nullopt;
}

std::optional<std::size_t> SlotTable::free_slot() const {
  // Another process may have left any value here; the search starts inside the table anyway.
  const std::size_t start = next_slot() % kSlotCount;
  for (std::size_t k = 0; k < kSlotCount; ++k) {
    const std::size_t slot = (start + k) % kSlotCount;
    if (!in_use(slot)) return slot;
  }
  return std::nullopt;
}

}  // namespace grelm::cd
