#pragma once
// The records of a bag file in the 2.0 format, found by walking its bytes,
// for tests that damage a bag written with rosbag_storage on purpose: a
// record is found by its kind, a header field by its name, and a chunk's
// content can be read and replaced (compressed again as it was, with every
// position after it moved along).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/bag_chunk_records.h"

namespace telvor_test {

using BagBytes = std::vector<uint8_t>;

// Record kinds of the format (the "op" field).
using quor::kBagOpChunk;
using quor::kBagOpChunkInfo;
using quor::kBagOpConnection;
using quor::kBagOpFileHeader;
using quor::kBagOpIndexData;
using quor::kBagOpMessageData;

struct BagRecord {
  uint64_t position = 0;  // of its header length
  uint8_t op = 0;
  uint32_t headerLength = 0;
  uint32_t dataLength = 0;
  uint64_t headerPosition() const { return position + 4; }
  uint64_t dataLengthPosition() const { return position + 4 + headerLength; }
  uint64_t dataPosition() const { return position + 8 + headerLength; }
};

BagBytes readBagBytes(const std::string& path);
void writeBagBytes(const std::string& path, const BagBytes& bytes);

uint32_t u32At(const BagBytes& bytes, uint64_t position);
void putU32(BagBytes& bytes, uint64_t position, uint32_t value);

// The records one after the other from `start` to the end (a chunk's data
// is passed over, not walked): the whole file from byte 13 of a 2.0 bag, or
// a chunk's content from byte 0.
std::vector<BagRecord> bagRecords(const BagBytes& bytes, uint64_t start = 13);
// The records of one kind, in order.
std::vector<BagRecord> recordsOfKind(const std::vector<BagRecord>& records, uint8_t op);

// The record of kind `op` numbered `which` (0: the first) in the whole bag.
// Throws when the bag has fewer.
BagRecord recordOfKind(const BagBytes& bag, uint8_t op, size_t which = 0);

// Position of the 4-byte length of the field `name` among the fields that
// start at `fieldsPosition` and fill `size` bytes (a record header, or the
// connection header a connection record holds as its data). Throws when
// there is none.
uint64_t fieldLengthPosition(const BagBytes& bytes, uint64_t fieldsPosition, uint32_t size,
                             const std::string& name);
// Position of the 4-byte length of the last of those fields: the one that
// fills them to their end.
uint64_t lastFieldLengthPosition(const BagBytes& bytes, uint64_t fieldsPosition, uint32_t size);
// The same among the fields of a record's header.
uint64_t headerFieldLengthPosition(const BagBytes& bag, const BagRecord& record,
                                   const std::string& name);
// Position of the value of the field `name` of a record's header: past its
// length and "name=".
uint64_t headerFieldValuePosition(const BagBytes& bag, const BagRecord& record,
                                  const std::string& name);
// Bytes of a record's header after the 4-byte field length at
// `fieldLength`: what a field starting there may claim at the most.
uint64_t headerBytesLeftAfter(const BagRecord& record, uint64_t fieldLength);

// A byte count or offset as texts about a bag write it: 4113 as "4,113".
std::string grouped(uint64_t number);

// The uncompressed content of a chunk record, and the bag with that content
// replaced.
BagBytes chunkContent(const BagBytes& bag, const BagRecord& chunk);
BagBytes withChunkContent(const BagBytes& bag, const BagRecord& chunk, const BagBytes& content);
// Writes `bag` to `path` with the stored (uncompressed) `chunk` grown by
// `extraBytes` zero bytes at its end, which take no room on disk.
void writeBagWithStoredChunkGrown(const std::string& path, const BagBytes& bag,
                                  const BagRecord& chunk, uint64_t extraBytes);

// Damage for the tests of a bag's check; each returns the text a load of
// the damaged bag fails with.
//
// The first connection record's "topic" field made to claim 8,000 bytes,
// far more than its header holds.
std::string damageConnectionTopicField(BagBytes& bag);

// Which message records of a chunk a damage reaches.
enum class ChunkMessages { First, All };
// The message records of `chunk` made to claim a header of 1 MiB; the
// text names the first.
std::string damageChunkMessageHeader(BagBytes& bag, const BagRecord& chunk,
                                     ChunkMessages which = ChunkMessages::First);

}  // namespace telvor_test
