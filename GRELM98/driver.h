// GRELM98, the port driver of the virtual CD-ROM drives: its driver-wide state and the entry
// points the I/O supervisor calls. The module keeps one Driver; vxd_attach hands it the host's
// services.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "GRELM98/drive_record.h"
#include "GRELM98/image_access.h"
#include "ios/abi/ios.h"
#include "ios/abi/vmm.h"

namespace grelm98 {

inline constexpr std::uint32_t kMaxDrives = 23;
inline constexpr char kVendor[8] = {'T', 'e', 's', 's', 'a', 'l', ' ', ' '};
inline constexpr char kProduct[16] = {'V', 'i', 'r', 't', 'u', 'a', 'l', ' ',
                                      'C', 'D', 'R', 'O', 'M', ' ', ' ', ' '};
inline constexpr char kRevision[4] = {'0', '0', '0', '1'};

class Driver {
 public:
  // The module's driver.
  static Driver& instance();

  const Ddb* attach(const VxdServices* services);

  // VMM control messages.
  std::uint32_t control(std::uint32_t message, void* params);
  // IOS asynchronous events.
  void async_event(AepHeader* aep);
  // The request routine at the bottom of every virtual drive's calldown chain.
  void request(Iop* iop);

  // Unit index of the virtual drive with this letter, or nothing.
  std::optional<std::uint32_t> unit_of_letter(std::uint32_t letter);
  Dcb* dcb_of_drive_index(std::uint32_t drive_index);
  DriveRecord& record(std::uint32_t unit) { return records_[unit]; }
  ImageAccess& images() { return *images_; }
  Ilb& ilb() { return ilb_; }
  const Ddb& ddb() const { return ddb_; }

  std::uint32_t drives_wanted() const { return drives_wanted_; }
  std::uint32_t drives_configured() const { return drives_configured_; }

 private:
  Driver();
  bool start_up();
  void read_drives_wanted();
  bool allocate_records();
  void shut_down();

  // W32_DeviceIoControl: kAnswerDone, kAnswerImageRefused for an insert that left the drive
  // empty, kAnswerUnknownRequest for codes outside the protocol. The bytes delivered by the
  // sector reads go to the returned byte count.
  std::uint32_t control_request(const DiocParams& params);
  std::uint32_t insert_image(const DiocParams& params);
  std::uint32_t eject_image(const DiocParams& params);
  std::uint32_t query_image(const DiocParams& params);
  std::uint32_t identify_drive(const DiocParams& params);
  // Block size × requested count when the sector is in the output, else 0.
  std::uint32_t read_any_sector(const DiocParams& params);
  // The bytes delivered: whole raw sectors up to the first that cannot be read.
  std::uint32_t read_raw_sectors(const DiocParams& params);
  void eject_image_of(DriveRecord& drive);
  void report_media_change(DriveRecord& record);

  // The request routine's parts.
  void read(Iop* iop, DriveRecord& record);
  void media_check(Iop* iop, DriveRecord& record);
  void eject_media(Iop* iop, DriveRecord& record);
  void ioctl(Iop* iop, DriveRecord& record);

  std::uint16_t on_initialize(AepHeader* aep);
  std::uint16_t on_boot_complete(AepHeader* aep);
  std::uint16_t on_config_dcb(AepHeader* aep);
  std::uint16_t on_unconfig_dcb(AepHeader* aep);
  std::uint16_t on_device_inquiry(AepHeader* aep);
  std::uint16_t on_uninitialize(AepHeader* aep);

  Ddb ddb_{};
  Drp drp_{};
  Ilb ilb_{};
  const VxdServices* services_ = nullptr;
  std::optional<ImageAccess> images_;
  std::uint32_t drives_wanted_ = 1;
  std::uint32_t drives_configured_ = 0;
  DriveRecord* records_ = nullptr;
};

}  // namespace grelm98
