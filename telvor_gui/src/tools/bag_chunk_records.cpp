/*
 * Decompresses a chunk's stored bytes, walks the records of its content against the chunk's index,
 * and makes the digests and fast copies by which a chunk is recognised and read again. The walk is
 * written once, over a reader callback; the overload for a content in memory wraps its pointer in
 * one. Problems come back as values: a text, an enumerator or false. The one state that outlives a
 * call is the digest seed, so digests compare only within one process.
 */
#include "tools/bag_chunk_records.h"

#include <bzlib.h>
#include <lz4.h>
#define LZ4F_STATIC_LINKING_ONLY  // LZ4F_decompressOptions_t::skipChecksums
#include <lz4frame.h>
#include <unistd.h>
#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <random>

#include "tools/bz2_content_source.h"

namespace quor {
namespace {

// An LZ4 chunk is one LZ4 frame. Its checksums are not computed: the load
// reads the chunk through rosbag, which checks them, and a chunk read again
// must have the stored bytes' digest of the load.
ChunkInflation inflateLz4Frame(const uint8_t* stored, size_t storedSize, uint8_t* out,
                               size_t capacity, uint64_t* produced) {
  LZ4F_dctx* context = nullptr;
  if (LZ4F_isError(LZ4F_createDecompressionContext(&context, LZ4F_VERSION))) {
    return ChunkInflation::Failed;
  }
  LZ4F_decompressOptions_t options{};
  // `out` stays in place until the frame ends, so LZ4 may look back into what it wrote there
  // instead of keeping its own copy.
  options.stableDst = 1;
  options.skipChecksums = 1;
  ChunkInflation result = ChunkInflation::Failed;
  size_t read = 0;
  size_t written = 0;
  for (;;) {
    size_t source = storedSize - read;
    size_t target = capacity - written;
    const size_t next =
        LZ4F_decompress(context, out + written, &target, stored + read, &source, &options);
    read += source;
    written += target;
    if (LZ4F_isError(next)) {
      break;
    }
    if (next == 0) {
      result = ChunkInflation::Done;
      break;
    }
    // Asked after the end of the frame, so that a content filling `out` to its last byte counts as
    // done and not as too large.
    if (written == capacity) {
      result = ChunkInflation::OutputTooSmall;
      break;
    }
    if (read == storedSize) {
      break;  // the frame ends early
    }
  }
  LZ4F_freeDecompressionContext(context);
  *produced = written;
  return result;
}

}  // namespace

std::string groupedDigits(uint64_t n) {
  std::string digits = std::to_string(n);
  // Goes from the right, so a comma never shifts a place still to come: 1234567 becomes 1234,567
  // at 4, then 1,234,567 at 1.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(size_t(at), ",");
  }
  return digits;
}

std::string byteCountText(uint64_t n) {
  return groupedDigits(n) + (n == 1 ? " byte" : " bytes");
}

std::string BagRecordFields::read(const uint8_t* data, uint32_t size) {
  _fields.clear();
  uint32_t at = 0;
  while (at < size) {
    const uint32_t left = size - at;
    if (left < 4) {
      return "has " + byteCountText(left) + " after its last field, too few for a field's length";
    }
    uint32_t length = 0;
    std::memcpy(&length, data + at, 4);
    at += 4;
    // `at` never passes `size`, so the subtraction cannot wrap, as `at + length` could with a huge
    // claim.
    if (length > size - at) {
      return "claims a field of " + byteCountText(length) + " where " + groupedDigits(size - at) +
             " are left";
    }
    const char* field = reinterpret_cast<const char*>(data + at);
    // The first '=' ends the name, so a value may hold more of them; a field of length 0 has none
    // and is refused.
    const char* equals = static_cast<const char*>(std::memchr(field, '=', length));
    if (equals == nullptr) {
      return "holds a field without '='";
    }
    const size_t nameLength = size_t(equals - field);
    _fields.emplace_back(std::string_view(field, nameLength),
                         std::string_view(equals + 1, length - nameLength - 1));
    at += length;
  }
  return {};
}

// The pointer leads into `_fields`, so it is good only until the next read().
const std::string_view* BagRecordFields::find(std::string_view name) const {
  for (auto field = _fields.rbegin(); field != _fields.rend(); ++field) {
    if (field->first == name) {
      return &field->second;
    }
  }
  return nullptr;
}

std::string checkChunkRecords(const BagChunk& chunk, const uint8_t* content, uint64_t size,
                              BagRecordFields& fields) {
  // The length asked for is ignored: the walk checks each range against `size` before it reads it.
  return checkChunkRecords(
      chunk, [content](uint64_t at, uint32_t) { return content + at; }, size, fields);
}

std::string checkChunkRecords(const BagChunk& chunk, const ChunkContentReader& read, uint64_t size,
                              BagRecordFields& fields) {
  const std::vector<uint32_t>& offsets = chunk.messageOffsets;
  auto record = [&](uint64_t at) {
    return "The record at byte " + groupedDigits(at) + " of the chunk at byte " +
           groupedDigits(chunk.position);
  };
  auto misplaced = [&](uint32_t offset) {
    return "The index of the chunk at byte " + groupedDigits(chunk.position) + " points at byte " +
           groupedDigits(offset) + " of it, where no message record starts: the bag is damaged.";
  };
  auto unreadable = [&](uint64_t at) { return record(at) + " could not be read."; };
  // `next` is the first index entry not yet matched, `at` the start of a record. Both only grow,
  // which is why the offsets must be sorted.
  size_t next = 0;
  uint64_t at = 0;
  while (at < size) {
    // An entry behind `at` fell inside a record already passed, or repeats one: offsets 0, 0 match
    // once at 0 and fail after it.
    if (next < offsets.size() && offsets[next] < at) {
      return misplaced(offsets[next]);
    }
    const uint64_t left = size - at;
    // A record has two lengths of 4 bytes; with fewer than 8 bytes left, the subtractions of 8
    // below would wrap.
    if (left < 8) {
      return "The chunk at byte " + groupedDigits(chunk.position) + " ends with " +
             byteCountText(left) + " that hold no record: the bag is damaged.";
    }
    const uint8_t* lengthBytes = read(at, 4);
    if (lengthBytes == nullptr) {
      return unreadable(at);
    }
    // Taken out now, because the next call of `read` may reuse the bytes.
    uint32_t headerLength = 0;
    std::memcpy(&headerLength, lengthBytes, 4);
    if (headerLength > left - 8) {
      return record(at) + " claims a header of " + byteCountText(headerLength) + " where " +
             groupedDigits(left - 8) + " are left: the bag is damaged.";
    }
    // The header and the data's length in one read: the fields point into it.
    const uint8_t* header = read(at + 4, headerLength + 4);
    if (header == nullptr) {
      return unreadable(at);
    }
    const std::string problem = fields.read(header, headerLength);
    if (!problem.empty()) {
      return record(at) + " " + problem + ": the bag is damaged.";
    }
    // Only the data's length is read, never the data, so a large message costs the walk no more
    // than a small one.
    uint32_t dataLength = 0;
    std::memcpy(&dataLength, header + headerLength, 4);
    if (dataLength > left - 8 - headerLength) {
      return record(at) + " claims " + byteCountText(dataLength) + " of data where " +
             groupedDigits(left - 8 - headerLength) + " are left: the bag is damaged.";
    }
    // Only a record that the index points at must be message data; others, such as connection
    // records, pass with any op.
    if (next < offsets.size() && offsets[next] == at) {
      uint8_t op = 0;
      if (!fields.number("op", &op) || op != kBagOpMessageData) {
        return misplaced(offsets[next]);
      }
      ++next;
    }
    // Summed in 64 bits, since the two lengths could wrap in 32. A header of 60 bytes and data of
    // 1,000 move `at` by 1,068; the checks above keep it within `size`.
    at += 8 + uint64_t(headerLength) + dataLength;
  }
  // What is left points at or past the end of the content. An empty content passes only without
  // entries.
  if (next < offsets.size()) {
    return misplaced(offsets[next]);
  }
  return {};
}

ChunkInflation inflateChunk(BagChunkCompression compression, const uint8_t* stored,
                            uint32_t storedSize, uint8_t* out, uint64_t capacity,
                            uint64_t* produced) {
  *produced = 0;
  // The libraries count in unsigned int; a chunk never holds more.
  const unsigned int room = unsigned(std::min<uint64_t>(capacity, UINT_MAX));
  switch (compression) {
    case BagChunkCompression::None:
      if (storedSize > capacity) {
        return ChunkInflation::OutputTooSmall;
      }
      std::copy(stored, stored + storedSize, out);
      *produced = storedSize;
      return ChunkInflation::Done;
    case BagChunkCompression::Lz4:
      return inflateLz4Frame(stored, storedSize, out, room, produced);
    case BagChunkCompression::Bz2: {
      unsigned int written = room;
      const int result = decompressBz2(out, &written, stored, storedSize);
      *produced = written;
      return result == BZ_OK             ? ChunkInflation::Done
             : result == BZ_OUTBUFF_FULL ? ChunkInflation::OutputTooSmall
                                         : ChunkInflation::Failed;
    }
    case BagChunkCompression::Unknown:
      break;
  }
  return ChunkInflation::Failed;
}

// An empty result means there is no copy, because the content is above LZ4's limit or compressing
// it failed; readFastCopy() answers it with false.
std::vector<uint8_t> makeFastCopy(const uint8_t* content, uint32_t size) {
  if (size > uint32_t(LZ4_MAX_INPUT_SIZE)) {
    return {};
  }
  std::vector<uint8_t> copy(static_cast<size_t>(LZ4_compressBound(int(size))));
  const int written =
      LZ4_compress_default(reinterpret_cast<const char*>(content),
                           reinterpret_cast<char*>(copy.data()), int(size), int(copy.size()));
  copy.resize(written > 0 ? size_t(written) : 0);
  // resize() keeps the whole bound allocated; the copy stays in memory with its chunk, so the
  // spare is given back.
  copy.shrink_to_fit();
  return copy;
}

// The copy is a bare LZ4 block that does not record its content's size, so the caller has to bring
// it. On false, `out` may be partly overwritten.
bool readFastCopy(const std::vector<uint8_t>& copy, uint8_t* out, uint32_t contentSize) {
  if (copy.empty() || contentSize > uint32_t(LZ4_MAX_INPUT_SIZE)) {
    return false;
  }
  const int written =
      LZ4_decompress_safe(reinterpret_cast<const char*>(copy.data()), reinterpret_cast<char*>(out),
                          int(copy.size()), int(contentSize));
  return written >= 0 && uint32_t(written) == contentSize;
}

bool readFileAt(int fd, uint64_t position, void* out, size_t size) {
  auto* target = static_cast<uint8_t*>(out);
  while (size > 0) {
    // pread may give fewer bytes than asked, so each round asks for the rest.
    const ssize_t got = ::pread(fd, target, size, off_t(position));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    target += got;
    position += uint64_t(got);
    size -= size_t(got);
  }
  return true;
}

namespace {

// Seeded afresh in every process, the same for every digest it takes.
uint64_t digestSeed() {
  // Made once, at the first digest, even when several threads ask together. The device gives 32
  // bits a call, so two calls fill the seed.
  static const uint64_t seed = [] {
    std::random_device device;
    return uint64_t(device()) << 32 | device();
  }();
  return seed;
}

}  // namespace

ChunkDigest chunkDigest(const uint8_t* data, uint64_t size) {
#if defined(__x86_64__)
  // The widest vector unit the processor has: several times the speed of
  // the library's baseline code, which also slows down badly when other
  // code left the vector registers' upper halves in use.
  const XXH128_hash_t hash = XXH3_128bits_withSeed_dispatch(data, size_t(size), digestSeed());
#else
  const XXH128_hash_t hash = XXH3_128bits_withSeed(data, size_t(size), digestSeed());
#endif
  return {hash.low64, hash.high64};
}

bool chunkDigestOfFile(int fd, uint64_t position, uint64_t size, std::vector<uint8_t>& window,
                       ChunkDigest* digest) {
  const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(),
                                                                              &XXH3_freeState);
  // Needs the seed of chunkDigest(), or the two would not agree on the same bytes.
  if (!state || XXH3_128bits_reset_withSeed(state.get(), digestSeed()) != XXH_OK) {
    return false;
  }
  // 3,000,000 bytes pass in spans of 1,048,576, 1,048,576 and 902,848. For size 0 the loop does
  // not run and the digest is that of no bytes.
  window.resize(size_t(std::min<uint64_t>(size, kChunkWindowBytes)));
  for (uint64_t done = 0; done < size;) {
    const size_t span = size_t(std::min<uint64_t>(size - done, window.size()));
    if (!readFileAt(fd, position + done, window.data(), span)) {
      return false;
    }
#if defined(__x86_64__)
    XXH3_128bits_update_dispatch(state.get(), window.data(), span);
#else
    XXH3_128bits_update(state.get(), window.data(), span);
#endif
    done += span;
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
  *digest = {hash.low64, hash.high64};
  return true;
}

}  // namespace quor
