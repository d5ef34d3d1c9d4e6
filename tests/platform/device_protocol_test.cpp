// The wire form of device control requests: what is encoded, and which headers are refused.
#include "platform/device_protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "facts/byte_order.h"
#include "tests/platform/case_name.h"

namespace grelm::platform {
namespace {

std::array<std::uint8_t, kRequestHeaderSize> request_header(std::uint32_t code,
                                                            std::uint32_t input_length,
                                                            std::uint32_t output_length) {
  std::array<std::uint8_t, kRequestHeaderSize> header{};
  store_le32(&header[0], code);
  store_le32(&header[4], input_length);
  store_le32(&header[8], output_length);
  return header;
}

TEST(DeviceProtocolTest, RequestCarriesHeaderInputThenOutput) {
  const std::vector<std::uint8_t> input{'/', 'a'};
  const std::vector<std::uint8_t> output{'E', 0, 0, 0};
  const std::optional<std::vector<std::uint8_t>> message = encode_request(101, input, output);
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, (std::vector<std::uint8_t>{101, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, '/', 'a',
                                                 'E', 0, 0, 0}));
  const std::optional<RequestHeader> header =
      parse_request_header(std::span(*message).first(kRequestHeaderSize));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->code, 101u);
  EXPECT_EQ(header->input_length, 2u);
  EXPECT_EQ(header->output_length, 4u);
  EXPECT_EQ(header->body_size(), 6u);
}

TEST(DeviceProtocolTest, ResponseCarriesResultBytesReturnedLengthAndOutput) {
  const std::vector<std::uint8_t> output{1, 2, 3};
  const std::vector<std::uint8_t> message = encode_response({0x2a, 2}, output);
  EXPECT_EQ(message, (std::vector<std::uint8_t>{0x2a, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
  const std::optional<ResponseHeader> header =
      parse_response_header(std::span(message).first(kResponseHeaderSize), 3);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->answer, (DeviceAnswer{0x2a, 2}));
}

TEST(DeviceProtocolTest, NoMoreBytesAreReturnedThanTheOutputHolds) {
  const std::vector<std::uint8_t> encoded = encode_response({0, 41}, std::vector<std::uint8_t>(40));
  EXPECT_EQ(load_le32(&encoded[4]), 40u) << "the server caps what a handler claims";
  std::vector<std::uint8_t> claimed(kResponseHeaderSize);
  store_le32(&claimed[4], 41);
  store_le32(&claimed[8], 40);
  EXPECT_FALSE(parse_response_header(claimed, 40)) << "the client refuses more than it asked";
  store_le32(&claimed[4], 40);
  EXPECT_TRUE(parse_response_header(claimed, 40));
}

TEST(DeviceProtocolTest, BuffersOverTheLimitAreNotEncoded) {
  const std::vector<std::uint8_t> largest(kMaxDeviceBufferSize);
  const std::vector<std::uint8_t> too_large(kMaxDeviceBufferSize + 1);
  EXPECT_TRUE(encode_request(1, largest, largest));
  EXPECT_FALSE(encode_request(1, too_large, {}));
  EXPECT_FALSE(encode_request(1, {}, too_large));
}

struct HeaderCase {
  const char* name;
  std::uint32_t input_length;
  std::uint32_t output_length;
  bool accepted;
};

class RequestHeaderLimitTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RequestHeaderLimitTest, LengthsAreBounded) {
  const HeaderCase& c = GetParam();
  const auto header = request_header(103, c.input_length, c.output_length);
  EXPECT_EQ(parse_request_header(header).has_value(), c.accepted);
}

constexpr std::uint32_t kLimit = kMaxDeviceBufferSize;

INSTANTIATE_TEST_SUITE_P(Lengths, RequestHeaderLimitTest,
                         ::testing::Values(HeaderCase{"Empty", 0, 0, true},
                                           HeaderCase{"BothAtLimit", kLimit, kLimit, true},
                                           HeaderCase{"InputOverLimit", kLimit + 1, 0, false},
                                           HeaderCase{"OutputOverLimit", 0, kLimit + 1, false},
                                           HeaderCase{"LargestNumbers", 0xFFFFFFFF, 0xFFFFFFFF,
                                                      false}),
                         testing::case_name<HeaderCase>);

TEST(DeviceProtocolTest, HeadersOfAnotherSizeAreRefused) {
  const auto header = request_header(1, 0, 0);
  EXPECT_FALSE(parse_request_header(std::span(header).first(kRequestHeaderSize - 1)));
  const std::vector<std::uint8_t> longer(kRequestHeaderSize + 1);
  EXPECT_FALSE(parse_request_header(longer));
  const std::vector<std::uint8_t> short_response(kResponseHeaderSize - 1);
  EXPECT_FALSE(parse_response_header(short_response, 0));
}

TEST(DeviceProtocolTest, ResponseOfAnotherOutputLengthIsRefused) {
  const std::vector<std::uint8_t> message = encode_response({1, 0}, std::vector<std::uint8_t>(40));
  const auto header = std::span(message).first(kResponseHeaderSize);
  EXPECT_TRUE(parse_response_header(header, 40));
  EXPECT_FALSE(parse_response_header(header, 39));
  EXPECT_FALSE(parse_response_header(header, 810));
}

}  // namespace
}  // namespace grelm::platform
