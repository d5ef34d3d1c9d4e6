// An ASPI module for tests, over the emulated discs of the letter table: one host adapter whose
// targets are the discs' addresses. Execute requests complete on a thread of their own after
// GRELM_TEST_ASPI_DELAY_MS milliseconds (default 1), so callers see them pending first and are
// told of the end through the request's completion event. Built with the tests, never
// installed.
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <variant>

#include "grelmcore/cdaccess/aspi_requests.h"
#include "platform/drive_letters.h"
#include "platform/emulated_disc.h"

namespace {

using namespace grelm;

// The disc at an address, loaded afresh for each request as a drive reads its medium.
std::unique_ptr<platform::EmulatedDisc> disc_at(std::uint8_t adapter, std::uint8_t target,
                                                std::uint8_t lun) {
  if (adapter != 0) return nullptr;
  const platform::DriveLetterTable table = platform::drive_letter_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i] || table[i]->kind != platform::DriveKind::EmulatedCdrom) continue;
    const auto letter = platform::DriveLetter::from_index(i);
    const platform::ScsiAddress address = platform::EmulatedDisc::address_of(letter);
    if (address.target != target || address.lun != lun) continue;
    auto loaded = platform::EmulatedDisc::load(table[i]->target);
    if (auto* disc = std::get_if<std::unique_ptr<platform::EmulatedDisc>>(&loaded)) {
      return std::move(*disc);
    }
  }
  return nullptr;
}

int completion_delay_ms() {
  const char* text = std::getenv("GRELM_TEST_ASPI_DELAY_MS");
  return text != nullptr ? std::atoi(text) : 1;
}

void complete(cd::SrbExecuteScsi* request) {
  auto disc = disc_at(request->header.adapter, request->target, request->lun);
  const bool done =
      disc &&
      disc->execute({request->cdb, request->cdb_length}, platform::DataDirection::In,
                    {request->data, request->data_length}, 5) == platform::ScsiOutcome::Done;
  __atomic_store_n(&request->header.status,
                   done ? cd::aspi_status::kComplete : cd::aspi_status::kError, __ATOMIC_RELEASE);
  const std::uint64_t one = 1;
  if (request->completion_event >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(request->completion_event, &one, sizeof one);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t GetASPI32SupportInfo() {
  return (std::uint32_t{cd::aspi_status::kComplete} << 8) | 1;
}

extern "C" __attribute__((visibility("default"))) std::uint32_t SendASPI32Command(void* srb) {
  auto* header = static_cast<cd::SrbHeader*>(srb);
  switch (header->command) {
    case cd::aspi_command::kHostAdapterInquiry: {
      auto* inquiry = static_cast<cd::SrbHostAdapterInquiry*>(srb);
      if (header->adapter != 0) return header->status = cd::aspi_status::kInvalidAdapter;
      inquiry->adapter_count = 1;
      std::memcpy(inquiry->manager_id, "TEST ASPI MODULE", 16);
      inquiry->unique[3] = 8;
      return header->status = cd::aspi_status::kComplete;
    }
    case cd::aspi_command::kGetDeviceType: {
      auto* query = static_cast<cd::SrbGetDeviceType*>(srb);
      const bool found = disc_at(header->adapter, query->target, query->lun) != nullptr;
      query->device_type = found ? cd::kCdromDeviceType : cd::kUnknownDeviceType;
      return header->status = found ? cd::aspi_status::kComplete : cd::aspi_status::kNoDevice;
    }
    case cd::aspi_command::kExecuteScsi: {
      auto* request = static_cast<cd::SrbExecuteScsi*>(srb);
      header->status = cd::aspi_status::kPending;
      const int delay = completion_delay_ms();
      std::thread([request, delay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        complete(request);
      }).detach();
      return cd::aspi_status::kPending;
    }
    default:
      return header->status = cd::aspi_status::kError;
  }
}
