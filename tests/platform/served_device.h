// A device server on its own thread for the length of a test.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/device_server.h"

namespace grelm::platform::testing {

// Opens the named device server in the constructor, so a failure is thrown on the caller's thread
// before the second thread exists, and then runs serve() on that thread until destruction.
class ServedDevice {
 public:
  ServedDevice(const std::string& device_name, DeviceRequestHandler handler) {
    std::error_code error;
    server_ = DeviceServer::open(device_name, std::move(handler), error);
    if (!server_) {
      throw std::runtime_error("cannot serve " + device_name + ": " + error.message());
    }
    thread_ = std::thread([this] { server_->serve(); });
  }
  ServedDevice(const ServedDevice&) = delete;
  ServedDevice& operator=(const ServedDevice&) = delete;
  ~ServedDevice() {
    // join() waits for serve() to return, so the stop request has to precede it.
    server_->stop();
    thread_.join();
  }

 private:
  std::unique_ptr<DeviceServer> server_;
  std::thread thread_;
};

}  // namespace grelm::platform::testing
