/*
 * Computes an MD5 digest incrementally. Input is cut into 64-byte blocks, each folded into four
 * chaining words, while an incomplete block waits in the buffer; how full that buffer is follows
 * from the bit count. Finishing sends the padding and the length through the same update path, so
 * it alters the state, and the digest can be read as bytes or hex only afterwards.
 */
#include "digest/md5.h"

#include <cstring>

namespace {

// Per-step shift amounts and sine-derived constants of RFC 1321.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// bits must be 1 to 31, since a shift by 32 is undefined; the shift table holds 4 to 23.
uint32_t rotateLeft(uint32_t value, uint32_t bits) {
  return (value << bits) | (value >> (32 - bits));
}

void storeLittleEndian(uint32_t value, uint8_t* out) {
  out[0] = uint8_t(value);
  out[1] = uint8_t(value >> 8);
  out[2] = uint8_t(value >> 16);
  out[3] = uint8_t(value >> 24);
}

}  // namespace

void Md5::init() {
  _bitCount[0] = 0;
  _bitCount[1] = 0;
  _state[0] = 0x67452301;
  _state[1] = 0xefcdab89;
  _state[2] = 0x98badcfe;
  _state[3] = 0x10325476;
  std::memset(_buffer, 0, sizeof(_buffer));
}

void Md5::update(const void* bytes, uint32_t length) {
  if (length == 0)
    return;
  const auto* input = static_cast<const uint8_t*>(bytes);
  // Bytes already waiting, taken before the count advances: after 70 bytes the low word is 560,
  // and 560 >> 3 masked with 0x3F gives 6.
  uint32_t used = (_bitCount[0] >> 3) & 0x3F;
  const uint32_t lowBits = length << 3;
  _bitCount[0] += lowBits;
  // A sum smaller than its addend has wrapped, so one is carried into the high word.
  if (_bitCount[0] < lowBits)
    _bitCount[1] += 1;
  // Adds the three top bits that the shift by 3 dropped: 2^29 bytes are 2^32 bits, which is 1 in
  // the high word.
  _bitCount[1] += length >> 29;

  uint32_t offset = 0;
  if (used > 0) {
    const uint32_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(_buffer + used, input, take);
    used += take;
    offset = take;
    if (used < 64)
      return;
    _transform(_buffer);
  }
  // Whole blocks are compressed straight from the input. offset stays at or below length, so the
  // unsigned subtraction cannot wrap.
  for (; length - offset >= 64; offset += 64)
    _transform(input + offset);
  if (offset < length)
    std::memcpy(_buffer, input + offset, length - offset);
}

void Md5::finalize() {
  uint8_t count[8];
  // Saved before padding, because the two updates below advance the bit count as well.
  storeLittleEndian(_bitCount[0], count);
  storeLittleEndian(_bitCount[1], count + 4);
  const uint32_t used = (_bitCount[0] >> 3) & 0x3F;
  // Fills up to 56 bytes modulo 64, leaving 8 for the count, and adds at least the 0x80 byte: 55
  // used gives 1, 56 gives 64.
  const uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  static const uint8_t kPad[64] = {0x80};
  update(kPad, padLength);
  update(count, 8);
  for (int i = 0; i < 4; ++i)
    storeLittleEndian(_state[i], _digest + 4 * i);
}

void Md5::hexDigest(char out[33]) const {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[_digest[i] >> 4];
    out[2 * i + 1] = kDigits[_digest[i] & 0x0F];
  }
  out[32] = '\0';
}

void Md5::hexDigestOf(const void* bytes, size_t length, char out[33]) {
  Md5 md5;
  const auto* input = static_cast<const uint8_t*>(bytes);
  // update takes 32-bit lengths; larger buffers go in slices.
  constexpr size_t kSlice = size_t(1) << 30;
  while (length > kSlice) {
    md5.update(input, uint32_t(kSlice));
    input += kSlice;
    length -= kSlice;
  }
  md5.update(input, uint32_t(length));
  md5.finalize();
  md5.hexDigest(out);
}

void Md5::_transform(const uint8_t block[64]) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    // Assembled byte by byte as little-endian, so neither the host's byte order nor the block's
    // alignment matters.
    words[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
               uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = _state[0];
  uint32_t b = _state[1];
  uint32_t c = _state[2];
  uint32_t d = _state[3];
  for (int step = 0; step < 64; ++step) {
    uint32_t f;
    int word;
    // Each 16 steps use another mixing function and word order; step 17, for example, reads word
    // (5 * 17 + 1) % 16 = 6.
    switch (step / 16) {
      case 0:
        f = (b & c) | (~b & d);
        word = step;
        break;
      case 1:
        f = (d & b) | (~d & c);
        word = (5 * step + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * step + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * step) % 16;
        break;
    }
    const uint32_t next = b + rotateLeft(a + f + kSine[step] + words[word], kShift[step]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Added to the old state, not stored over it, so each block's result depends on the blocks
  // before it.
  _state[0] += a;
  _state[1] += b;
  _state[2] += c;
  _state[3] += d;
}
