/*
 * Works out from a record's two length fields where its data lies, then copies that data out in
 * bounded spans. locate() keeps only the descriptor, offset and size, so the descriptor must still
 * be open when readInto() runs.
 */
#include "tools/stored_message_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/bag_chunk_records.h"
#include "tools/bag_record_check.h"

namespace quor {
namespace {

// A little-endian length at `position`; none when it cannot be read.
std::optional<uint32_t> lengthAt(int descriptor, uint64_t position) {
  uint8_t bytes[4];
  if (!readFileAt(descriptor, position, bytes, sizeof bytes)) {
    return std::nullopt;
  }
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

}  // namespace

std::optional<StoredMessageData> StoredMessageData::locate(int descriptor,
                                                           const BagStoredRecord& record) {
  // A record: header length, header, data length, data.
  const std::optional<uint32_t> headerLength = lengthAt(descriptor, record.position);
  // The 8 is the two length fields, and the 64-bit sum keeps a huge length from wrapping past the
  // test. With 100 bytes to the chunk's end, a 60-byte header leaves at most 32 for data.
  if (!headerLength || uint64_t(*headerLength) + 8 > record.bytesToChunkEnd) {
    return std::nullopt;
  }
  const uint64_t dataLengthAt = record.position + 4 + *headerLength;
  const std::optional<uint32_t> dataLength = lengthAt(descriptor, dataLengthAt);
  if (!dataLength || uint64_t(*headerLength) + 8 + *dataLength > record.bytesToChunkEnd) {
    return std::nullopt;
  }
  StoredMessageData data;
  data.descriptor = descriptor;
  data.position = dataLengthAt + 4;
  data.size = *dataLength;
  return data;
}

void StoredMessageData::readInto(uint8_t* out) const {
  for (uint32_t done = 0; done < size;) {
    const uint32_t span = std::min(kSpanBytes, size - done);
    // Cleared so that a read cut short by the file's end does not report an older error.
    errno = 0;
    if (!readFileAt(descriptor, position + done, out + done, span)) {
      throw std::runtime_error(std::string("the bag could not be read again: ") +
                               (errno != 0 ? std::strerror(errno) : "the file ends before it"));
    }
    done += span;
    // Asked after the last span too: a stop can still throw once `out` is full.
    if (betweenSpans && !betweenSpans()) {
      throw StoredCopyStopped();
    }
  }
}

}  // namespace quor
