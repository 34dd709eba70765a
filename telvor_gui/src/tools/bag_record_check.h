#pragma once
// BagRecordCheck: the record structure of a bag file, checked before
// rosbag_storage reads it. rosbag trusts the lengths a bag holds: a record
// header field longer than its header makes it read past its buffer, a
// message record longer than its chunk makes it copy past the chunk, and a
// length of gigabytes makes it reserve that much before it fails. The check
// reads the file itself with bounded reads and refuses what rosbag could not
// read safely, with a text naming the record and its byte offset.
//
// Two stages:
// - checkOpen() walks what rosbag parses when it opens the file: the version
//   line, the bag header record, at the index position the connection and
//   chunk info records, and after every chunk its chunk record and index
//   records. Of the old 1.2 format it walks the file header, the index
//   records and every record the index points at (1.2 bags have no chunks).
// - The chunk checks read, decompress and walk every chunk, and check that
//   each index entry points at the start of a message record. A message
//   received at time t lies in a chunk whose earliest time is at or before t,
//   so a reader walking the bag in time order calls checkChunksUpTo(t) before
//   it reads the body of each message. The chunks are checked ahead of the
//   reader on a worker thread of the check's own, with its own file handle,
//   in the order of their earliest time; the caller waits only when it gets
//   ahead of the worker. A chunk claiming more than kMaxChunkContentBytes
//   uncompressed is damaged. The worker notes a digest of each sound chunk's
//   stored bytes, and of a BZ2 chunk keeps a fast copy of its content
//   (bag_chunk_records.h), so the loaded bag can read its chunks again
//   (bag_chunk_reader.h).
//
// The check also notes where the messages of chosen topics lie (chunk and
// offset), for the loaded bag to read them again by itself.
//
// A file read again after it was loaded (expectChunks) is held to what the
// load found: a chunk table that differs, or a chunk whose stored bytes have
// another digest, is a change of the file, not damage, and so is a record
// the open-time walk now finds damaged (told as what it holds now); a chunk
// the load found sound whose bytes have the load's digest is sound without
// being walked again.
//
// While the check lives, rosbag's BZ2 decompression takes the content of
// every BZ2 chunk the check has found sound from its fast copy
// (bz2_content_source.h), so that each BZ2 chunk is decompressed once.
//
// A file that ends before its index, or whose index was never written, is
// not damaged but cut short: rosbag refuses it safely with its own text.
// Records of an encrypted bag cannot be read without its key; such a bag is
// left to rosbag as it is.
//
// Thread rule: the object is used from one thread at a time (checkOpen()
// may run on a thread of its own, which the caller waits for); only the
// worker runs besides it, and the destructor stops and joins the worker.
// stopOpenCheck() may be called from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <ros/time.h>

#include "tools/bag_chunk_records.h"
#include "tools/bz2_content_source.h"
#include "tools/placed_topics.h"

namespace quor {

// One chunk of a bag as its index describes it.
struct BagChunkSpan {
  uint64_t position = 0;        // byte offset of the chunk record in the file
  uint64_t compressedSize = 0;  // bytes of chunk data stored in the file
  uint64_t contentSize = 0;     // bytes rosbag reads the chunk as (BagChunk::contentSize)
  ros::Time startTime;          // receive times of its messages, from the chunk info record
  ros::Time endTime;
};

// Where one message lies: the index of its chunk (in the order of chunks())
// and the offset of its message record in the chunk's content.
struct BagMessagePlace {
  uint32_t chunk = 0;
  uint32_t offset = 0;
};

// A message record as it lies in the file, its chunk stored uncompressed:
// its first byte, and the bytes of the chunk from there to its end.
struct BagStoredRecord {
  uint64_t position = 0;
  uint64_t bytesToChunkEnd = 0;
};

class BagRecordCheck : public Bz2ContentSource {
 public:
  enum class Verdict {
    Sound,     // rosbag may open the file
    Damaged,   // refused; error() says what is wrong and where
    CutShort,  // the file ends early or is unindexed: rosbag refuses it safely
    Changed,   // not what was loaded (expectChunks); error() says what is found now
    Stopped,   // stopOpenCheck() ended the walk: nothing may be read
  };

  // The line a reader adds after rosbag's text for a file that is cut short.
  static const char kCutShortHint[];

  explicit BagRecordCheck(const std::string& path);
  ~BagRecordCheck() override;
  BagRecordCheck(const BagRecordCheck&) = delete;
  BagRecordCheck& operator=(const BagRecordCheck&) = delete;

  // The open-time walk; call once, before anything else. A path that cannot
  // be opened is Sound here: rosbag reports that with its own text. A path
  // that names no regular file (a pipe, a device, a folder) is Damaged, since
  // reading one could block. An empty file is Damaged: it holds no bag.
  Verdict checkOpen();
  // Any thread: a checkOpen() under way on another ends at its next record
  // with Verdict::Stopped, and so does any later one.
  void stopOpenCheck();
  const std::string& error() const;

  // Size of the file in bytes, and its chunks in the order of the index,
  // both known after a Sound checkOpen(); for progress shown by bytes read.
  uint64_t fileSize() const;
  const std::vector<BagChunkSpan>& chunks() const;

  // Before checkOpen(): note where the messages of these topics lie.
  void keepPlacesOf(PlacedTopics topics);
  // Before checkOpen(): the file was loaded before, and the load's check
  // found these chunks (finishChunkChecks). No fast copies are made: the
  // loaded ones serve.
  void expectChunks(std::shared_ptr<const std::vector<BagChunk>> loaded);
  // The place of the message of connection `connection` received at `time`,
  // a connection of a topic given to keepPlacesOf; none when no message or
  // more than one has that time (of those noted), or when its chunk was not
  // found sound. Ask
  // only once checkChunksUpTo(time) has passed.
  std::optional<BagMessagePlace> place(uint32_t connection, const ros::Time& time) const;
  // The record at `place` (given by place()) as it lies in the file; none
  // when its chunk is compressed.
  std::optional<BagStoredRecord> storedRecord(const BagMessagePlace& place) const;

  // Starts the worker that checks the chunks' contents. checkChunksUpTo
  // starts it too; starting it right after the bag is opened lets it run
  // ahead of the reader.
  void startChunkChecks();
  // Called every few tens of milliseconds while checkChunksUpTo waits;
  // returning false ends the wait, which then fails with an empty text.
  using WaitPoll = std::function<bool()>;
  // True when every chunk that can hold a message received at or before
  // `time` has been checked and is sound; waits for the worker while it has
  // not reached them. False, with the text in *error, when one of them is
  // damaged. True at once for a bag without chunks.
  bool checkChunksUpTo(const ros::Time& time, std::string* error, const WaitPoll& poll = {});
  // After checkChunksUpTo failed: whether what it found is a change of the
  // file since it was loaded (expectChunks) rather than damage.
  bool changeFound() const;

  // The content of a BZ2 chunk this check found sound, from its fast copy.
  bool contentOf(const uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t capacity,
                 uint32_t* produced) override;

  // Waits for the worker to end and gives its buffers back; then hands over
  // the chunks, in the order of chunks(), each marked sound or not with its
  // digest and fast copy. Once only.
  std::vector<BagChunk> finishChunkChecks();

 private:
  class OpenWalk;
  class ChunkWorker;
  struct PlacedMessage {
    uint64_t ns;
    BagMessagePlace place;
  };
  using PlacedConnections = std::unordered_map<uint32_t, std::vector<PlacedMessage>>;

  std::string _path;
  std::atomic<bool> _openStopped{false};
  std::string _error;
  uint64_t _fileSize = 0;
  std::vector<BagChunkSpan> _spans;
  std::vector<BagChunk> _chunks;      // in the order of _spans
  std::vector<uint32_t> _checkOrder;  // of _chunks: by earliest time
  std::vector<uint64_t> _earliestNs;  // of _checkOrder, ascending
  PlacedTopics _placedTopics;
  PlacedConnections _placed;  // by connection id, sorted by time
  std::shared_ptr<const std::vector<BagChunk>> _expected;
  std::unique_ptr<ChunkWorker> _worker;
};

}  // namespace quor
