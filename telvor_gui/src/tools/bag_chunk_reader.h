#pragma once
// BagChunkReader: reads message records of a loaded bag again from the
// bag's chunks, without rosbag, through the file the bag was loaded from
// (loaded_bag_file.h).
//
// Only chunks the load found sound are read, and each is read as the load
// read it or not at all: its stored bytes must have the load's digest, its
// content the size its header claims (never above kMaxChunkContentBytes),
// and its records must pass the load's check again (bag_chunk_records.h).
// A BZ2 chunk is read from the fast copy the load kept in memory, so a
// jump through a BZ2 bag never waits for BZ2 again.
//
// The contents of the most recently read chunks are kept, so that the
// messages of one frame, or of neighbouring frames, that share a chunk cost
// one read. All the reader holds (the chunks kept, by the memory they take,
// and its buffer of a compressed chunk's stored bytes) stays within a budget
// of bytes, but for the newest chunk: one larger than the budget stays
// alone until another chunk is read. The buffer of a chunk dropped to make
// room serves the next read when it fits that chunk, so that a walk through
// the bag does not fault in fresh pages for every chunk.
//
// GUI thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>

#include "tools/bag_chunk_records.h"
#include "tools/bag_record_check.h"

namespace quor {

class LoadedBagFile;

class BagChunkReader {
 public:
  static constexpr uint64_t kDefaultCacheBytes = uint64_t(16) << 20;

  // `chunks` as BagRecordCheck::finishChunkChecks() hands them over.
  BagChunkReader(std::shared_ptr<LoadedBagFile> file,
                 std::shared_ptr<const std::vector<BagChunk>> chunks);
  ~BagChunkReader();
  BagChunkReader(const BagChunkReader&) = delete;
  BagChunkReader& operator=(const BagChunkReader&) = delete;

  struct MessageBytes {
    const uint8_t* data = nullptr;  // valid until the next read
    uint32_t size = 0;
  };
  enum class Outcome {
    Read,
    // The chunk holds other bytes than the load read, or the record is not
    // that message: the file is not the one loaded.
    Changed,
    // The chunk could not be read now (memory, an error of the disk): no
    // sign that the file changed.
    Failed,
  };
  // The data of the message record at `place`, which must be a message of
  // `connection` received at `time`; otherwise what was found, in *finding.
  Outcome readMessage(const BagMessagePlace& place, uint32_t connection, const ros::Time& time,
                      MessageBytes* out, std::string* finding);

  void setCacheBudget(uint64_t bytes);
  uint64_t cacheBudget() const { return _cacheBudget; }
  // Drops what is held over the budget, the newest chunk too: once a
  // message larger than the budget has been decoded, its chunk is not kept
  // for a read that may never come.
  void trimToBudget() { _trimCache(0); }
  // The memory the chunks kept take.
  uint64_t cachedBytes() const { return _cachedBytes; }
  // Whether the content of chunk `index` is kept: a read of it costs no
  // read of the file.
  bool keeps(uint32_t index) const;
  // The memory the reader holds: the chunks kept and its buffer of stored
  // bytes.
  uint64_t heldBytes() const { return _cachedBytes + _stored.capacity(); }
  void releaseCache();

 private:
  struct Cached {
    uint32_t chunk;
    std::vector<uint8_t> content;
  };

  // The content of chunk `index`, from the cache or read now; null with
  // *outcome and *finding when it cannot be read as the load read it.
  const std::vector<uint8_t>* _content(uint32_t index, Outcome* outcome, std::string* finding);
  // Drops the oldest chunks until `chunk` fits beside the others within the
  // budget; the buffer of a dropped one that fits `chunk`, or an empty one.
  std::vector<uint8_t> _makeRoomFor(const BagChunk& chunk);
  Outcome _read(const BagChunk& chunk, std::vector<uint8_t>* content, std::string* finding);
  // Drops the oldest chunks while more than `keptAtLeast` are kept and the
  // reader holds more than the budget; then the buffer of stored bytes, if
  // it still does.
  void _trimCache(size_t keptAtLeast);

  std::shared_ptr<LoadedBagFile> _file;
  std::shared_ptr<const std::vector<BagChunk>> _chunks;
  std::list<Cached> _cache;   // most recent first
  uint64_t _cachedBytes = 0;  // capacity of the contents kept
  uint64_t _cacheBudget = kDefaultCacheBytes;
  std::vector<uint8_t> _stored;
  BagRecordFields _fields;
};

}  // namespace quor
