// The driver frame: module entry, start-up, the asynchronous events of the I/O supervisor and
// the lookup of virtual drives by letter.
#include "GRELM98/driver.h"

#include <cstring>

#include "facts/registry_names.h"

namespace grelm98 {
namespace {

constexpr std::uint32_t kLoadGroup = 0x00080000;
// The device flags a configured drive gains: removable, its medium uncertain and changed.
constexpr std::uint32_t kConfigFlags =
    DCB_DEV_UNCERTAIN_MEDIA | DCB_DEV_REMOVABLE | DCB_DEV_MEDIA_CHANGED;
static_assert(kConfigFlags == 0x00014004);
// What the request routine demands of the requests the supervisor passes down to it, added to
// the drive's own demands when the routine joins the calldown chain.
constexpr std::uint32_t kRequestRoutineDemands = 0x005F0904;
constexpr std::uint32_t kMaxTransfer = 32768;
constexpr std::uint16_t kMaxSgElements = 16;
constexpr std::uint32_t kAepSlots = 30;

void copy_text(char* field, const char* text, std::size_t size) { std::memcpy(field, text, size); }

std::uint32_t control_entry(std::uint32_t message, void* params) {
  return Driver::instance().control(message, params);
}

void event_entry(AepHeader* aep) { Driver::instance().async_event(aep); }

void request_entry(Iop* iop) { Driver::instance().request(iop); }

}  // namespace

Driver& Driver::instance() {
  static Driver driver;
  return driver;
}

Driver::Driver() {
  copy_text(ddb_.name, "GRELM98 ", sizeof(ddb_.name));
  ddb_.sdk_version = 0x040A;
  ddb_.device_number = 0;
  ddb_.major_version = 1;
  ddb_.minor_version = 0;
  ddb_.init_order = 0x80000000;
  ddb_.control_proc = control_entry;
  ddb_.reference_data = &drp_;

  copy_text(drp_.eyecatch, "XXXXXXXX", sizeof(drp_.eyecatch));
  drp_.load_group = kLoadGroup;
  drp_.aer = event_entry;
  drp_.ilb = &ilb_;
  copy_text(drp_.ascii_name, "Tessal Group PDR", sizeof(drp_.ascii_name));
}

const Ddb* Driver::attach(const VxdServices* services) {
  services_ = services;
  images_.emplace(*services);
  return &ddb_;
}

std::uint32_t Driver::control(std::uint32_t message, void* params) {
  switch (message) {
    case SYS_DYNAMIC_DEVICE_INIT:
      return start_up() ? VXD_SUCCESS : VXD_FAILURE;
    case SYS_DYNAMIC_DEVICE_EXIT:
      shut_down();
      return VXD_SUCCESS;
    case W32_DEVICEIOCONTROL:
      return control_request(*static_cast<DiocParams*>(params));
    default:
      return VXD_SUCCESS;
  }
}

void Driver::read_drives_wanted() {
  drives_wanted_ = 1;
  VmmHkey key = 0;
  if (services_->reg_open_key(VMM_HKEY_LOCAL_MACHINE, grelm::platform::kDriverSettingsKey, &key) !=
      VMM_ERROR_SUCCESS) {
    return;
  }
  std::uint8_t value[4] = {};
  std::uint32_t type = 0;
  std::uint32_t size = sizeof(value);
  const bool read = services_->reg_query_value_ex(key, grelm::platform::kDrivesWantedValue, &type,
                                                  value, &size) == VMM_ERROR_SUCCESS &&
                    size == sizeof(value);
  const std::uint32_t wanted = read ? std::uint32_t{value[0]} | std::uint32_t{value[1]} << 8 |
                                          std::uint32_t{value[2]} << 16 |
                                          std::uint32_t{value[3]} << 24
                                    : 0;
  drives_wanted_ = wanted == 0 ? 1 : (wanted > kMaxDrives ? kMaxDrives : wanted);
  services_->reg_close_key(key);
}

bool Driver::allocate_records() {
  const std::size_t bytes = sizeof(DriveRecord) * drives_wanted_;
  const auto pages = static_cast<std::uint32_t>(bytes / VMM_PAGE_SIZE + 1);
  void* memory = services_->page_allocate(pages, PG_SYS, PAGEZEROINIT | PAGELOCKEDIFDP);
  if (memory == nullptr) return false;
  records_ = static_cast<DriveRecord*>(memory);
  for (std::uint32_t unit = 0; unit < drives_wanted_; ++unit) {
    DriveRecord& r = records_[unit];
    r.file_handle = 0;
    r.disc = nullptr;
    r.medium_changed = 0;
    r.lock_count = 0;
    empty_blocks(r);
    r.dcb = nullptr;
  }
  return true;
}

bool Driver::start_up() {
  if (services_ == nullptr) return false;
  read_drives_wanted();
  drives_configured_ = 0;
  if (!allocate_records()) return false;
  drp_.reg_result = 0;
  services_->ios_register(&drp_);
  return drp_.reg_result == DRP_REMAIN_RESIDENT;
}

void Driver::shut_down() {
  if (records_ == nullptr) return;
  for (std::uint32_t unit = 0; unit < drives_wanted_; ++unit) images_->close_image(records_[unit]);
  services_->page_free(records_);
  records_ = nullptr;
  drives_configured_ = 0;
}

void Driver::async_event(AepHeader* aep) {
  using Handler = std::uint16_t (Driver::*)(AepHeader*);
  static constexpr auto kHandlers = [] {
    std::array<Handler, kAepSlots> table{};
    table[AEP_INITIALIZE] = &Driver::on_initialize;
    table[AEP_BOOT_COMPLETE] = &Driver::on_boot_complete;
    table[AEP_CONFIG_DCB] = &Driver::on_config_dcb;
    table[AEP_UNCONFIG_DCB] = &Driver::on_unconfig_dcb;
    table[AEP_DEVICE_INQUIRY] = &Driver::on_device_inquiry;
    table[AEP_UNINITIALIZE] = &Driver::on_uninitialize;
    return table;
  }();
  const Handler handler = aep->func < kAepSlots ? kHandlers[aep->func] : nullptr;
  aep->result =
      handler != nullptr ? (this->*handler)(aep) : static_cast<std::uint16_t>(AEP_FAILURE);
}

std::uint16_t Driver::on_initialize(AepHeader*) {
  // The block is never used; the event only checks that the supervisor can hand one out.
  IspCreateDcb isp{};
  isp.header.func = ISP_CREATE_DCB;
  isp.dcb_size = 32;
  ilb_.service_rtn(&isp.header);
  return isp.header.result == ISP_SUCCESS && isp.dcb != nullptr ? AEP_SUCCESS : AEP_FAILURE;
}

std::uint16_t Driver::on_boot_complete(AepHeader*) {
  return drives_configured_ > 0 ? AEP_SUCCESS : AEP_FAILURE;
}

std::uint16_t Driver::on_device_inquiry(AepHeader* aep) {
  Dcb* dcb = reinterpret_cast<AepInquiry*>(aep)->dcb;
  if (dcb->unit_on_ctl >= drives_wanted_) return AEP_NO_MORE_DEVICES;
  dcb->device_type = DCB_TYPE_CDROM;
  copy_text(dcb->vendor_id, kVendor, sizeof(dcb->vendor_id));
  copy_text(dcb->product_id, kProduct, sizeof(dcb->product_id));
  copy_text(dcb->rev_level, kRevision, sizeof(dcb->rev_level));
  return AEP_SUCCESS;
}

std::uint16_t Driver::on_config_dcb(AepHeader* aep) {
  Dcb* dcb = reinterpret_cast<AepDcbConfig*>(aep)->dcb;
  if (drives_configured_ >= drives_wanted_) return AEP_FAILURE;
  dcb->device_type = DCB_TYPE_CDROM;
  dcb->device_flags |= kConfigFlags;
  // Each read decodes into a block of its own, so reads of a drive may go on together.
  dcb->device_flags2 |= DCB_DEV2_OVERLAPPING_READS;
  dcb->max_xfer_len = kMaxTransfer;
  dcb->sector_count_lo = 0;
  dcb->sector_count_hi = 0;
  dcb->block_size = grelm::image::kDataSectorSize;
  dcb->heads = 1;
  dcb->cylinders = 1;
  dcb->sectors_per_track = 1;
  dcb->bus_type = 0;
  dcb->max_sg_elements = kMaxSgElements;
  dcb->apparent_blk_size = grelm::image::kDataSectorSize;
  dcb->reports_media_change = 1;
  dcb->port_specific = drives_configured_;
  records_[drives_configured_].dcb = dcb;

  IspInsertCalldown isp{};
  isp.header.func = ISP_INSERT_CALLDOWN;
  isp.dcb = dcb;
  isp.request = request_entry;
  isp.ddb = aep->ddb;
  isp.load_group = aep->lgn;
  isp.expansion_length = 0;
  isp.demand_flags = dcb->demand_flags | kRequestRoutineDemands;
  ilb_.service_rtn(&isp.header);
  if (isp.header.result != ISP_SUCCESS) return AEP_FAILURE;
  ++drives_configured_;
  return AEP_SUCCESS;
}

std::uint16_t Driver::on_unconfig_dcb(AepHeader* aep) {
  Dcb* dcb = reinterpret_cast<AepDcbConfig*>(aep)->dcb;
  if (dcb->port_specific < drives_wanted_) images_->close_image(records_[dcb->port_specific]);
  if ((dcb->device_flags & DCB_DEV_PHYSICAL) != 0 &&
      std::memcmp(dcb->vendor_id, kVendor, sizeof(kVendor)) == 0 && drives_configured_ > 0) {
    --drives_configured_;
  }
  return AEP_SUCCESS;
}

std::uint16_t Driver::on_uninitialize(AepHeader*) { return AEP_SUCCESS; }

Dcb* Driver::dcb_of_drive_index(std::uint32_t drive_index) {
  IspGetDcb isp{};
  isp.header.func = ISP_GET_DCB;
  isp.drive = drive_index;
  ilb_.service_rtn(&isp.header);
  return isp.header.result == ISP_SUCCESS ? isp.dcb : nullptr;
}

std::optional<std::uint32_t> Driver::unit_of_letter(std::uint32_t letter) {
  const std::uint32_t upper = letter & 0xFF;
  if (upper < 'A' || upper > 'Z') return std::nullopt;
  const Dcb* dcb = dcb_of_drive_index(upper - 'A');
  if (dcb == nullptr || std::memcmp(dcb->vendor_id, kVendor, sizeof(kVendor)) != 0 ||
      std::memcmp(dcb->product_id, kProduct, sizeof(kProduct)) != 0 ||
      dcb->port_specific >= drives_configured_) {
    return std::nullopt;
  }
  return dcb->port_specific;
}

}  // namespace grelm98

extern "C" __attribute__((visibility("default"))) const Ddb* vxd_attach(
    const VxdServices* services) {
  return grelm98::Driver::instance().attach(services);
}
