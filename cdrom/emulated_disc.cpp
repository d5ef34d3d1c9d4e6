// Emulated discs from disc files.
#include "cdrom/emulated_disc.h"

#include <algorithm>
#include <cstring>

#include "cdrom/cd_text_answer.h"
#include "cdrom/disc_loader.h"
#include "cdrom/scsi_commands.h"
#include "facts/byte_order.h"
#include "facts/cd_sector.h"
#include "facts/mode1_sector.h"
#include "facts/msf.h"
#include "facts/raw_toc.h"

namespace grelm::platform {
namespace {

constexpr std::uint32_t kRawSectorSize = cd::kRawSectorSize;
constexpr std::uint32_t kUserDataSize = cd::kUserDataSize;
constexpr std::size_t kInquirySize = 36;

// Fixed-format sense data of a check condition.
ScsiOutcome check_condition(ScsiTargetReply& reply, std::uint8_t key) {
  reply.status = scsi::kStatusCheckCondition;
  reply.sense.fill(0);
  reply.sense[0] = 0x70;
  reply.sense[2] = key;
  reply.sense[7] = 10;  // additional length: bytes 8 to 17
  reply.sense_length = 18;
  return ScsiOutcome::Failed;
}

// The titles and performers the disc file gives, as CD-Text holds them.
cdtext::DiscTitles titles_of(const disc::Disc& disc) {
  cdtext::DiscTitles titles;
  titles.album = disc.title;
  titles.performer = disc.performer;
  for (const disc::Track* track : disc.tracks()) {
    if (titles.tracks.size() < track->number) titles.tracks.resize(track->number);
    titles.tracks[track->number - 1u] = {track->title, track->performer};
  }
  return titles;
}

}  // namespace

EmulatedDisc::EmulatedDisc(disc::DiscReader reader, DiscFaults faults)
    : reader_(std::make_unique<const disc::DiscReader>(std::move(reader))),
      faults_(std::move(faults)) {
  const std::vector<const disc::Track*> tracks = disc().tracks();
  cd_text_ = cd_text_answer(titles_of(disc()), tracks.front()->number, tracks.back()->number);
}

std::variant<std::unique_ptr<EmulatedDisc>, std::string> EmulatedDisc::load(
    const std::filesystem::path& path) {
  auto loaded = load_disc(path);
  if (auto* cause = std::get_if<std::string>(&loaded)) return std::move(*cause);
  auto faults = DiscFaults::from_environment();
  if (auto* cause = std::get_if<std::string>(&faults)) return std::move(*cause);
  return std::unique_ptr<EmulatedDisc>(new EmulatedDisc(
      std::move(std::get<disc::DiscReader>(loaded)), std::move(std::get<DiscFaults>(faults))));
}

ScsiAddress EmulatedDisc::address_of(DriveLetter letter) {
  // Eight targets with eight LUNs each on port 0 hold every letter.
  return {0, static_cast<std::uint8_t>(letter.index() % 8),
          static_cast<std::uint8_t>(letter.index() / 8)};
}

bool EmulatedDisc::read_whole_sector(const disc::Track& track, std::uint32_t lba,
                                     std::span<std::uint8_t, kRawSectorSize> out) const {
  if (track.mode != disc::TrackMode::Mode1Cooked) return reader_->read_sectors(lba, 1, out);
  // The file keeps only the user data: the rest of the sector is made as the disc holds it.
  std::array<std::uint8_t, kUserDataSize> user;
  if (!reader_->read_sectors(lba, 1, user)) return false;
  cd::make_mode1_sector(lba, user, out);
  return true;
}

ScsiOutcome EmulatedDisc::run(std::span<const std::uint8_t> cdb, DataDirection direction,
                              std::span<std::uint8_t> data, unsigned, ScsiTargetReply& reply) {
  reply = ScsiTargetReply{};
  if (cdb.empty() || (direction == DataDirection::Out)) {
    return check_condition(reply, scsi::sense_key::kIllegalRequest);
  }
  switch (cdb[0]) {
    case scsi::opcode::kTestUnitReady:
      return ScsiOutcome::Done;
    case scsi::opcode::kInquiry:
      inquiry(data);
      return ScsiOutcome::Done;
    case scsi::opcode::kReadToc:
      return read_toc(cdb, data) ? ScsiOutcome::Done
                                 : check_condition(reply, scsi::sense_key::kIllegalRequest);
    case scsi::opcode::kReadCd: {
      const std::optional<std::uint8_t> failure = read_cd(cdb, data);
      return failure ? check_condition(reply, *failure) : ScsiOutcome::Done;
    }
    default:
      return check_condition(reply, scsi::sense_key::kIllegalRequest);
  }
}

void EmulatedDisc::inquiry(std::span<std::uint8_t> data) const {
  std::uint8_t answer[kInquirySize] = {};
  answer[0] = 0x05;  // CD-ROM device
  answer[1] = 0x80;  // removable medium
  answer[2] = 0x05;
  answer[3] = 0x02;
  answer[4] = kInquirySize - 5;
  std::memcpy(answer + 8, kVendor, 8);
  std::memcpy(answer + 16, kProduct, 16);
  std::memcpy(answer + 32, kRevision, 4);
  std::fill(data.begin(), data.end(), 0);
  std::memcpy(data.data(), answer, std::min(data.size(), kInquirySize));
}

bool EmulatedDisc::read_toc(std::span<const std::uint8_t> cdb, std::span<std::uint8_t> data) const {
  if (cdb.size() < 10) return false;
  const std::uint8_t format = cdb[2] & scsi::kReadTocFormatMask;
  const std::size_t allocation = std::min<std::size_t>(load_be16(cdb.data() + 7), data.size());
  if (format == scsi::kReadTocCdText) return read_cd_text(allocation, data);
  if (format != scsi::kReadTocTracks) return false;
  const bool msf = (cdb[1] & 0x02) != 0;
  const std::uint8_t from_track = cdb[6];

  std::vector<std::uint8_t> answer(4);
  auto add = [&](std::uint8_t number, std::uint8_t control, std::uint32_t lba) {
    std::uint8_t descriptor[8] = {0, control, number, 0, 0, 0, 0, 0};
    if (msf) {
      const cd::Msf time = cd::Msf::of_address(lba);
      descriptor[5] = static_cast<std::uint8_t>(time.minutes);
      descriptor[6] = static_cast<std::uint8_t>(time.seconds);
      descriptor[7] = static_cast<std::uint8_t>(time.frames);
    } else {
      store_be32(descriptor + 4, lba);
    }
    answer.insert(answer.end(), descriptor, descriptor + 8);
  };
  const std::vector<const disc::Track*> tracks = disc().tracks();
  for (const disc::Track* track : tracks) {
    if (track->number >= from_track) add(track->number, track->control(), track->start);
  }
  add(cd::kLeadOutTrackNumber, tracks.back()->control(), disc().lead_out());
  const auto length = static_cast<std::uint16_t>(answer.size() - 2);
  answer[0] = static_cast<std::uint8_t>(length >> 8);
  answer[1] = static_cast<std::uint8_t>(length);
  answer[2] = tracks.front()->number;
  answer[3] = tracks.back()->number;
  std::memcpy(data.data(), answer.data(), std::min(allocation, answer.size()));
  return true;
}

bool EmulatedDisc::read_cd_text(std::size_t allocation, std::span<std::uint8_t> data) const {
  if (cd_text_.empty()) return false;
  std::memcpy(data.data(), cd_text_.data(), std::min(allocation, cd_text_.size()));
  return true;
}

std::optional<std::uint8_t> EmulatedDisc::read_cd(std::span<const std::uint8_t> cdb,
                                                  std::span<std::uint8_t> data) {
  if (cdb.size() < 12 || (cdb[9] != scsi::kReadCdUserData && cdb[9] != scsi::kReadCdWholeSector &&
                          cdb[9] != scsi::kReadCdUserDataC2)) {
    return scsi::sense_key::kIllegalRequest;
  }
  const bool whole_sectors = cdb[9] == scsi::kReadCdWholeSector;
  const std::size_t pointers = cdb[9] == scsi::kReadCdUserDataC2 ? cd::kC2PointersSize : 0;
  const std::uint32_t first = load_be32(cdb.data() + 2);
  // The transfer length is 24 bits.
  const std::uint32_t count = load_be32(cdb.data() + 5) & 0xFFFFFF;
  std::size_t at = 0;
  for (std::uint32_t lba = first; lba - first < count; ++lba) {
    const disc::Track* track = disc().track_at(lba);
    if (track == nullptr) return scsi::sense_key::kIllegalRequest;
    // The whole frame of an audio sector either way; of a data sector its 2,048 user bytes, or
    // all 2,352 bytes when whole sectors are asked for.
    const bool whole = whole_sectors || !disc::is_data(track->mode);
    const std::size_t size = whole ? kRawSectorSize : kUserDataSize;
    if (at + size + pointers > data.size()) return scsi::sense_key::kIllegalRequest;
    if (!disc::is_data(track->mode) && pointers == 0) {
      // A run of audio frames of one track comes from its file in one read.
      const std::uint32_t run = std::min(count - (lba - first), track->end() - lba);
      if (at + std::size_t{run} * kRawSectorSize > data.size()) {
        return scsi::sense_key::kIllegalRequest;
      }
      if (!reader_->read_sectors(lba, run, data.subspan(at, std::size_t{run} * kRawSectorSize))) {
        return scsi::sense_key::kMediumError;
      }
      for (std::uint32_t k = 0; k < run; ++k, at += kRawSectorSize) {
        bool flagged = false;
        if (!faults_.read(lba + k, data.subspan(at).first<kRawSectorSize>(), flagged)) {
          return scsi::sense_key::kMediumError;
        }
      }
      lba += run - 1;
      continue;
    }
    const bool read = whole
                          ? read_whole_sector(*track, lba, data.subspan(at).first<kRawSectorSize>())
                          : reader_->read_user_data(lba, data.subspan(at, size));
    bool flagged = false;
    if (!read || (whole && !faults_.read(lba, data.subspan(at).first<kRawSectorSize>(), flagged))) {
      return scsi::sense_key::kMediumError;
    }
    at += size;
    if (pointers != 0) std::fill_n(data.begin() + at, pointers, flagged ? 0xFF : 0x00);
    at += pointers;
  }
  return std::nullopt;
}

std::ptrdiff_t EmulatedDisc::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  std::uint8_t sector[kUserDataSize];
  while (done < out.size()) {
    const std::uint64_t position = offset + done;
    if (position / kUserDataSize > UINT32_MAX) break;
    const auto lba = static_cast<std::uint32_t>(position / kUserDataSize);
    const disc::Track* track = disc().track_at(lba);
    if (track != nullptr && track->mode == disc::TrackMode::Mode1Cooked &&
        position % kUserDataSize == 0 && out.size() - done >= kUserDataSize) {
      // Whole cooked sectors to the end of the track, or of what is asked, in one read.
      const auto count = static_cast<std::uint32_t>(
          std::min<std::uint64_t>((out.size() - done) / kUserDataSize, track->end() - lba));
      if (!reader_->read_sectors(lba, count, out.subspan(done, count * kUserDataSize))) break;
      done += count * kUserDataSize;
      continue;
    }
    if (!reader_->read_user_data(lba, sector)) break;
    const std::size_t within = position % kUserDataSize;
    const std::size_t taken = std::min(out.size() - done, kUserDataSize - within);
    std::memcpy(out.data() + done, sector + within, taken);
    done += taken;
  }
  return static_cast<std::ptrdiff_t>(done);
}

}  // namespace grelm::platform
