/*
 * Turns footprints into millimetre points and from there into a digest or a bit-packed block, and
 * turns a block back into metres. Digest and encoder both start from quantizeFootprint, so two
 * outlines that round to the same millimetres share both results. The encoder walks the points
 * twice: once to find one bit width that fits the differences, once to write them with it. The
 * decoder adds the differences up again from the first point.
 */
#include "v2x/footprint_codec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "digest/md5.h"
#include "v2x/footprint.h"
#include "v2x/var_uint.h"

namespace {

// The largest magnitude a 4-byte signed varint carries.
constexpr int32_t kMaxVarInt32 = (1 << 28) - 1;

// The range tests come before the cast, because converting a double that does not fit an int32_t
// is undefined behaviour.
int32_t saturatingInt32(double value) {
  if (std::isnan(value))
    return 0;
  if (value <= double(INT32_MIN))
    return INT32_MIN;
  if (value >= double(INT32_MAX))
    return INT32_MAX;
  return int32_t(value);
}

// Halves go up, not away from zero: a product of 1.5 gives 2 and one of -1.5 gives -1.
int32_t toMillimetres(float v) {
  return saturatingInt32(std::floor(v * 1000 + 0.5));
}

// Bits of the two's complement form of d.
int differenceWidth(int32_t d) {
  if (d == 0 || d == -1)
    return 1;
  // A negative d is folded onto -(d + 1), in 64 bits so that INT32_MIN does not overflow. Both 5
  // (m = 101 binary) and -8 (m = 111) have their top bit at 2 and need 4 bits with the sign.
  uint32_t m = d > 0 ? uint32_t(d) : uint32_t(-(int64_t(d) + 1));
  int log2 = 31;
  while (!(m & (1u << log2)))
    --log2;
  return log2 + 2;
}

// Differences wrap in 32 bits, as the reader adds them.
int32_t wrappedDifference(int32_t to, int32_t from) {
  return int32_t(uint32_t(to) - uint32_t(from));
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> quantizeFootprint(
    const std::vector<kivo::Point2>& points) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(points.size());
  for (const kivo::Point2& p : points)
    pairs.emplace_back(toMillimetres(p.x), toMillimetres(p.y));
  return pairs;
}

std::string calcFootprintDigest(const std::vector<kivo::Point2>& points) {
  Md5 md5;
  md5.init();
  for (const auto& pair : quantizeFootprint(points)) {
    uint8_t bytes[8];
    for (int i = 0; i < 4; ++i) {
      bytes[i] = uint8_t(uint32_t(pair.first) >> (8 * i));
      bytes[4 + i] = uint8_t(uint32_t(pair.second) >> (8 * i));
    }
    md5.update(bytes, 8);
  }
  md5.finalize();
  char hex[33];
  md5.hexDigest(hex);
  std::string digest(hex, 8);
  for (char& c : digest)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return digest;
}

std::string calcFootprintDigest(const Footprint& footprint) {
  return calcFootprintDigest(footprint.points);
}

bool encodeFootprintPoints(const std::vector<kivo::Point2>& points, BitWriter& writer) {
  if (points.empty())
    return false;
  std::vector<std::pair<int32_t, int32_t>> mm = quantizeFootprint(points);
  // The refusals come before the first write, so a false leaves the writer untouched.
  if (std::abs(int64_t(mm[0].first)) > kMaxVarInt32 ||
      std::abs(int64_t(mm[0].second)) > kMaxVarInt32 || mm.size() > 0x1FFFFFFF)
    return false;
  int width = 0;
  for (size_t i = 1; i < mm.size(); ++i) {
    width = std::max(width, differenceWidth(wrappedDifference(mm[i].first, mm[i - 1].first)));
    width = std::max(width, differenceWidth(wrappedDifference(mm[i].second, mm[i - 1].second)));
  }
  // The width field has 5 bits, so 31 is the largest it can name. A single point leaves the width
  // at 0.
  if (width > 31)
    return false;

  writer.alignTo(8);
  writer.writeBits(uint32_t(width), 5);
  writer.writeBits(0, 3);
  writer.writeVarUInt32(uint32_t(mm.size()));
  writer.writeVarInt32(mm[0].first);
  writer.writeVarInt32(mm[0].second);
  // Drops the sign bits above the width: -3 at width 4 is 0xFFFFFFFD and goes out as 0xD.
  uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  for (size_t i = 1; i < mm.size(); ++i) {
    writer.writeBits(uint32_t(wrappedDifference(mm[i].first, mm[i - 1].first)) & mask,
                     size_t(width));
    writer.writeBits(uint32_t(wrappedDifference(mm[i].second, mm[i - 1].second)) & mask,
                     size_t(width));
  }
  writer.alignTo(8);
  return true;
}

bool decodeFootprintPoints(BitReader& reader, std::vector<kivo::Point2>* out) {
  out->clear();
  reader.alignToByte();
  uint32_t width = 0;
  uint32_t count = 0;
  int32_t x = 0, y = 0;
  if (!reader.readBits(&width, 5) || !reader.skipBits(3) || !quor::readVarUInt32(reader, &count) ||
      !reader.readVarInt32(&x) || !reader.readVarInt32(&y))
    return false;
  if (count == 0 || count > kMaxFootprintBlockPoints)
    return false;
  // Refuse a count whose differences cannot be in the data before making room.
  uint64_t neededBits = uint64_t(count - 1) * 2 * width;
  // Four points at width 5 need 3 * 2 * 5 = 30 bits. The max keeps a negative remainder from
  // becoming a huge unsigned number.
  if (neededBits > uint64_t(std::max<int64_t>(reader.bitsRemaining(), 0)))
    return false;

  std::vector<std::pair<int32_t, int32_t>> mm;
  mm.reserve(count);
  mm.emplace_back(x, y);
  for (uint32_t i = 1; i < count; ++i) {
    int32_t dx = 0, dy = 0;
    // Width 0 carries no difference bits: further points then repeat the first.
    if (width > 0 && (!reader.readSignedInt32(&dx, width) || !reader.readSignedInt32(&dy, width)))
      return false;
    // The sender's arithmetic is 32-bit two's complement; wrap, never overflow.
    x = int32_t(uint32_t(x) + uint32_t(dx));
    y = int32_t(uint32_t(y) + uint32_t(dy));
    mm.emplace_back(x, y);
  }
  reader.alignToByte();
  out->reserve(count);
  // Points reach out only here, so a failed read leaves it empty.
  for (const auto& pair : mm)
    out->push_back(kivo::Point2{float(pair.first) * 0.001f, float(double(pair.second) * 0.001)});
  return true;
}
