/*
 * Takes a rosbag file apart in memory and rebuilds it with chosen bytes changed, so that a test
 * can meet a bag damaged at a known place. The bytes are split into records, header fields are
 * found by name, and numbers are overwritten at the positions found. Records hold positions rather
 * than bytes, so they fit only the buffer they were read from, up to the first place where its
 * length changes. A chunk is unpacked, edited and packed again, after which the stored file
 * positions are shifted to match.
 */
#include "support/bag_file_records.h"

#include <bzlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <roslz4/lz4s.h>

namespace telvor_test {
namespace {

// Bag numbers are little-endian, as on the machines the tests run on.
template <typename Number>
Number numberAt(const BagBytes& bytes, uint64_t position) {
  Number value = 0;
  // Copied rather than read through a cast pointer, since numbers in a bag need not be aligned.
  // The caller keeps the whole number within the bytes; nothing is checked here.
  std::memcpy(&value, bytes.data() + position, sizeof value);
  return value;
}

template <typename Number>
void putNumber(BagBytes& bytes, uint64_t position, Number value) {
  std::memcpy(bytes.data() + position, &value, sizeof value);
}

uint64_t u64At(const BagBytes& bytes, uint64_t position) {
  return numberAt<uint64_t>(bytes, position);
}

void putU64(BagBytes& bytes, uint64_t position, uint64_t value) {
  putNumber(bytes, position, value);
}

std::string fieldValue(const BagBytes& bytes, const BagRecord& record, const std::string& name) {
  const uint64_t at = headerFieldLengthPosition(bytes, record, name);
  const uint32_t length = u32At(bytes, at);
  // With "compression=lz4" the length is 15. If it stands at 50, the value runs from 66 up to 69,
  // the three bytes of "lz4".
  return std::string(bytes.begin() + headerFieldValuePosition(bytes, record, name),
                     bytes.begin() + at + 4 + length);
}

}  // namespace

BagBytes readBagBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return BagBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBagBytes(const std::string& path, const BagBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t u32At(const BagBytes& bytes, uint64_t position) {
  return numberAt<uint32_t>(bytes, position);
}

void putU32(BagBytes& bytes, uint64_t position, uint32_t value) {
  putNumber(bytes, position, value);
}

std::vector<BagRecord> bagRecords(const BagBytes& bytes, uint64_t start) {
  std::vector<BagRecord> records;
  uint64_t at = start;
  // Two 4-byte lengths are the least a record takes, so a shorter tail is ignored.
  while (at + 8 <= bytes.size()) {
    BagRecord record;
    record.position = at;
    // Set before the header's fields are searched, because the search ends where this length says.
    record.headerLength = u32At(bytes, at);
    record.dataLength = u32At(bytes, record.dataLengthPosition());
    record.op = bytes[headerFieldValuePosition(bytes, record, "op")];
    records.push_back(record);
    at = record.dataPosition() + record.dataLength;
  }
  return records;
}

std::vector<BagRecord> recordsOfKind(const std::vector<BagRecord>& records, uint8_t op) {
  std::vector<BagRecord> found;
  for (const BagRecord& record : records) {
    if (record.op == op) {
      found.push_back(record);
    }
  }
  return found;
}

// Counts from 0 in file order among the bag's outer records; messages packed inside a chunk are
// stepped over with its data.
BagRecord recordOfKind(const BagBytes& bag, uint8_t op, size_t which) {
  const std::vector<BagRecord> records = recordsOfKind(bagRecords(bag), op);
  if (records.size() <= which) {
    throw std::runtime_error("the bag lacks the record to damage");
  }
  return records[which];
}

uint64_t fieldLengthPosition(const BagBytes& bytes, uint64_t fieldsPosition, uint32_t size,
                             const std::string& name) {
  uint64_t at = fieldsPosition;
  while (at + 4 <= fieldsPosition + size) {
    const uint32_t length = u32At(bytes, at);
    // Copies no more than the name and its "=", so a long value costs nothing and a shorter field
    // simply compares unequal.
    const std::string field(bytes.begin() + at + 4,
                            bytes.begin() + at + 4 + std::min<uint64_t>(length, name.size() + 1));
    if (field == name + "=") {
      return at;
    }
    // A field of 4 bytes whose length stands at 100 is followed by the next length at 108.
    at += 4 + length;
  }
  throw std::runtime_error("no field " + name);
}

uint64_t lastFieldLengthPosition(const BagBytes& bytes, uint64_t fieldsPosition, uint32_t size) {
  uint64_t last = fieldsPosition;
  for (uint64_t at = fieldsPosition; at + 4 <= fieldsPosition + size; at += 4 + u32At(bytes, at)) {
    last = at;
  }
  // Holds when fewer than 4 bytes of fields were given: the loop never ran and last is still the
  // start.
  if (last + 4 > fieldsPosition + size) {
    throw std::runtime_error("no field");
  }
  return last;
}

uint64_t headerFieldLengthPosition(const BagBytes& bag, const BagRecord& record,
                                   const std::string& name) {
  return fieldLengthPosition(bag, record.headerPosition(), record.headerLength, name);
}

uint64_t headerFieldValuePosition(const BagBytes& bag, const BagRecord& record,
                                  const std::string& name) {
  // Skips the 4-byte length, the name and the "=": for "op" with its length at 20, the value is at
  // 27.
  return headerFieldLengthPosition(bag, record, name) + 4 + name.size() + 1;
}

uint64_t headerBytesLeftAfter(const BagRecord& record, uint64_t fieldLength) {
  // For a header at 104 of 50 bytes and a field length at 120, 30 bytes are left. The field must
  // lie inside the header, or the unsigned result wraps.
  return record.headerPosition() + record.headerLength - fieldLength - 4;
}

std::string grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
  // 1234,567, then 1,234,567. The index is signed because it ends at or below zero.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(size_t(at), ",");
  }
  return digits;
}

BagBytes chunkContent(const BagBytes& bag, const BagRecord& chunk) {
  const std::string compression = fieldValue(bag, chunk, "compression");
  const uint32_t size = u32At(bag, headerFieldValuePosition(bag, chunk, "size"));
  BagBytes stored(bag.begin() + chunk.dataPosition(),
                  bag.begin() + chunk.dataPosition() + chunk.dataLength);
  if (compression == "none") {
    return stored;
  }
  BagBytes content(size);
  // Goes in as the room in content and comes back as the bytes written, which must equal the size
  // the chunk's header gives.
  unsigned int produced = size;
  const int result =
      compression == "lz4"
          ? roslz4_buffToBuffDecompress(reinterpret_cast<char*>(stored.data()), chunk.dataLength,
                                        reinterpret_cast<char*>(content.data()), &produced)
          : BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(content.data()), &produced,
                                       reinterpret_cast<char*>(stored.data()), chunk.dataLength, 0,
                                       0);
  if (result != 0 || produced != size) {
    throw std::runtime_error("chunk does not decompress");
  }
  return content;
}

namespace {

// The bag header's index position and the chunk infos' chunk positions past
// `after`, moved by `moved` bytes, as when a record before them grew.
void movePositionsAfter(BagBytes& bag, uint64_t after, int64_t moved) {
  for (const BagRecord& record : bagRecords(bag)) {
    const char* field = record.op == kBagOpFileHeader  ? "index_pos"
                        : record.op == kBagOpChunkInfo ? "chunk_pos"
                                                       : nullptr;
    if (field == nullptr) {
      continue;
    }
    const uint64_t at = headerFieldValuePosition(bag, record, field);
    const uint64_t position = u64At(bag, at);
    // Strictly greater, so the position of the changed chunk itself stays. With a chunk at 5000
    // grown by 100, 5000 is kept and 9000 becomes 9100.
    if (position > after) {
      putU64(bag, at, uint64_t(int64_t(position) + moved));
    }
  }
}

}  // namespace

BagBytes withChunkContent(const BagBytes& bag, const BagRecord& chunk, const BagBytes& content) {
  const std::string compression = fieldValue(bag, chunk, "compression");
  BagBytes input = content;
  // Data that does not compress comes out slightly larger than it went in, hence the spare room;
  // the resize below cuts it off.
  BagBytes stored(content.size() * 2 + 1024);
  unsigned int storedSize = uint32_t(stored.size());
  if (compression == "none") {
    stored = content;
    storedSize = uint32_t(content.size());
  } else if (compression == "lz4") {
    if (roslz4_buffToBuffCompress(reinterpret_cast<char*>(input.data()), uint32_t(input.size()),
                                  reinterpret_cast<char*>(stored.data()), &storedSize, 6) != 0) {
      throw std::runtime_error("lz4 compression failed");
    }
  } else if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(stored.data()), &storedSize,
                                      reinterpret_cast<char*>(input.data()), uint32_t(input.size()),
                                      9, 0, 30) != BZ_OK) {
    throw std::runtime_error("bz2 compression failed");
  }
  stored.resize(storedSize);

  // Nothing before the chunk's data moves, so the positions in chunk hold for out as well.
  BagBytes out(bag.begin(), bag.begin() + chunk.dataPosition());
  putU32(out, chunk.dataLengthPosition(), storedSize);
  putU32(out, headerFieldValuePosition(out, chunk, "size"), uint32_t(content.size()));
  out.insert(out.end(), stored.begin(), stored.end());
  // The tail is found with the old data length, as bag still has the old layout.
  out.insert(out.end(), bag.begin() + chunk.dataPosition() + chunk.dataLength, bag.end());

  // Whatever lay after the chunk moved along with its end.
  movePositionsAfter(out, chunk.position, int64_t(storedSize) - int64_t(chunk.dataLength));
  return out;
}

void writeBagWithStoredChunkGrown(const std::string& path, const BagBytes& bag,
                                  const BagRecord& chunk, uint64_t extraBytes) {
  BagBytes out = bag;
  // Done before the larger length is written: from then on, walking the records of out would step
  // over bytes that exist only in the file.
  movePositionsAfter(out, chunk.position, int64_t(extraBytes));
  putU32(out, chunk.dataLengthPosition(), uint32_t(chunk.dataLength + extraBytes));
  const uint64_t end = chunk.dataPosition() + chunk.dataLength;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot write " + path);
  }
  // The zeros are a hole: the file takes no room for them on disk.
  const bool written = std::fwrite(out.data(), 1, size_t(end), file) == end &&
                       fseeko(file, off_t(extraBytes), SEEK_CUR) == 0 &&
                       std::fwrite(out.data() + end, 1, out.size() - end, file) == out.size() - end;
  // The close comes first in the test so that it also happens after a failed write, and it reports
  // errors in flushing buffered bytes.
  if (std::fclose(file) != 0 || !written) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string damageConnectionTopicField(BagBytes& bag) {
  const BagRecord connection = recordOfKind(bag, kBagOpConnection);
  const uint64_t field = headerFieldLengthPosition(bag, connection, "topic");
  // Overwrites four bytes in place, so the positions taken before stay right for the text below.
  putU32(bag, field, 8000);
  return "The connection record at byte " + grouped(connection.position) +
         " claims a field of 8,000 bytes where " +
         grouped(headerBytesLeftAfter(connection, field)) + " are left: the bag is damaged.";
}

std::string damageChunkMessageHeader(BagBytes& bag, const BagRecord& chunk, ChunkMessages which) {
  BagBytes content = chunkContent(bag, chunk);
  // All positions are collected before the first header is damaged, since the records could not be
  // walked afterwards.
  std::vector<BagRecord> messages = recordsOfKind(bagRecords(content, 0), kBagOpMessageData);
  if (messages.empty()) {
    throw std::runtime_error("the chunk holds no message record to damage");
  }
  if (which == ChunkMessages::First) {
    messages.resize(1);
  }
  for (const BagRecord& message : messages) {
    putU32(content, message.position, 1 << 20);
  }
  // Packing may change the chunk's stored size, so records the caller read earlier no longer fit
  // for what follows this chunk.
  bag = withChunkContent(bag, chunk, content);
  // Names the first damaged message even when all are. The 8 bytes taken off are the record's two
  // lengths: a message at 1,000 in 5,000 bytes leaves 3,992.
  return "The record at byte " + grouped(messages[0].position) + " of the chunk at byte " +
         grouped(chunk.position) + " claims a header of 1,048,576 bytes where " +
         grouped(content.size() - messages[0].position - 8) + " are left: the bag is damaged.";
}

}  // namespace telvor_test
