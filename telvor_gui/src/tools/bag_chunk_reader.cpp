#include "tools/bag_chunk_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "tools/loaded_bag_file.h"

namespace quor {
namespace {

std::string chunkAt(const BagChunk& chunk) {
  return "the chunk at byte " + groupedDigits(chunk.position);
}

// Sizes `buffer` to `size` bytes; false when memory cannot be had.
bool resize(std::vector<uint8_t>* buffer, uint64_t size) {
  try {
    buffer->resize(size_t(size));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Whether `chunk` is read through the buffer of stored bytes.
bool readsStoredBytes(const BagChunk& chunk) {
  return chunk.compression != BagChunkCompression::None && chunk.fastCopy.empty();
}

// Whether `buffer` may hold a content of `size` bytes: the cache counts what
// a buffer takes, so one much larger than the content would crowd others out.
bool fits(const std::vector<uint8_t>& buffer, uint64_t size) {
  return buffer.capacity() >= size && buffer.capacity() - size <= size;
}

}  // namespace

BagChunkReader::BagChunkReader(std::shared_ptr<LoadedBagFile> file,
                               std::shared_ptr<const std::vector<BagChunk>> chunks)
    : _file(std::move(file)), _chunks(std::move(chunks)) {}

BagChunkReader::~BagChunkReader() = default;

BagChunkReader::Outcome BagChunkReader::readMessage(const BagMessagePlace& place,
                                                    uint32_t connection, const ros::Time& time,
                                                    MessageBytes* out, std::string* finding) {
  Outcome outcome = Outcome::Read;
  const std::vector<uint8_t>* content = _content(place.chunk, &outcome, finding);
  if (content == nullptr) {
    return outcome;
  }
  const BagChunk& chunk = (*_chunks)[place.chunk];
  // Said only when something is wrong: every read passes here.
  const auto record = [&] {
    return "the record at byte " + groupedDigits(place.offset) + " of " + chunkAt(chunk);
  };
  // The check has walked the chunk: the record's header and data lie in it.
  const uint64_t left = content->size() > place.offset ? content->size() - place.offset : 0;
  const uint8_t* at = content->data() + place.offset;
  uint32_t headerLength = 0;
  if (left >= 8) {
    std::memcpy(&headerLength, at, 4);
  }
  if (left < 8 || headerLength > left - 8 || !_fields.read(at + 4, headerLength).empty()) {
    *finding = record() + " is not where the load found it";
    return Outcome::Changed;
  }
  uint8_t op = 0;
  uint32_t recordConnection = 0;
  uint64_t recordTime = 0;
  if (!_fields.number("op", &op) || op != kBagOpMessageData ||
      !_fields.number("conn", &recordConnection) || recordConnection != connection ||
      !_fields.number("time", &recordTime) ||
      recordTime != (uint64_t(time.nsec) << 32 | time.sec)) {
    *finding = record() + " is not the message the load found there";
    return Outcome::Changed;
  }
  uint32_t dataLength = 0;
  std::memcpy(&dataLength, at + 4 + headerLength, 4);
  if (dataLength > left - 8 - headerLength) {
    *finding = record() + " runs past its chunk";
    return Outcome::Changed;
  }
  out->data = at + 8 + headerLength;
  out->size = dataLength;
  return Outcome::Read;
}

const std::vector<uint8_t>* BagChunkReader::_content(uint32_t index, Outcome* outcome,
                                                     std::string* finding) {
  if (index >= _chunks->size()) {
    *outcome = Outcome::Failed;
    *finding = "a message lies in no chunk of the bag";
    return nullptr;
  }
  for (auto cached = _cache.begin(); cached != _cache.end(); ++cached) {
    if (cached->chunk == index) {
      _cache.splice(_cache.begin(), _cache, cached);
      return &_cache.front().content;
    }
  }
  const BagChunk& chunk = (*_chunks)[index];
  std::vector<uint8_t> content = _makeRoomFor(chunk);
  *outcome = _read(chunk, &content, finding);
  if (*outcome == Outcome::Read) {
    _cachedBytes += content.capacity();
    _cache.push_front({index, std::move(content)});
  }
  _trimCache(1);
  return *outcome == Outcome::Read ? &_cache.front().content : nullptr;
}

std::vector<uint8_t> BagChunkReader::_makeRoomFor(const BagChunk& chunk) {
  const uint64_t size = chunk.contentSize();
  const uint64_t stored = readsStoredBytes(chunk)
                              ? std::max<uint64_t>(chunk.storedSize, _stored.capacity())
                              : _stored.capacity();
  // The buffer of a chunk dropped serves again: no new pages to fault in
  // and clear for every chunk read.
  std::vector<uint8_t> buffer;
  while (!_cache.empty() && _cachedBytes + size + stored > _cacheBudget) {
    std::vector<uint8_t>& oldest = _cache.back().content;
    _cachedBytes -= oldest.capacity();
    if (fits(oldest, size) && (buffer.capacity() == 0 || oldest.capacity() < buffer.capacity())) {
      buffer = std::move(oldest);
    }
    _cache.pop_back();
  }
  return buffer;
}

BagChunkReader::Outcome BagChunkReader::_read(const BagChunk& chunk, std::vector<uint8_t>* content,
                                              std::string* finding) {
  if (!chunk.sound) {
    *finding = chunkAt(chunk) + " was not found sound when the bag was loaded";
    return Outcome::Failed;
  }
  const uint64_t size = chunk.contentSize();
  if (size > kMaxChunkContentBytes || !resize(content, size)) {
    *finding = chunkAt(chunk) + " cannot be held in memory";
    return Outcome::Failed;
  }
  if (!chunk.fastCopy.empty()) {
    if (!readFastCopy(chunk.fastCopy, content->data(), uint32_t(size))) {
      *finding = "the copy of " + chunkAt(chunk) + " kept in memory does not read back";
      return Outcome::Failed;
    }
  } else {
    // A stored chunk is its own content.
    std::vector<uint8_t>& stored = readsStoredBytes(chunk) ? _stored : *content;
    if (!resize(&stored, chunk.storedSize)) {
      *finding = chunkAt(chunk) + " cannot be held in memory";
      return Outcome::Failed;
    }
    errno = 0;
    if (!readFileAt(_file->descriptor(), chunk.dataPosition, stored.data(), stored.size())) {
      // Cut short since the last look at the file, or an error of the disk.
      *finding = chunkAt(chunk) + " could not be read: " +
                 (errno != 0 ? std::strerror(errno) : "the file ends before it");
      return Outcome::Failed;
    }
    if (chunkDigest(stored.data(), stored.size()) != chunk.storedDigest) {
      *finding = chunkAt(chunk) + " holds other bytes than when it was loaded";
      return Outcome::Changed;
    }
    if (chunk.compression != BagChunkCompression::None) {
      uint64_t produced = 0;
      const ChunkInflation result = inflateChunk(chunk.compression, stored.data(), chunk.storedSize,
                                                 content->data(), size, &produced);
      if (result != ChunkInflation::Done || produced != size) {
        *finding = chunkAt(chunk) + " no longer decompresses as when it was loaded";
        return Outcome::Changed;
      }
    }
  }
  // The same bytes as the load's: its records are as the load walked them,
  // unless memory let them down.
  if (!checkChunkRecords(chunk, content->data(), size, _fields).empty()) {
    *finding = "the records of " + chunkAt(chunk) + " no longer read as when it was loaded";
    return chunk.fastCopy.empty() ? Outcome::Changed : Outcome::Failed;
  }
  return Outcome::Read;
}

bool BagChunkReader::keeps(uint32_t index) const {
  return std::any_of(_cache.begin(), _cache.end(),
                     [index](const Cached& cached) { return cached.chunk == index; });
}

void BagChunkReader::setCacheBudget(uint64_t bytes) {
  _cacheBudget = bytes;
  _trimCache(0);
}

void BagChunkReader::releaseCache() {
  _cache.clear();
  _cachedBytes = 0;
  _stored = std::vector<uint8_t>();
}

void BagChunkReader::_trimCache(size_t keptAtLeast) {
  while (_cache.size() > keptAtLeast && heldBytes() > _cacheBudget) {
    _cachedBytes -= _cache.back().content.capacity();
    _cache.pop_back();
  }
  // Still over it (the newest chunk alone is larger, or the budget was
  // lowered): the stored bytes serve only a read to come.
  if (heldBytes() > _cacheBudget) {
    _stored = std::vector<uint8_t>();
  }
}

}  // namespace quor
