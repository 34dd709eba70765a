#pragma once
// The unsigned variable-length integer of the V2X payloads: one to four
// bytes, the first three carrying 7 bits each (lowest group first, bit 7
// set when another byte follows), a fourth carrying 8 bits and ending the
// number; so at most 29 bits. The bit reader offers only the signed form.

#include <cstdint>

class BitReader;

namespace quor {

// False when the first byte, or a byte that the continuation flag
// announces, is missing; bytes read before that stay consumed.
bool readVarUInt32(BitReader& reader, uint32_t* out);

}  // namespace quor
