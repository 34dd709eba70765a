#include "tools/bag_record_source.h"

#include <algorithm>
#include <exception>

#include <quor_msgs/layout_md5.h>
#include <rosbag/message_instance.h>
#include <rosbag/structures.h>
#include <boost/weak_ptr.hpp>

#include "log/logger.h"
#include "tools/bag_chunk_reader.h"
#include "tools/bag_message_record.h"
#include "tools/bag_record_check.h"
#include "tools/loaded_bag_file.h"

namespace quor {

struct BagRecordSource::Connection {
  uint32_t id = 0;
  BagConnection connection;
  // Its records are compressed pictures (map images): a small record may
  // decode into hundreds of millions of cells.
  bool picture = false;
};

struct BagRecordSource::Reading {
  BagChunkReader::Outcome outcome = BagChunkReader::Outcome::Failed;
  std::string finding;
  boost::shared_ptr<const void> decoded;
  uint64_t bytes = 0;
};

namespace {

BagRecordSource::LargeReadCall& largeReadCallSlot() {
  static BagRecordSource::LargeReadCall call;
  return call;
}

uint64_t gLargeRecordBytes = BagRecordSource::kLargeRecordBytes;

// A large message of the loaded bag, read again when it is next used after
// everyone let it go.
class BagRecord : public LazyRecord, public std::enable_shared_from_this<BagRecord> {
 public:
  BagRecord(std::shared_ptr<BagRecordSource> source, const BagMessagePlace& place,
            uint32_t connection, const ros::Time& time, BagRecordSource::Decoder decode)
      : _source(std::move(source)),
        _place(place),
        _connection(connection),
        _time(time),
        _decode(decode) {}

  boost::shared_ptr<const void> load() const override {
    if (boost::shared_ptr<const void> alive = _decoded.lock()) {
      return alive;
    }
    // A large read lets the window handle its events meanwhile: whatever
    // they drop, this record stays until its read has ended.
    const std::shared_ptr<const BagRecord> self = shared_from_this();
    uint64_t bytes = 0;
    boost::shared_ptr<const void> decoded =
        _source->load(_place, _connection, _time, _decode, &bytes);
    _decoded = decoded;
    _source->keepRecent(decoded, bytes);
    return decoded;
  }
  boost::shared_ptr<const void> peek(Decoder decode) const override {
    if (boost::shared_ptr<const void> alive = _decoded.lock()) {
      return alive;
    }
    // A small message is loaded whole and kept among the recent ones, as
    // load() does: asked again, it is still in memory.
    if (!_source->isLarge(_place)) {
      return load();
    }
    // As in load(): this record stays until its read has ended.
    const std::shared_ptr<const BagRecord> self = shared_from_this();
    uint64_t bytes = 0;
    return _source->load(_place, _connection, _time, decode, &bytes);
  }
  const void* identity() const override { return this; }
  bool isLoaded() const override { return !_decoded.expired(); }

 private:
  std::shared_ptr<BagRecordSource> _source;
  BagMessagePlace _place;
  uint32_t _connection;  // index into the source's connections
  ros::Time _time;
  BagRecordSource::Decoder _decode;
  mutable boost::weak_ptr<const void> _decoded;
};

}  // namespace

BagRecordSource::BagRecordSource(std::shared_ptr<LoadedBagFile> file) : _file(std::move(file)) {}

BagRecordSource::~BagRecordSource() = default;

std::shared_ptr<BagRecordSource> BagRecordSource::create(std::shared_ptr<LoadedBagFile> file) {
  return std::shared_ptr<BagRecordSource>(new BagRecordSource(std::move(file)));
}

void BagRecordSource::beginPass(const BagRecordCheck& check,
                                const std::vector<const rosbag::ConnectionInfo*>& connections) {
  _check = &check;
  _connections.clear();
  _connectionByHeader.clear();
  for (const rosbag::ConnectionInfo* info : connections) {
    _connectionByHeader.emplace(info->header.get(), uint32_t(_connections.size()));
    _connections.push_back({info->id,
                            {info->topic, info->datatype, info->md5sum, info->header},
                            info->md5sum == quor_msgs::layout_md5::kMapImageMsgV2});
  }
}

std::shared_ptr<const LazyRecord> BagRecordSource::record(const rosbag::MessageInstance& message,
                                                          Decoder decode) {
  if (_check == nullptr) {
    return nullptr;
  }
  const auto connection = _connectionByHeader.find(message.getConnectionHeader().get());
  if (connection == _connectionByHeader.end()) {
    return nullptr;
  }
  const std::optional<BagMessagePlace> place =
      _check->place(_connections[connection->second].id, message.getTime());
  if (!place) {
    return nullptr;
  }
  return std::make_shared<BagRecord>(shared_from_this(), *place, connection->second,
                                     message.getTime(), decode);
}

void BagRecordSource::endPass(std::vector<BagChunk> chunks) {
  _check = nullptr;
  auto checked = std::make_shared<const std::vector<BagChunk>>(std::move(chunks));
  _file->setChunks(checked);
  _reader = std::make_unique<BagChunkReader>(_file, std::move(checked));
}

void BagRecordSource::setLargeReadCall(LargeReadCall call) {
  largeReadCallSlot() = std::move(call);
}

const BagRecordSource::LargeReadCall& BagRecordSource::largeReadCall() {
  return largeReadCallSlot();
}

void BagRecordSource::setLargeRecordBytes(uint64_t bytes) {
  gLargeRecordBytes = bytes;
}

uint64_t BagRecordSource::largeRecordBytes() {
  return gLargeRecordBytes;
}

boost::shared_ptr<const void> BagRecordSource::load(const BagMessagePlace& place,
                                                    uint32_t connection, const ros::Time& time,
                                                    Decoder decode, uint64_t* bytes) {
  *bytes = 0;
  if (!_reader || !_file->unchanged()) {
    return decode(nullptr);
  }
  // The source stays while its read runs, whatever the events handled
  // meanwhile let go.
  const std::shared_ptr<BagRecordSource> self = shared_from_this();
  Reading reading;
  const auto read = [&] { reading = _readAndDecode(place, connection, time, decode); };
  const LargeReadCall& largeRead = largeReadCall();
  if (largeRead && (_connections[connection].picture || _recordSpan(place) >= gLargeRecordBytes ||
                    _chunkReadBytes(place) >= gLargeRecordBytes)) {
    largeRead(read);
  } else {
    read();
  }
  if (reading.outcome == BagChunkReader::Outcome::Changed) {
    _file->markChanged(reading.finding);
  }
  if (reading.outcome != BagChunkReader::Outcome::Read) {
    // A read that failed for want of memory or through the disk says so
    // once for the topic, unless the file turns out to have changed.
    const std::string& topic = _connections[connection].connection.topic;
    if (_file->unchanged() && _unreadTopicsTold.insert(topic).second) {
      KIVO_LOG(kivo::kLogWarning,
               "%s: a message of %s could not be read again (%s); it shows empty",
               _file->path().c_str(), topic.c_str(), reading.finding.c_str());
    }
    return decode(nullptr);
  }
  *bytes = reading.bytes;
  return reading.decoded;
}

BagRecordSource::Reading BagRecordSource::_readAndDecode(const BagMessagePlace& place,
                                                         uint32_t connection, const ros::Time& time,
                                                         Decoder decode) {
  const std::lock_guard<std::mutex> lock(_readMutex);
  const Connection& on = _connections[connection];
  Reading reading;
  BagChunkReader::MessageBytes message;
  reading.outcome = _reader->readMessage(place, on.id, time, &message, &reading.finding);
  if (reading.outcome != BagChunkReader::Outcome::Read) {
    return reading;
  }
  reading.bytes = message.size;
  const BagMessageRecord record(on.connection, time, message.data, message.size);
  reading.decoded = decode(&record);
  // The decoded message is kept among the recent ones: a chunk that holds
  // one larger than the reader's budget would only double what the window
  // holds while it is shown.
  if (message.size > _reader->cacheBudget()) {
    _reader->trimToBudget();
  }
  return reading;
}

bool BagRecordSource::isLarge(const BagMessagePlace& place) const {
  return _recordSpan(place) >= gLargeRecordBytes;
}

uint64_t BagRecordSource::_recordSpan(const BagMessagePlace& place) const {
  const std::shared_ptr<const std::vector<BagChunk>>& chunks = _file->chunks();
  if (!chunks || place.chunk >= chunks->size()) {
    return 0;
  }
  const BagChunk& chunk = (*chunks)[place.chunk];
  const std::vector<uint32_t>& offsets = chunk.messageOffsets;
  const auto next = std::upper_bound(offsets.begin(), offsets.end(), place.offset);
  const uint64_t end = next != offsets.end() ? *next : chunk.contentSize();
  return end > place.offset ? end - place.offset : 0;
}

uint64_t BagRecordSource::_chunkReadBytes(const BagMessagePlace& place) const {
  const std::shared_ptr<const std::vector<BagChunk>>& chunks = _file->chunks();
  if (!chunks || place.chunk >= chunks->size()) {
    return 0;
  }
  const std::lock_guard<std::mutex> lock(_readMutex);
  return _reader->holds(place.chunk) ? 0 : (*chunks)[place.chunk].contentSize();
}

void BagRecordSource::keepRecent(boost::shared_ptr<const void> message, uint64_t bytes) {
  _recent.push_back({std::move(message), bytes});
  _recentBytes += bytes;
  // The newest message stays even when it alone is over the budget.
  _dropOldestOverBudget(1);
}

void BagRecordSource::releaseRecent() {
  std::deque<Recent> released;
  released.swap(_recent);
  const uint64_t releasedBytes = _recentBytes;
  _recentBytes = 0;
  // A decoded message of hundreds of megabytes may be millions of small
  // blocks, which take seconds to free: as much as a large record is freed
  // through the large-read call. What anyone else holds stays.
  const LargeReadCall& largeRead = largeReadCall();
  if (largeRead && releasedBytes >= gLargeRecordBytes) {
    largeRead([&released] { released.clear(); });
  }
  released.clear();
  const std::lock_guard<std::mutex> lock(_readMutex);
  if (_reader) {
    _reader->releaseCache();
  }
}

void BagRecordSource::setRecentBudget(uint64_t bytes) {
  _recentBudget = bytes;
  _dropOldestOverBudget(0);
}

uint64_t BagRecordSource::cachedChunkBytes() const {
  const std::lock_guard<std::mutex> lock(_readMutex);
  return _reader ? _reader->cachedBytes() : 0;
}

void BagRecordSource::_dropOldestOverBudget(size_t keptAtLeast) {
  while (_recent.size() > keptAtLeast && _recentBytes > _recentBudget) {
    _recentBytes -= _recent.front().bytes;
    _recent.pop_front();
  }
}

}  // namespace quor
