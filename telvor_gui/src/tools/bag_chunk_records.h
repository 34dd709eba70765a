#pragma once
// The records inside the chunks of a ROS bag file (format 2.0), read with
// bounded reads: the header fields of a record, the walk that checks that
// a chunk's records fill it and that its index points at message records,
// and the decompression of a chunk's stored bytes.
//
// Shared by the check a bag passes before rosbag reads it
// (bag_record_check.h) and the reader of the loaded bag's large messages
// (bag_chunk_reader.h), so that a chunk read again after the load passes
// the very check the load made.
//
// Plain functions and values; no thread rule of their own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

// Record kinds: the "op" field of every record header.
constexpr uint8_t kBagOpMessageDefinition = 0x01;  // 1.2 only
constexpr uint8_t kBagOpMessageData = 0x02;
constexpr uint8_t kBagOpFileHeader = 0x03;
constexpr uint8_t kBagOpIndexData = 0x04;
constexpr uint8_t kBagOpChunk = 0x05;
constexpr uint8_t kBagOpChunkInfo = 0x06;
constexpr uint8_t kBagOpConnection = 0x07;

// A chunk that claims more than this uncompressed is damaged: a recorder
// writes chunks of about 768 KB and grows one only to fit a single large
// message, and no message of a robot's navigation comes near this.
constexpr uint64_t kMaxChunkContentBytes = uint64_t(512) << 20;

// "1,234,567"
std::string groupedDigits(uint64_t n);
// "1 byte", "1,234 bytes"
std::string byteCountText(uint64_t n);

// The fields of one record header as rosbag's header parser reads them: a
// 4-byte length, then that many bytes "name=value". rosbag keeps the last of
// two fields of one name, and so does find(). The views point into the
// bytes given to read().
class BagRecordFields {
 public:
  // Empty when every field lies inside the `size` bytes; otherwise what is
  // wrong, to follow the record's name in a text.
  std::string read(const uint8_t* data, uint32_t size);

  const std::string_view* find(std::string_view name) const;

  // A number field of exactly its size, as rosbag requires.
  template <class T>
  bool number(std::string_view name, T* value) const;

 private:
  std::vector<std::pair<std::string_view, std::string_view>> _fields;
};

enum class BagChunkCompression { None, Bz2, Lz4, Unknown };

// What tells the stored bytes of a chunk from any others: a 128-bit XXH3
// digest, seeded afresh in every process, so that no file can be made to
// pass for another. Made for speed: taking it costs little beside reading
// the bytes. Never stored or shown.
struct ChunkDigest {
  uint64_t low = 0;
  uint64_t high = 0;
  bool operator==(const ChunkDigest& other) const { return low == other.low && high == other.high; }
  bool operator!=(const ChunkDigest& other) const { return !(*this == other); }
};

// One chunk of a bag as its index and the check describe it.
struct BagChunk {
  uint64_t position = 0;      // of the chunk record in the file
  uint64_t dataPosition = 0;  // of its stored data
  uint32_t storedSize = 0;
  uint32_t claimedSize = 0;  // uncompressed, as its header claims
  BagChunkCompression compression = BagChunkCompression::None;
  // Where its index entries point; sorted and without repeats once checked.
  std::vector<uint32_t> messageOffsets;
  uint64_t earliestNs = 0;  // earliest receive time of a message it can hold

  // Set by the check when it found the chunk sound.
  bool sound = false;
  ChunkDigest storedDigest;  // of the stored bytes
  // Of a chunk that is slow to decompress (BZ2): its content, compressed
  // again with LZ4 and kept in memory, so that reading it again costs
  // little.
  std::vector<uint8_t> fastCopy;

  // Bytes of its content: what rosbag reads a stored chunk as, whatever
  // size its header claims.
  uint64_t contentSize() const {
    return compression == BagChunkCompression::None ? storedSize : claimedSize;
  }
};

// Checks that the records fill the chunk's `content` and that every index
// entry points at the start of a message record: rosbag reads a message's
// header and data at its offset without looking at the chunk's size. The
// chunk's messageOffsets must be sorted. Empty when sound, else the text.
std::string checkChunkRecords(const BagChunk& chunk, const uint8_t* content, uint64_t size,
                              BagRecordFields& fields);
// The same walk over a content read piece by piece: `read` gives `size`
// bytes from byte `at` of the content, valid until it is called again, or
// null when they cannot be read. A chunk of hundreds of megabytes stored as
// it is is walked so, without holding it whole.
using ChunkContentReader = std::function<const uint8_t*(uint64_t at, uint32_t size)>;
std::string checkChunkRecords(const BagChunk& chunk, const ChunkContentReader& read, uint64_t size,
                              BagRecordFields& fields);

enum class ChunkInflation { Done, OutputTooSmall, Failed };

// Decompresses `stored` into `out` of `capacity` bytes; `*produced` is what
// it wrote. A stored chunk is copied.
ChunkInflation inflateChunk(BagChunkCompression compression, const uint8_t* stored,
                            uint32_t storedSize, uint8_t* out, uint64_t capacity,
                            uint64_t* produced);

// The fast copy of `content` (LZ4), and back into `out` of exactly
// `contentSize` bytes: false when the copy does not give them.
std::vector<uint8_t> makeFastCopy(const uint8_t* content, uint32_t size);
bool readFastCopy(const std::vector<uint8_t>& copy, uint8_t* out, uint32_t contentSize);

// Reads exactly `size` bytes at `position` of the open file `fd`, without
// moving its offset; false on a short read or an error (errno tells).
bool readFileAt(int fd, uint64_t position, void* out, size_t size);

// The digest of `size` bytes.
ChunkDigest chunkDigest(const uint8_t* data, uint64_t size);
// The same digest of `size` bytes of the open file `fd` from `position`,
// read through `window` kChunkWindowBytes at a time; false when they cannot
// be read. A window this small comes and goes without staying in the
// memory a thread's allocator keeps.
constexpr uint64_t kChunkWindowBytes = uint64_t(1) << 20;
bool chunkDigestOfFile(int fd, uint64_t position, uint64_t size, std::vector<uint8_t>& window,
                       ChunkDigest* digest);

template <class T>
bool BagRecordFields::number(std::string_view name, T* value) const {
  const std::string_view* field = find(name);
  if (field == nullptr || field->size() != sizeof(T)) {
    return false;
  }
  std::memcpy(value, field->data(), sizeof(T));
  return true;
}

}  // namespace quor
