// The VMM and ring-0 services a port driver is handed: the machine's registry, locked zeroed
// pages and ring-0 file I/O on the host's files. Handles are small numbers the host owns, so a
// driver never sees a host pointer or descriptor.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "facts/unique_fd.h"
#include "ios/abi/vmm.h"

namespace grelm::ios {

class VmmServices {
 public:
  VmmServices();
  ~VmmServices();
  VmmServices(const VmmServices&) = delete;
  VmmServices& operator=(const VmmServices&) = delete;

  // The table handed to drivers; its functions reach this object through current().
  const VxdServices& table() const { return table_; }
  // Makes this the object the table's functions work on.
  void make_current();
  // The IOS_Register handler, set by the supervisor.
  void set_register_handler(void (*handler)(Drp* drp)) { table_.ios_register = handler; }

  std::size_t open_files() const;

  // Files the host opened and checked itself, for the driver it calls next on this thread (an
  // image, or a disc file and the files it names): while this lives, the driver's open of a path
  // one was handed for gets that file instead of the path being looked up again, and every other
  // open on this thread is refused. What the driver did not take is closed when this ends.
  class HandedFile {
   public:
    ~HandedFile();
    HandedFile(const HandedFile&) = delete;
    HandedFile& operator=(const HandedFile&) = delete;

   private:
    friend class VmmServices;
    explicit HandedFile(VmmServices& vmm) : vmm_(vmm) {}
    VmmServices& vmm_;
  };
  struct Handed {
    std::string path;
    UniqueFd file;  // invalid once the driver took it
  };
  [[nodiscard]] HandedFile hand_over(std::vector<Handed> files);

  // Answers a DWORD value of HKEY_LOCAL_MACHINE with `value` whatever the registry holds, the
  // key counting as present: how the host tells a driver what another personality stores
  // elsewhere.
  void override_dword(std::string key, std::string name, std::uint32_t value);

 private:
  static VmmServices& current();

  static std::uint32_t reg_open_key(VmmHkey key, const char* subkey, VmmHkey* opened);
  static std::uint32_t reg_query_value_ex(VmmHkey key, const char* name, std::uint32_t* type,
                                          void* data, std::uint32_t* size);
  static std::uint32_t reg_close_key(VmmHkey key);
  static void* page_allocate(std::uint32_t pages, std::uint32_t type, std::uint32_t flags);
  static void page_free(void* pages);
  static std::uint32_t ring0_file_io(std::uint32_t function, R0FileIo* io);

  std::uint32_t open_file(R0FileIo& io);
  std::uint32_t read_file(R0FileIo& io);
  std::uint32_t close_file(R0FileIo& io);
  std::uint32_t file_size(R0FileIo& io);
  // The file handed over on this thread for `path`, else an invalid one;
  // nothing when none was handed over here.
  std::optional<UniqueFd> take_handed_file(const char* path);

  VxdServices table_{};
  mutable std::mutex mutex_;
  std::map<VmmHkey, std::string> keys_;      // open key handles and their paths
  std::map<std::uint32_t, UniqueFd> files_;  // ring-0 handles and their descriptors
  std::map<void*, std::size_t> pages_;       // page allocations and their sizes
  std::map<std::thread::id, std::vector<Handed>>
      handed_;  // files handed over, by the thread they are for
  struct Override {
    std::string key;
    std::string name;
    std::uint32_t value;
  };
  const Override* override_of(std::string_view key, std::string_view name) const;

  std::vector<Override> overrides_;
  VmmHkey next_key_ = 1;
  std::uint32_t next_file_ = 1;
};

}  // namespace grelm::ios
