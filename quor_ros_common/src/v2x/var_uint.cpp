/*
 * Assembles the integer in a local variable, one byte per loop pass, and stores it in out only on
 * success.
 */
#include "v2x/var_uint.h"

#include "bits/bit_reader.h"

namespace quor {

bool readVarUInt32(BitReader& reader, uint32_t* out) {
  uint32_t value = 0;
  for (int index = 0; index < 4; ++index) {
    uint8_t byte = 0;
    if (!reader.readBytes(&byte, 1))
      return false;
    if (index == 3) {
      // No mask: bit 7 is data here and lands in bit 28.
      value |= uint32_t(byte) << 21;
      break;
    }
    value |= uint32_t(byte & 0x7F) << (7 * index);
    if (!(byte & 0x80))
      break;
  }
  *out = value;
  return true;
}

}  // namespace quor
