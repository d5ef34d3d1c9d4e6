// Feeds hostile bytes to both ends of the device control protocol: the header parsers, whose
// accepted messages must encode back to the same bytes, and a live device server, which must
// answer or drop every connection without ever giving its handler a buffer it did not announce.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/device_protocol.h"
#include "platform/device_server.h"

namespace {

using grelm::platform::DeviceAnswer;
using grelm::platform::DeviceServer;
using grelm::platform::encode_request;
using grelm::platform::encode_response;
using grelm::platform::kMaxDeviceBufferSize;
using grelm::platform::kRequestHeaderSize;
using grelm::platform::kResponseHeaderSize;
using grelm::platform::parse_request_header;
using grelm::platform::parse_response_header;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_request_parser(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRequestHeaderSize) return;
  const auto header = parse_request_header(bytes.first(kRequestHeaderSize));
  if (!header) return;
  require(header->input_length <= kMaxDeviceBufferSize);
  require(header->output_length <= kMaxDeviceBufferSize);
  const auto body = bytes.subspan(kRequestHeaderSize);
  if (body.size() != header->body_size()) return;
  const auto encoded = encode_request(header->code, body.first(header->input_length),
                                      body.subspan(header->input_length));
  require(encoded && std::equal(encoded->begin(), encoded->end(), bytes.begin(), bytes.end()));
}

void check_response_parser(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kResponseHeaderSize) return;
  const auto output = bytes.subspan(kResponseHeaderSize);
  const auto header = parse_response_header(bytes.first(kResponseHeaderSize),
                                            static_cast<std::uint32_t>(output.size()));
  if (!header) return;
  require(header->answer.bytes_returned <= output.size());
  const std::vector<std::uint8_t> encoded = encode_response(header->answer, output);
  require(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()));
}

// The handler sees exactly what the header announced, with a zero after the input; it claims
// to return more bytes than the output holds, which the server must cap.
DeviceAnswer checking_handler(std::uint32_t, std::span<const std::uint8_t> input,
                              std::span<std::uint8_t> output) {
  require(input.size() <= kMaxDeviceBufferSize && output.size() <= kMaxDeviceBufferSize);
  require(input.data()[input.size()] == 0);
  for (std::uint8_t& byte : output) byte = static_cast<std::uint8_t>(~byte);
  return {static_cast<std::uint32_t>(input.size()), static_cast<std::uint32_t>(output.size() + 1)};
}

struct LiveServer {
  std::unique_ptr<DeviceServer> server;
  std::thread thread;
  std::string socket_path;
};

// The system root of the server, a private folder that goes when the process ends.
std::string& server_folder() {
  static std::string& folder = *new std::string;
  return folder;
}

void remove_server_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(server_folder(), ignored);
}

// Never destroyed: its detached serving thread may still be answering when the process exits.
LiveServer& live_server() {
  static LiveServer& live = *new LiveServer([] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "grelm-fuzz-device-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr);
    server_folder() = pattern;
    std::atexit(remove_server_folder);
    const char* folder = pattern.c_str();
    ::setenv("GRELM_SYSROOT", folder, 1);
    std::error_code error;
    LiveServer started;
    started.server = DeviceServer::open("\\\\.\\GRELM98", checking_handler, error);
    require(started.server != nullptr);
    started.socket_path = std::string(folder) + "/devices/GRELM98";
    started.thread = std::thread([server = started.server.get()] { server->serve(); });
    started.thread.detach();
    return started;
  }());
  return live;
}

void send_to_server(std::span<const std::uint8_t> bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  require(fd >= 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  live_server().socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  require(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
  // The server may close early on a bad header; later bytes then go nowhere.
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::uint8_t answer[4096];
  while (::recv(fd, answer, sizeof answer, 0) > 0) {
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check_request_parser(bytes);
  check_response_parser(bytes);
  send_to_server(bytes);
  return 0;
}
