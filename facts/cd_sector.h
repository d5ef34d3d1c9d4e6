// The sectors of a CD. Every frame is 2,352 raw bytes; a mode 1 data sector carries in it the
// 12-byte sync pattern, a 4-byte header (its disc time as BCD minutes, seconds and frames, and
// the mode), 2,048 bytes of user data, a 4-byte EDC, 8 zero bytes and the P and Q parity bytes.
// An audio frame is 2,352 bytes of sound throughout.
#pragma once

#include <array>
#include <cstdint>

namespace grelm::cd {

inline constexpr std::uint32_t kRawSectorSize = 2352;
inline constexpr std::uint32_t kUserDataSize = 2048;
// The C2 error pointers a drive gives after a frame's bytes: one bit for each of its 2,352 bytes.
inline constexpr std::uint32_t kC2PointersSize = kRawSectorSize / 8;

inline constexpr std::array<std::uint8_t, 12> kSyncPattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr std::uint8_t kMode1 = 1;

// Where the fields of a mode 1 sector lie.
inline constexpr std::uint32_t kHeaderOffset = 12;
inline constexpr std::uint32_t kUserDataOffset = 16;
inline constexpr std::uint32_t kEdcOffset = kUserDataOffset + kUserDataSize;  // 2,064
inline constexpr std::uint32_t kZeroFieldOffset = kEdcOffset + 4;             // 2,068
inline constexpr std::uint32_t kPParityOffset = kZeroFieldOffset + 8;         // 2,076
inline constexpr std::uint32_t kPParitySize = 172;
inline constexpr std::uint32_t kQParityOffset = kPParityOffset + kPParitySize;  // 2,248
inline constexpr std::uint32_t kQParitySize = 104;
static_assert(kQParityOffset + kQParitySize == kRawSectorSize);

}  // namespace grelm::cd
