// An emulated CD-ROM drive holding a disc file (a CUE/BIN disc, a TOC file, a plain or raw
// image) as the disc model lays it out, answering the SCSI commands a CD-ROM drive answers
// (INQUIRY, READ TOC format 0 and format 5, READ CD of user data, with or without C2 error
// pointers, or of whole sectors; the read faults of disc_faults.h when given) and reads of
// its data track's 2,048-byte sectors. A cooked data track's whole sectors are made around its
// user data. Its CD-Text is the sheet's TITLE and PERFORMER lines; a disc whose sheet has none
// has no CD-Text, and refuses format 5 as such a drive does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cdrom/disc_faults.h"
#include "cdrom/drive_volume.h"
#include "cdrom/scsi_device.h"
#include "facts/cd_sector.h"
#include "facts/disc/disc_reader.h"

namespace grelm::platform {

class EmulatedDisc : public ScsiDevice, public DriveVolume {
 public:
  inline static constexpr char kVendor[] = "GRELM   ";
  inline static constexpr char kProduct[] = "EMULATED CD-ROM ";
  inline static constexpr char kRevision[] = "1.00";

  // Opens the disc file and the files it names; the reason in words when that fails.
  static std::variant<std::unique_ptr<EmulatedDisc>, std::string> load(
      const std::filesystem::path& path);

  const disc::Disc& disc() const { return reader_->disc(); }
  // Where the drive of `letter` sits: port 0, target and LUN from the letter.
  static ScsiAddress address_of(DriveLetter letter);
  void set_letter(DriveLetter letter) { address_ = address_of(letter); }

  std::optional<ScsiAddress> address() override { return address_; }
  std::ptrdiff_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  EmulatedDisc(disc::DiscReader reader, DiscFaults faults);
  // A command the drive refuses or cannot read ends in a check condition with sense data.
  ScsiOutcome run(std::span<const std::uint8_t> cdb, DataDirection direction,
                  std::span<std::uint8_t> data, unsigned timeout_seconds,
                  ScsiTargetReply& reply) override;
  void inquiry(std::span<std::uint8_t> data) const;
  bool read_toc(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) const;
  bool read_cd_text(std::size_t allocation, std::span<std::uint8_t> data) const;
  // Nothing, or the sense key of the failure.
  std::optional<std::uint8_t> read_cd(std::span<const std::uint8_t> cdb,
                                      std::span<std::uint8_t> data);
  // All 2,352 bytes of the sector at `lba` of `track`: an audio frame or a data sector with its
  // sync, header and error codes.
  bool read_whole_sector(const disc::Track& track, std::uint32_t lba,
                         std::span<std::uint8_t, cd::kRawSectorSize> out) const;

  std::unique_ptr<const disc::DiscReader> reader_;
  std::vector<std::uint8_t> cd_text_;  // the READ TOC format 5 answer; empty: none
  ScsiAddress address_;
  DiscFaults faults_;
};

}  // namespace grelm::platform
