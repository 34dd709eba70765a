/*
 * Packs a digest list into a query payload and unpacks it again. The counts are single bytes, so
 * setDigests keeps only what fits them, while encode clips a list that was filled in directly.
 */
#include "v2x/footprint_query.h"

#include <algorithm>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "v2x/hex_string.h"

bool FootprintQuery::decode(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 0)
    return false;
  BitReader reader(bytes, size_t(length));
  char magic[2];
  if (!reader.readBytes(magic, 2) || magic[0] != 'F' || magic[1] != 'Q')
    return false;
  uint8_t count = 0;
  if (!reader.readBytes(&count, 1))
    return false;
  // The list gets its full size before the digests are read, so a decode that fails later leaves
  // empty entries behind; use the list only after true.
  digests.assign(count, std::string());
  for (std::string& digest : digests) {
    uint8_t byteCount = 0;
    if (!reader.readBytes(&byteCount, 1) || !readHexString(reader, byteCount, &digest))
      return false;
  }
  return true;
}

boost::shared_ptr<std::vector<uint8_t>> FootprintQuery::encode() const {
  BitWriter writer;
  size_t count = std::min<size_t>(digests.size(), 255);
  writer.writeBytes("FQ", 2);
  writer.writeUInt8(uint8_t(count));
  for (size_t i = 0; i < count; ++i) {
    // Whole bytes only: 9 digits give 4 bytes, and the ninth is left out.
    size_t byteCount = std::min<size_t>(digests[i].size() / 2, 255);
    writer.writeUInt8(uint8_t(byteCount));
    writeHexString(writer, digests[i].data(), 2 * byteCount);
  }
  return boost::shared_ptr<std::vector<uint8_t>>(
      new std::vector<uint8_t>(writer.data(), writer.data() + writer.byteLength()));
}

int32_t FootprintQuery::setDigests(const std::vector<std::string>& candidates) {
  digests.clear();
  for (const std::string& digest : candidates) {
    if (digests.size() == 255)
      break;
    // 510 digits are the 255 bytes a count byte can name.
    if (digest.size() <= 510 && isHexString(digest))
      digests.push_back(digest);
  }
  return int32_t(digests.size());
}
