// The general codecs through their libraries.
#include "facts/disc/chd/chd_codecs.h"

#include <FLAC/stream_decoder.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

#include "facts/byte_order.h"

namespace grelm::disc::chd {

// Each decoder takes a whole input span and succeeds only when its output span has been filled;
// input left over is no failure. inflate_raw and decode_lzma hand both spans straight to their
// libraries. decode_flac drives libFLAC through callbacks that share one FlacInput: read_input
// feeds a stream header made here and then the frames, write_samples stores what comes out, and a
// misfit frame or note_error sets a flag that ends the loop. No state outlives a call, and a
// failed call may leave the output partly written.
bool inflate_raw(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  // zlib counts in uInt, so a larger span would be cut short by the casts below.
  if (in.size() > UINT_MAX || out.size() > UINT_MAX) return false;
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or checksum around the data.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // Full output counts even when the end of the deflate stream was not reached, which Z_FINISH
  // reports as Z_OK or Z_BUF_ERROR. Damaged data gives another result and fails.
  const bool filled =
      stream.avail_out == 0 && (result == Z_STREAM_END || result == Z_OK || result == Z_BUF_ERROR);
  inflateEnd(&stream);
  return filled;
}

bool decode_lzma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  lzma_options_lzma options{};
  // The dictionary need only hold what one hunk decodes to.
  options.dict_size =
      std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, static_cast<std::uint32_t>(out.size()));
  // Raw LZMA carries no properties of its own, so these three must equal the ones the data was
  // packed with.
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  const std::array<lzma_filter, 2> filters = {
      lzma_filter{LZMA_FILTER_LZMA1, &options},
      lzma_filter{LZMA_VLI_UNKNOWN, nullptr},
  };
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&stream, filters.data()) != LZMA_OK) return false;
  stream.next_in = in.data();
  stream.avail_in = in.size();
  stream.next_out = out.data();
  stream.avail_out = out.size();
  // No end mark: the data ends where the hunk is full.
  lzma_ret result = LZMA_OK;
  // Either side running out ends the loop; whether the output was filled is judged afterwards.
  while (result == LZMA_OK && stream.avail_out != 0 && stream.avail_in != 0) {
    result = lzma_code(&stream, LZMA_RUN);
  }
  const bool filled = stream.avail_out == 0 && (result == LZMA_OK || result == LZMA_STREAM_END);
  lzma_end(&stream);
  return filled;
}

namespace {

constexpr std::uint32_t kSampleRate = 44100;
constexpr unsigned kChannels = 2;
constexpr unsigned kBitsPerSample = 16;
constexpr std::size_t kStreamHeadSize = 4 + 4 + 34;  // "fLaC", a block header, STREAMINFO

// The stream header the frames lack: "fLaC" and one STREAMINFO block, the last.
std::array<std::uint8_t, kStreamHeadSize> stream_head(std::uint32_t block_size) {
  // What is not set below stays zero: the frame sizes, the sample count and the checksum, which
  // FLAC takes as unknown.
  std::array<std::uint8_t, kStreamHeadSize> head{};
  head[0] = 'f';
  head[1] = 'L';
  head[2] = 'a';
  head[3] = 'C';
  head[4] = 0x80;  // last metadata block, of type STREAMINFO
  // The low byte of the block's 24-bit length.
  head[7] = 34;
  std::uint8_t* info = &head[8];
  store_be16(info, static_cast<std::uint16_t>(block_size));
  store_be16(info + 2, static_cast<std::uint16_t>(block_size));
  // Sample rate (20 bits), channels - 1 (3), bits per sample - 1 (5), then 36 bits of count.
  info[10] = static_cast<std::uint8_t>(kSampleRate >> 12);
  // 44100 is 0xAC44, so info[10] is 0x0A and info[11] 0xC4; its last 4 bits join the channels in
  // info[12] as 0x42, and info[13] is 0xF0.
  info[11] = static_cast<std::uint8_t>(kSampleRate >> 4);
  info[12] = static_cast<std::uint8_t>(((kSampleRate & 0xF) << 4) | ((kChannels - 1) << 1) |
                                       ((kBitsPerSample - 1) >> 4));
  info[13] = static_cast<std::uint8_t>(((kBitsPerSample - 1) & 0xF) << 4);
  return head;
}

struct FlacInput {
  std::vector<std::uint8_t> bytes;  // the stream header, then the frames
  std::size_t position = 0;
  std::span<std::uint8_t> out;
  std::size_t written = 0;
  bool failed = false;
};

FLAC__StreamDecoderReadStatus read_input(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                         std::size_t* bytes, void* data) {
  auto* input = static_cast<FlacInput*>(data);
  // libFLAC passes the room in its buffer and expects the count delivered in the same variable.
  const std::size_t taken = std::min(*bytes, input->bytes.size() - input->position);
  std::copy_n(input->bytes.data() + input->position, taken, buffer);
  input->position += taken;
  *bytes = taken;
  return taken == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                    : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// Needed by FLAC__stream_decoder_get_decode_position, which takes this position and subtracts what
// the decoder has buffered but not used.
FLAC__StreamDecoderTellStatus tell_input(const FLAC__StreamDecoder*, FLAC__uint64* offset,
                                         void* data) {
  *offset = static_cast<const FlacInput*>(data)->position;
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderWriteStatus write_samples(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const channels[], void* data) {
  auto* input = static_cast<FlacInput*>(data);
  const std::size_t bytes = std::size_t{frame->header.blocksize} * kChannels * 2;
  // The span is checked before any sample is stored, so written never exceeds out.size() and the
  // subtraction cannot wrap. A frame of 1,176 samples needs 4,704 bytes.
  if (frame->header.channels != kChannels || frame->header.bits_per_sample != kBitsPerSample ||
      bytes > input->out.size() - input->written) {
    input->failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  std::uint8_t* at = input->out.data() + input->written;
  for (std::uint32_t k = 0; k < frame->header.blocksize; ++k) {
    for (unsigned channel = 0; channel < kChannels; ++channel, at += 2) {
      store_be16(at, static_cast<std::uint16_t>(channels[channel][k]));
    }
  }
  input->written += bytes;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// libFLAC reports a lost sync or a bad frame checksum here and may then carry on, so the flag is
// what makes decode_flac give up.
void note_error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
  static_cast<FlacInput*>(data)->failed = true;
}

struct DecoderDelete {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

}  // namespace

std::optional<std::size_t> decode_flac(std::span<const std::uint8_t> in,
                                       std::span<std::uint8_t> out) {
  // The frames' block size: a quarter of the bytes in samples, halved down to 2,048 or less.
  std::size_t block_size = out.size() / (kChannels * 2);
  while (block_size > 2048) block_size /= 2;
  // FLAC allows no block under 16 samples; this refuses output of less than 64 bytes, empty output
  // included.
  if (block_size < 16) return std::nullopt;
  FlacInput input;
  const auto head = stream_head(static_cast<std::uint32_t>(block_size));
  input.bytes.resize(head.size() + in.size());
  std::copy(head.begin(), head.end(), input.bytes.begin());
  std::copy(in.begin(), in.end(), input.bytes.begin() + head.size());
  input.out = out;
  const std::unique_ptr<FLAC__StreamDecoder, DecoderDelete> decoder(FLAC__stream_decoder_new());
  if (!decoder ||
      FLAC__stream_decoder_init_stream(decoder.get(), read_input, nullptr, tell_input, nullptr,
                                       nullptr, write_samples, nullptr, note_error,
                                       &input) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    return std::nullopt;
  }
  // The first turn reads the stream header and stores nothing; later turns take a frame each.
  // Stopping as soon as the output is full keeps the decoder from parsing bytes after the last
  // frame as another one.
  while (input.written < out.size() && !input.failed) {
    if (!FLAC__stream_decoder_process_single(decoder.get()) ||
        FLAC__stream_decoder_get_state(decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM) {
      break;
    }
  }
  FLAC__uint64 position = 0;
  // The position counts the made-up header too, so its 42 bytes come off: a position of 5,042
  // means 5,000 bytes of `in` were used.
  if (input.failed || input.written != out.size() ||
      !FLAC__stream_decoder_get_decode_position(decoder.get(), &position) ||
      position < kStreamHeadSize || position - kStreamHeadSize > in.size()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(position - kStreamHeadSize);
}

}  // namespace grelm::disc::chd
