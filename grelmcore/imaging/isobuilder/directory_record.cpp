// The fixed part of a directory record.
#include "grelmcore/imaging/isobuilder/directory_record.h"

#include <algorithm>

#include "grelmcore/imaging/isobuilder/both_endian.h"

namespace grelm::iso {

// Fills the fixed bytes before an identifier at set offsets: a both-order 32-bit field takes eight
// bytes, so the extent at 2 puts the data length at 10 and the date at 18.
void write_record_head(std::uint8_t* out, const RecordHead& head) {
  out[0] = head.length;
  out[1] = 0;
  store_both32(out + 2, head.extent);
  store_both32(out + 10, head.data_length);
  std::copy(head.date.begin(), head.date.end(), out + 18);
  out[25] = head.directory ? 2 : 0;
  out[26] = 0;
  out[27] = 0;
  store_both16(out + 28, 1);
  out[32] = head.identifier_length;
}

}  // namespace grelm::iso
