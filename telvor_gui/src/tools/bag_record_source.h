#pragma once
// BagRecordSource: the large messages of a loaded bag, kept as their places
// in the bag's file and read again, and decoded, when first used
// (lazy_message.h); and the messages decoded that way most recently.
//
// It reads the file the bag was loaded from (loaded_bag_file.h) through its
// own chunk reader (bag_chunk_reader.h), never through rosbag: before each
// read it checks that the file is as it was loaded, and reads only chunks
// that match what the load read. When the file has changed, nothing more is
// read from it: every message not in memory loads as an empty message of
// its type, and the file tells its change listener once.
//
// Built in two steps by the load: during the pass, record() gives each
// large message its place (from the bag's record check); when the pass has
// ended, endPass() hands over the checked chunks and reading may begin. A
// message whose place is not known (two messages of one connection at the
// same time, a bag without chunks) gets no record: the pass then keeps it
// decoded.
//
// The recent messages are kept up to a budget of bytes (their record sizes),
// oldest first out; a message anyone else still holds stays the same object
// when it is asked for again. The chunk of a message larger than the chunk
// reader's budget is let go once the message is decoded, so the message is
// not held twice. releaseRecent() gives them all back, and the chunks read
// lately with them, for example before another bag is loaded: every one of
// them can be read again; recent messages of kLargeRecordBytes or more in
// all are freed through the large-read call.
//
// A record of kLargeRecordBytes or more (a costmap, cloud or document of
// hundreds of megabytes takes seconds to read and decode), one whose chunk
// must be read from the file and holds that many bytes (a small message
// stored beside a large one), and any map image (a picture of a few
// kilobytes may hold hundreds of millions of cells), is read and decoded
// through the large-read call, which the window sets to one that
// keeps it painted meanwhile (core/repainted_call.h); the rest is read on
// the caller's thread, as is all of a read without that call. Only the read
// and the decode run there: what the source finds is told on the caller's
// thread, and a read asked for meanwhile waits for the one running.
//
// Owned through std::shared_ptr by the loaded bag and by every record made
// from it, so the file stays open while any frame of the bag is held. GUI
// thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

#include "tools/lazy_message.h"

namespace rosbag {
class MessageInstance;
struct ConnectionInfo;
}  // namespace rosbag

namespace quor {

class BagChunkReader;
class BagMessageRecord;
class BagRecordCheck;
class LoadedBagFile;
struct BagChunk;
struct BagConnection;
struct BagMessagePlace;

class BagRecordSource : public std::enable_shared_from_this<BagRecordSource> {
 public:
  // Decodes a record; returns the message, never null: an empty message of
  // the type for a null record (one that could not be read) or one that
  // does not decode.
  using Decoder = LazyRecord::Decoder;

  // Bytes of recent messages kept by default.
  static constexpr uint64_t kDefaultRecentBudget = uint64_t(64) << 20;
  // Records of this size or more are read through the large-read call.
  static constexpr uint64_t kLargeRecordBytes = uint64_t(8) << 20;

  // Makes `read` and returns when it has ended; rethrows what it throws.
  using LargeReadCall = std::function<void(const std::function<void()>& read)>;
  // The call large records are read through, for every source; none (the
  // default) reads them on the caller's thread.
  static void setLargeReadCall(LargeReadCall call);
  static const LargeReadCall& largeReadCall();
  // The size from which a record is large (kLargeRecordBytes by default).
  static void setLargeRecordBytes(uint64_t bytes);
  static uint64_t largeRecordBytes();

  static std::shared_ptr<BagRecordSource> create(std::shared_ptr<LoadedBagFile> file);
  ~BagRecordSource();
  BagRecordSource(const BagRecordSource&) = delete;
  BagRecordSource& operator=(const BagRecordSource&) = delete;

  // The pass over the bag begins: `check` has walked the file and knows the
  // places of the large messages; `connections` are the bag's.
  void beginPass(const BagRecordCheck& check,
                 const std::vector<const rosbag::ConnectionInfo*>& connections);
  // The record of `message` (a message of the pass), decoded by `decode`
  // when loaded; null when its place is not known.
  std::shared_ptr<const LazyRecord> record(const rosbag::MessageInstance& message, Decoder decode);
  // The pass has ended; `chunks` as the check hands them over.
  void endPass(std::vector<BagChunk> chunks);

  // Keeps `message` among the recent ones, dropping the oldest past the
  // budget.
  void keepRecent(boost::shared_ptr<const void> message, uint64_t bytes);
  // Gives back the recent messages and the chunks read lately.
  void releaseRecent();
  void setRecentBudget(uint64_t bytes);
  uint64_t recentBudget() const { return _recentBudget; }
  uint64_t recentBytes() const { return _recentBytes; }
  // The memory the chunk contents kept from the latest reads take (the
  // chunk reader's cache); 0 until the pass has ended.
  uint64_t cachedChunkBytes() const;

  // Reads the message at `place` (of connection `connection`, received at
  // `time`) and decodes it; an empty message when the file changed or the
  // record cannot be read as the load read it. `*bytes` is the record's
  // size, 0 when nothing was read.
  boost::shared_ptr<const void> load(const BagMessagePlace& place, uint32_t connection,
                                     const ros::Time& time, Decoder decode, uint64_t* bytes);
  // Whether the record at `place` is large (largeRecordBytes() or more).
  bool isLarge(const BagMessagePlace& place) const;

 private:
  explicit BagRecordSource(std::shared_ptr<LoadedBagFile> file);
  // Drops the oldest recent messages while they are over the budget and
  // more than `keptAtLeast` remain.
  void _dropOldestOverBudget(size_t keptAtLeast);
  struct Reading;
  // Reads the record at `place` and decodes it; touches nothing but the
  // chunk reader, under _readMutex, so that it may run on another thread.
  Reading _readAndDecode(const BagMessagePlace& place, uint32_t connection, const ros::Time& time,
                         Decoder decode);
  // The bytes from the record at `place` to the next one of its chunk (or
  // the chunk's end): at least the record's size.
  uint64_t _recordSpan(const BagMessagePlace& place) const;
  // The bytes a read of the record at `place` takes from the file: its
  // chunk's whole content unless the reader keeps that chunk. A small
  // message beside a large one in its chunk costs the large one's read.
  uint64_t _chunkReadBytes(const BagMessagePlace& place) const;

  struct Recent {
    boost::shared_ptr<const void> message;
    uint64_t bytes;
  };
  struct Connection;

  std::shared_ptr<LoadedBagFile> _file;
  const BagRecordCheck* _check = nullptr;   // during the pass only
  std::unique_ptr<BagChunkReader> _reader;  // once the pass has ended
  // Held while the reader reads, and while what it read is decoded.
  mutable std::mutex _readMutex;
  std::vector<Connection> _connections;
  // rosbag shares one header map per connection: it names the connection.
  std::unordered_map<const void*, uint32_t> _connectionByHeader;
  std::set<std::string> _unreadTopicsTold;
  std::deque<Recent> _recent;
  uint64_t _recentBytes = 0;
  uint64_t _recentBudget = kDefaultRecentBudget;
};

}  // namespace quor
