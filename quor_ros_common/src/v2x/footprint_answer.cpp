/*
 * Converts an answer holding a digest and an outline to and from its binary form: "FA", the
 * digest's byte count as a variable-length integer, the digest, then the points. Both directions
 * must keep this order, since each read continues where the previous one ended.
 */
#include "v2x/footprint_answer.h"

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "v2x/footprint_codec.h"
#include "v2x/hex_string.h"
#include "v2x/var_uint.h"

bool FootprintAnswer::decode(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 0)
    return false;
  BitReader reader(bytes, size_t(length));
  char magic[2];
  if (!reader.readBytes(magic, 2) || magic[0] != 'F' || magic[1] != 'A')
    return false;
  uint32_t byteCount = 0;
  // The digest is stored before the points are decoded, so a false result can still leave it
  // changed.
  if (!quor::readVarUInt32(reader, &byteCount) || !readHexString(reader, byteCount, &digest))
    return false;
  return decodeFootprintPoints(reader, &footprint);
}

boost::shared_ptr<std::vector<uint8_t>> FootprintAnswer::encode() const {
  BitWriter writer;
  // Two hex digits make one byte: a digest of 32 digits is written with count 16.
  size_t byteCount = digest.size() / 2;
  writer.writeBytes("FA", 2);
  writer.writeVarUInt32(uint32_t(byteCount));
  writeHexString(writer, digest.data(), 2 * byteCount);
  encodeFootprintPoints(footprint, writer);
  return boost::shared_ptr<std::vector<uint8_t>>(
      new std::vector<uint8_t>(writer.data(), writer.data() + writer.byteLength()));
}

bool FootprintAnswer::setDigest(const std::string& text) {
  if (!isHexString(text))
    return false;
  digest = text;
  return true;
}

bool FootprintAnswer::setFootprint(const std::vector<kivo::Point2>& points) {
  if (points.size() < 3)
    return false;
  footprint = points;
  return true;
}
