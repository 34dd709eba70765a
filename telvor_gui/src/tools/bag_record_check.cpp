#include "tools/bag_record_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

#include "tools/file_reader.h"

namespace quor {

const char BagRecordCheck::kCutShortHint[] =
    "The file looks cut short or unindexed: `rosbag reindex` may recover it.";

namespace {

// Any record kind (bag_chunk_records.h names them).
constexpr uint8_t kAnyOp = 0;

// Entries that follow the header of some records, read one by one.
constexpr uint64_t kChunkInfoEntryBytes = 8;  // connection id, message count
constexpr uint64_t kIndexEntryBytes = 12;     // receive time, offset in the chunk
constexpr uint64_t kOldIndexEntryBytes = 16;  // receive time, position in the file

constexpr size_t kReadWindowBytes = 16 * 1024;
// Chunks are written at about 768 KB; one message of a large map can make
// one of tens of megabytes.
constexpr uint64_t kTrustedClaimBytes = 64 * 1024 * 1024;

// rosbag reads the version line with fgets into a buffer of this size.
constexpr size_t kVersionLineBuffer = 1024;
constexpr char kNoEncryptor[] = "rosbag/NoEncryptor";

uint64_t nanoseconds(uint32_t sec, uint32_t nsec) {
  return uint64_t(sec) * 1000000000u + nsec;
}

const char* recordName(uint8_t op) {
  switch (op) {
    case kBagOpMessageDefinition:
      return "message definition record";
    case kBagOpMessageData:
      return "message record";
    case kBagOpFileHeader:
      return "bag header record";
    case kBagOpIndexData:
      return "index record";
    case kBagOpChunk:
      return "chunk record";
    case kBagOpChunkInfo:
      return "chunk info record";
    case kBagOpConnection:
      return "connection record";
  }
  return "record";
}

std::string recordAt(uint8_t op, uint64_t position) {
  return std::string("The ") + recordName(op) + " at byte " + groupedDigits(position);
}

// The ways the open-time walk ends early.
//
// Damage names what is wrong ("The chunk record at byte 12,279") and what
// it claims or holds ("claims a header of ..."): told as damage of a file
// read afresh, and as what is found now in a file that was loaded sound.
struct Damage {
  std::string subject;
  std::string claim;
  bool unreadable = false;  // the file could not be read there

  std::string damageText() const {
    return subject + " " + claim + (unreadable ? "." : ": the bag is damaged.");
  }
  std::string changeText() const {
    std::string text = subject + (unreadable ? " " : " now ") + claim;
    text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  }
};
struct CutShort {};
// The walk was asked to stop (BagRecordCheck::stopOpenCheck).
struct OpenStopped {};
// rosbag stops reading the file here with an error of its own, or reads it in
// a way the check cannot follow (the records of an encrypted bag).
struct LeftToRosbag {};

[[noreturn]] void damaged(const std::string& subject, const std::string& claim) {
  throw Damage{subject, claim};
}

[[noreturn]] void unreadable(uint64_t position) {
  throw Damage{"The bag",
               "could not be read at byte " + groupedDigits(position) + ": " + std::strerror(errno),
               true};
}

// A buffer that keeps its largest size; its bytes are not initialised, so a
// chunk claiming gigabytes costs only the pages it fills.
class ByteBuffer {
 public:
  bool reserve(uint64_t size) {
    if (size <= _capacity) {
      return true;
    }
    _data.reset(new (std::nothrow) uint8_t[size]);
    _capacity = _data ? size : 0;
    return bool(_data);
  }
  uint8_t* data() { return _data.get(); }
  void release() {
    _data.reset();
    _capacity = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> _data;
  uint64_t _capacity = 0;
};

}  // namespace

// The walk over what rosbag parses when it opens a file. Throws Damage,
// CutShort or LeftToRosbag when it ends early, and OpenStopped at the record
// after `stop` was set.
class BagRecordCheck::OpenWalk {
 public:
  // Notes the places of the messages of `placedTopics` in `placed`.
  OpenWalk(const FileReader& file, uint64_t size, const PlacedTopics& placedTopics,
           PlacedConnections* placed, const std::atomic<bool>& stop)
      : _file(file), _size(size), _placedTopics(placedTopics), _placed(placed), _stop(stop) {}

  void run(std::vector<BagChunkSpan>* spans, std::vector<BagChunk>* chunks) {
    const uint64_t afterVersion = _readVersionLine();
    if (_version == 200) {
      _walkVersion200(afterVersion, spans, chunks);
    } else if (_version == 102) {
      _walkVersion102(afterVersion);
    } else {
      throw LeftToRosbag{};  // a version rosbag does not read
    }
  }

 private:
  struct Record {
    uint8_t op = kAnyOp;
    uint64_t position = 0;
    uint32_t headerLength = 0;
    uint32_t dataLength = 0;
    uint64_t dataPosition() const { return position + 8 + headerLength; }
    uint64_t end() const { return dataPosition() + dataLength; }
  };
  // What a read past the end of the file means where it happens: the file is
  // cut short (the bag header and the index at its end), or a record that
  // the index placed inside the file is damaged.
  enum class PastEnd { CutShort, Damage };

  uint64_t _readVersionLine() {
    const size_t length = size_t(std::min<uint64_t>(_size, kVersionLineBuffer - 1));
    std::string line(length, '\0');
    if (!_file.readAt(0, line.data(), length)) {
      unreadable(0);
    }
    const size_t newline = line.find('\n');
    if (newline != std::string::npos) {
      line.resize(newline + 1);
    }
    char format[100];
    int major = 0;
    int minor = 0;
    if (std::sscanf(line.c_str(), "#ROS%99s V%d.%d", format, &major, &minor) != 3) {
      const bool cutInVersionLine =
          newline == std::string::npos &&
          (std::string_view("#ROSBAG V2.0\n").substr(0, line.size()) == line ||
           std::string_view("#ROSBAG V1.2\n").substr(0, line.size()) == line);
      if (cutInVersionLine) {
        throw CutShort{};
      }
      throw LeftToRosbag{};
    }
    _version = int64_t(major) * 100 + minor;
    return line.size();
  }

  // The bytes a record needs must lie in the file.
  void _requireInFile(uint64_t position, uint64_t size, const Record& record, PastEnd pastEnd) {
    if (position > _size || size > _size - position) {
      if (pastEnd == PastEnd::CutShort) {
        throw CutShort{};
      }
      damaged(recordAt(record.op, record.position),
              "runs past the end of the file (" + byteCountText(_size) + ")");
    }
  }

  void _readAt(uint64_t position, uint64_t size, void* out, const Record& record, PastEnd pastEnd) {
    _requireInFile(position, size, record, pastEnd);
    if (size > 0 && !_readThroughWindow(position, out, size_t(size))) {
      unreadable(position);
    }
  }

  // The walk reads small records that mostly follow one another (the index
  // section, the index records after each chunk): they are served from a
  // window of the file read in one go.
  bool _readThroughWindow(uint64_t position, void* out, size_t size) {
    if (size > kReadWindowBytes) {
      return _file.readAt(position, out, size);
    }
    if (position < _windowStart || position + size > _windowStart + _window.size()) {
      _window.resize(size_t(std::min<uint64_t>(kReadWindowBytes, _size - position)));
      _windowStart = position;
      if (!_file.readAt(position, _window.data(), _window.size())) {
        _window.clear();
        return false;
      }
    }
    std::memcpy(out, _window.data() + (position - _windowStart), size);
    return true;
  }

  // The same into a buffer, sized only once the bytes are known to be there.
  void _readInto(std::vector<uint8_t>& buffer, uint64_t position, uint64_t size,
                 const Record& record, PastEnd pastEnd) {
    _requireInFile(position, size, record, pastEnd);
    buffer.resize(size_t(size));
    _readAt(position, size, buffer.data(), record, pastEnd);
  }

  // Reads and checks the record at `position` as rosbag reads one of kind
  // `op` (kAnyOp: any kind); its header's fields are then in _fields.
  Record _readRecord(uint64_t position, uint8_t op, PastEnd pastEnd) {
    if (_stop.load(std::memory_order_relaxed)) {
      throw OpenStopped{};
    }
    Record record;
    record.op = op;
    record.position = position;
    _readAt(position, 4, &record.headerLength, record, pastEnd);
    if (record.headerLength > _size) {
      damaged(recordAt(op, position), "claims a header of " + byteCountText(record.headerLength) +
                                          ", more than the whole file holds (" +
                                          groupedDigits(_size) + ")");
    }
    _readInto(_header, position + 4, record.headerLength, record, pastEnd);
    const std::string problem = _fields.read(_header.data(), record.headerLength);
    if (!problem.empty()) {
      damaged(recordAt(op, position), problem);
    }
    _readAt(position + 4 + record.headerLength, 4, &record.dataLength, record, pastEnd);
    if (op != kAnyOp) {
      uint8_t found = 0;
      if (!_fields.number("op", &found) || found != op) {
        damaged(recordAt(kAnyOp, position), std::string("is no ") + recordName(op));
      }
    }
    return record;
  }

  // For data that rosbag reads into a buffer of its length; data it passes
  // over or reads entry by entry costs nothing before the file ends.
  void _checkReadData(const Record& record) {
    if (record.dataLength > _size) {
      damaged(recordAt(record.op, record.position),
              "claims " + byteCountText(record.dataLength) +
                  " of data, more than the whole file holds (" + groupedDigits(_size) + ")");
    }
  }

  template <class T>
  T _requiredNumber(const Record& record, std::string_view name) {
    T value{};
    if (!_fields.number(name, &value)) {
      damaged(recordAt(record.op, record.position),
              "lacks a valid \"" + std::string(name) + "\" field");
    }
    return value;
  }

  ros::Time _requiredTime(const Record& record, std::string_view name) {
    const uint64_t both = _requiredNumber<uint64_t>(record, name);
    ros::Time time;
    time.sec = uint32_t(both);
    time.nsec = uint32_t(both >> 32);
    return time;
  }

  // The connection record's data is the connection's own header, which
  // rosbag parses as one more record header.
  void _checkDataAsHeader(const Record& record, PastEnd pastEnd) {
    _checkReadData(record);
    _readInto(_header, record.dataPosition(), record.dataLength, record, pastEnd);
    const std::string problem = _fields.read(_header.data(), record.dataLength);
    if (!problem.empty()) {
      damaged(recordAt(record.op, record.position), "holds a connection header that " + problem);
    }
  }

  // Reads `count` entries of `entryBytes` that follow a record's data length,
  // where rosbag reads them whatever the data length says.
  const std::vector<uint8_t>& _readEntries(const Record& record, uint32_t count,
                                           uint64_t entryBytes, const char* entryName,
                                           PastEnd pastEnd) {
    const uint64_t size = uint64_t(count) * entryBytes;
    if (size > record.dataLength) {
      damaged(recordAt(record.op, record.position),
              "lists " + groupedDigits(count) + " " + entryName + (count == 1 ? "" : "s") +
                  " where its data holds " + groupedDigits(record.dataLength / entryBytes));
    }
    _readInto(_entries, record.dataPosition(), size, record, pastEnd);
    return _entries;
  }

  struct ChunkInfo {
    uint64_t chunkPosition = 0;
    ros::Time start;
    ros::Time end;
    size_t indexRecords = 0;  // one per distinct connection it lists
  };

  void _walkVersion200(uint64_t position, std::vector<BagChunkSpan>* spans,
                       std::vector<BagChunk>* chunks) {
    const Record header = _readRecord(position, kBagOpFileHeader, PastEnd::CutShort);
    const uint64_t indexPosition = _requiredNumber<uint64_t>(header, "index_pos");
    if (indexPosition == 0) {
      throw CutShort{};  // the writer never came to write the index
    }
    const uint32_t connectionCount = _requiredNumber<uint32_t>(header, "conn_count");
    const uint32_t chunkCount = _requiredNumber<uint32_t>(header, "chunk_count");
    const std::string_view* encryptor = _fields.find("encryptor");
    if (encryptor != nullptr && *encryptor != kNoEncryptor) {
      throw LeftToRosbag{};
    }

    uint64_t at = indexPosition;
    for (uint32_t i = 0; i < connectionCount; ++i) {
      const Record record = _readRecord(at, kBagOpConnection, PastEnd::CutShort);
      const uint32_t connection = _requiredNumber<uint32_t>(record, "conn");
      _connections.insert(connection);
      const std::string_view* topic = _fields.find("topic");
      if (topic != nullptr && _listed(_placedTopics.every, *topic)) {
        (*_placed)[connection];
      } else if (topic != nullptr && _listed(_placedTopics.large, *topic)) {
        (*_placed)[connection];
        _placedWhenLarge.insert(connection);
      }
      _checkDataAsHeader(record, PastEnd::CutShort);
      at = record.end();
    }

    std::vector<ChunkInfo> infos;
    for (uint32_t i = 0; i < chunkCount; ++i) {
      const Record record = _readRecord(at, kBagOpChunkInfo, PastEnd::CutShort);
      const uint32_t version = _requiredNumber<uint32_t>(record, "ver");
      if (version != 1) {
        damaged(recordAt(record.op, record.position), "is of version " + groupedDigits(version));
      }
      ChunkInfo info;
      info.chunkPosition = _requiredNumber<uint64_t>(record, "chunk_pos");
      info.start = _requiredTime(record, "start_time");
      info.end = _requiredTime(record, "end_time");
      const uint32_t count = _requiredNumber<uint32_t>(record, "count");
      const std::vector<uint8_t>& entries =
          _readEntries(record, count, kChunkInfoEntryBytes, "connection", PastEnd::CutShort);
      std::vector<uint32_t> ids(count);
      for (uint32_t e = 0; e < count; ++e) {
        std::memcpy(&ids[e], entries.data() + e * kChunkInfoEntryBytes, 4);
      }
      std::sort(ids.begin(), ids.end());
      info.indexRecords = size_t(std::unique(ids.begin(), ids.end()) - ids.begin());
      if (info.chunkPosition >= _size) {
        damaged(recordAt(record.op, record.position),
                "places a chunk at byte " + groupedDigits(info.chunkPosition) +
                    ", past the end of the file (" + byteCountText(_size) + ")");
      }
      infos.push_back(info);
      at = record.dataPosition() + uint64_t(count) * kChunkInfoEntryBytes;
    }

    for (const ChunkInfo& info : infos) {
      chunks->push_back(_walkChunk(info, uint32_t(chunks->size())));
      BagChunkSpan span;
      span.position = info.chunkPosition;
      span.compressedSize = chunks->back().storedSize;
      span.contentSize = chunks->back().contentSize();
      span.startTime = info.start;
      span.endTime = info.end;
      spans->push_back(span);
    }
  }

  // A chunk record and the index records after its data.
  BagChunk _walkChunk(const ChunkInfo& info, uint32_t chunkIndex) {
    const Record record = _readRecord(info.chunkPosition, kBagOpChunk, PastEnd::Damage);
    BagChunk chunk;
    chunk.position = record.position;
    chunk.dataPosition = record.dataPosition();
    chunk.storedSize = record.dataLength;
    chunk.claimedSize = _requiredNumber<uint32_t>(record, "size");
    const std::string_view* compression = _fields.find("compression");
    if (compression == nullptr) {
      damaged(recordAt(record.op, record.position), "lacks a valid \"compression\" field");
    }
    chunk.compression = *compression == "none"  ? BagChunkCompression::None
                        : *compression == "bz2" ? BagChunkCompression::Bz2
                        : *compression == "lz4" ? BagChunkCompression::Lz4
                                                : BagChunkCompression::Unknown;
    // rosbag reserves what a compressed chunk's header claims before it
    // decompresses, and reads a stored chunk whole, whatever its header
    // claims; the loaded bag holds a chunk whole when it reads it again.
    if (chunk.contentSize() > kMaxChunkContentBytes) {
      const std::string size = chunk.compression == BagChunkCompression::None
                                   ? "holds " + byteCountText(chunk.storedSize)
                                   : "claims " + byteCountText(chunk.claimedSize) + " uncompressed";
      damaged(recordAt(record.op, record.position), size + ", more than a chunk of a bag holds (" +
                                                        byteCountText(kMaxChunkContentBytes) + ")");
    }
    _checkReadData(record);
    if (record.end() > _size) {
      damaged(recordAt(record.op, record.position),
              "claims " + byteCountText(record.dataLength) + " of data where " +
                  groupedDigits(_size - record.dataPosition()) + " are left in the file");
    }
    const uint64_t contentSize = chunk.contentSize();

    chunk.earliestNs = info.start.toNSec();
    uint64_t at = record.end();
    for (size_t i = 0; i < info.indexRecords; ++i) {
      const Record index = _readRecord(at, kBagOpIndexData, PastEnd::Damage);
      const uint32_t version = _requiredNumber<uint32_t>(index, "ver");
      if (version != 1) {
        damaged(recordAt(index.op, index.position), "is of version " + groupedDigits(version));
      }
      const uint32_t connection = _requiredNumber<uint32_t>(index, "conn");
      if (_connections.count(connection) == 0) {
        damaged(recordAt(index.op, index.position),
                "names connection " + groupedDigits(connection) + ", which the bag does not list");
      }
      // A chunk smaller than a large record holds none of them.
      const auto placed = _placedWhenLarge.count(connection) != 0 &&
                                  contentSize < _placedTopics.largeBytes
                              ? _placed->end()
                              : _placed->find(connection);
      const uint32_t count = _requiredNumber<uint32_t>(index, "count");
      const std::vector<uint8_t>& entries =
          _readEntries(index, count, kIndexEntryBytes, "message", PastEnd::Damage);
      for (uint32_t e = 0; e < count; ++e) {
        uint32_t fields[3];  // sec, nsec, offset
        std::memcpy(fields, entries.data() + e * kIndexEntryBytes, sizeof(fields));
        if (fields[2] >= contentSize) {
          damaged(recordAt(index.op, index.position),
                  "points at byte " + groupedDigits(fields[2]) + " of the chunk at byte " +
                      groupedDigits(chunk.position) + ", which holds " +
                      byteCountText(contentSize));
        }
        const uint64_t ns = nanoseconds(fields[0], fields[1]);
        chunk.earliestNs = std::min(chunk.earliestNs, ns);
        chunk.messageOffsets.push_back(fields[2]);
        if (placed != _placed->end()) {
          placed->second.push_back({ns, {chunkIndex, fields[2]}});
        }
      }
      at = index.dataPosition() + uint64_t(count) * kIndexEntryBytes;
    }
    return chunk;
  }

  struct OldIndexEntry {
    uint64_t ns = 0;
    uint64_t position = 0;
  };
  struct OldTopicIndex {
    uint64_t firstRecord = 0;
    std::vector<OldIndexEntry> entries;
  };

  // The 1.2 format: no chunks; the index records at the end point at the
  // message records by their position in the file.
  void _walkVersion102(uint64_t position) {
    _readRecord(position, kAnyOp, PastEnd::CutShort);
    uint8_t op = 0;
    uint64_t indexPosition = 0;
    // rosbag takes a bag header it cannot use for a bag without an index.
    if (!_fields.number("op", &op) || op != kBagOpFileHeader ||
        !_fields.number("index_pos", &indexPosition) || indexPosition == 0) {
      throw CutShort{};
    }

    std::map<std::string, OldTopicIndex> topics;
    uint64_t at = indexPosition;
    while (at < _size) {
      const Record record = _readRecord(at, kBagOpIndexData, PastEnd::CutShort);
      const uint32_t version = _requiredNumber<uint32_t>(record, "ver");
      if (version != 0) {
        damaged(recordAt(record.op, record.position), "is of version " + groupedDigits(version));
      }
      const std::string_view* topic = _fields.find("topic");
      if (topic == nullptr) {
        damaged(recordAt(record.op, record.position), "lacks a valid \"topic\" field");
      }
      auto inserted = topics.emplace(std::string(*topic), OldTopicIndex{});
      if (inserted.second) {
        inserted.first->second.firstRecord = record.position;
      }
      const uint32_t count = _requiredNumber<uint32_t>(record, "count");
      const std::vector<uint8_t>& entries =
          _readEntries(record, count, kOldIndexEntryBytes, "message", PastEnd::CutShort);
      for (uint32_t e = 0; e < count; ++e) {
        uint32_t time[2];
        OldIndexEntry entry;
        std::memcpy(time, entries.data() + e * kOldIndexEntryBytes, sizeof(time));
        std::memcpy(&entry.position, entries.data() + e * kOldIndexEntryBytes + 8, 8);
        entry.ns = nanoseconds(time[0], time[1]);
        if (entry.ns != 0) {  // rosbag drops entries of time zero
          inserted.first->second.entries.push_back(entry);
        }
      }
      at = record.dataPosition() + uint64_t(count) * kOldIndexEntryBytes;
    }

    std::set<uint64_t> walked;
    for (const auto& [topic, index] : topics) {
      // rosbag reads the message definition at a topic's earliest entry, which
      // an empty index does not have.
      if (index.entries.empty()) {
        damaged(recordAt(kBagOpIndexData, index.firstRecord), "lists no message for " + topic);
      }
      for (const OldIndexEntry& entry : index.entries) {
        if (walked.insert(entry.position).second) {
          _walkOldMessage(entry.position, index.firstRecord);
        }
      }
    }
  }

  // rosbag reads the record at an index entry's position, and after a
  // message definition record the header that follows its data length.
  void _walkOldMessage(uint64_t position, uint64_t indexRecord) {
    uint64_t at = position;
    for (;;) {
      if (at >= _size) {
        damaged(recordAt(kBagOpIndexData, indexRecord), "points at byte " + groupedDigits(at) +
                                                            ", past the end of the file (" +
                                                            byteCountText(_size) + ")");
      }
      const Record record = _readRecord(at, kAnyOp, PastEnd::Damage);
      uint8_t op = 0;
      if (!_fields.number("op", &op)) {
        return;  // rosbag refuses a record without a kind
      }
      if (op == kBagOpMessageDefinition) {
        at = record.dataPosition();
        continue;
      }
      if (op == kBagOpMessageData) {
        _checkReadData(record);
      }
      if (op == kBagOpMessageData && record.end() > _size) {
        damaged(recordAt(op, record.position),
                "claims " + byteCountText(record.dataLength) + " of data where " +
                    groupedDigits(_size - record.dataPosition()) + " are left in the file");
      }
      return;
    }
  }

  static bool _listed(const std::vector<std::string>& topics, std::string_view topic) {
    return std::find(topics.begin(), topics.end(), topic) != topics.end();
  }

  const FileReader& _file;
  const uint64_t _size;
  const PlacedTopics& _placedTopics;
  PlacedConnections* _placed;
  const std::atomic<bool>& _stop;
  std::unordered_set<uint32_t> _placedWhenLarge;  // connections of _placedTopics.large
  std::vector<uint8_t> _window;
  uint64_t _windowStart = 0;
  int64_t _version = 0;
  BagRecordFields _fields;
  std::vector<uint8_t> _header;
  std::vector<uint8_t> _entries;
  std::set<uint32_t> _connections;
};

// Checks the chunks' contents in the given order, on a thread of its own.
// Writes to a chunk only while it checks it; the caller reads the chunks
// again only after the worker has ended. With `expected` (the chunks as a
// load found them, in the same order) a chunk is held to its loaded self.
class BagRecordCheck::ChunkWorker {
 public:
  ChunkWorker(const std::string& path, std::vector<BagChunk>& chunks,
              const std::vector<uint32_t>& order, const std::vector<uint64_t>& earliestNs,
              const std::vector<BagChunk>* expected)
      : _chunks(chunks),
        _order(order),
        _earliestNs(earliestNs),
        _expected(expected),
        _checkedBeforeNs(earliestNs.front()) {
    if (!_file.open(path)) {
      _failedAt = 0;
      _failure = "The bag could not be opened again to check its chunks: " +
                 std::string(std::strerror(errno)) + ".";
      return;
    }
    _thread = std::thread(&ChunkWorker::_run, this);
  }

  ~ChunkWorker() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    join();
  }

  void join() {
    if (_thread.joinable()) {
      _thread.join();
    }
  }

  // Every message received before this time lies in checked, sound chunks.
  uint64_t checkedBeforeNs() const { return _checkedBeforeNs.load(std::memory_order_acquire); }

  // Waits until the first `count` chunks are checked; false with the text
  // when one of them is damaged, or with an empty text when `poll` ends the
  // wait.
  bool waitFor(size_t count, std::string* error, const WaitPoll& poll) {
    constexpr auto kPollInterval = std::chrono::milliseconds(30);
    std::unique_lock<std::mutex> lock(_mutex);
    const auto reached = [&] { return _checked >= count || _failedAt < count; };
    while (!reached()) {
      if (!poll) {
        _changed.wait(lock, reached);
        break;
      }
      if (_changed.wait_for(lock, kPollInterval, reached)) {
        break;
      }
      lock.unlock();
      const bool goOn = poll();
      lock.lock();
      if (!goOn) {
        if (error != nullptr) {
          error->clear();
        }
        return false;
      }
    }
    if (_failedAt < count) {
      if (error != nullptr) {
        *error = _failure;
      }
      return false;
    }
    return true;
  }

  bool failureIsChange() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _failureIsChange;
  }

  // The content of a sound BZ2 chunk with these stored bytes, from its fast
  // copy.
  bool contentOf(const uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t capacity,
                 uint32_t* produced) {
    const BagChunk* chunk = nullptr;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (_bz2Contents.empty()) {
        return false;
      }
    }
    const ChunkDigest digest = chunkDigest(stored, storedSize);
    {
      std::lock_guard<std::mutex> lock(_mutex);
      const auto found = _bz2Contents.find(digest);
      if (found == _bz2Contents.end()) {
        return false;
      }
      chunk = found->second;
    }
    // Published whole before it was noted: it no longer changes.
    if (chunk->storedSize != storedSize || chunk->claimedSize > capacity ||
        !readFastCopy(chunk->fastCopy, out, chunk->claimedSize)) {
      return false;
    }
    *produced = chunk->claimedSize;
    return true;
  }

 private:
  struct DigestHash {
    size_t operator()(const ChunkDigest& digest) const { return size_t(digest.low); }
  };
  void _run() {
    for (size_t i = 0; i < _order.size(); ++i) {
      {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop) {
          break;
        }
      }
      BagChunk& chunk = _chunks[_order[i]];
      const BagChunk* expected = _expected ? &(*_expected)[_order[i]] : nullptr;
      std::string problem;
      bool change = false;
      try {
        problem = expected ? _checkLoadedChunk(chunk, *expected, &change) : _checkChunk(chunk);
      } catch (const std::exception& e) {
        problem = recordAt(kBagOpChunk, chunk.position) + " could not be checked: " + e.what();
      }
      if (std::max<uint64_t>(chunk.storedSize, chunk.contentSize()) > kWindowedChunkBytes) {
        _releaseBuffers();  // not held beside the reader's copy of its message
      }
      std::lock_guard<std::mutex> lock(_mutex);
      if (!problem.empty()) {
        _failedAt = i;
        _failure = problem;
        _failureIsChange = change;
        _changed.notify_all();
        break;
      }
      const BagChunk& content = expected && expected->sound ? *expected : chunk;
      if (content.sound && !content.fastCopy.empty()) {
        _bz2Contents.emplace(content.storedDigest, &content);
      }
      _checked = i + 1;
      _checkedBeforeNs.store(
          _checked < _order.size() ? _earliestNs[_checked] : std::numeric_limits<uint64_t>::max(),
          std::memory_order_release);
      _changed.notify_all();
    }
    _releaseBuffers();
  }

  // A chunk stored as it is and larger than this is read a window at a
  // time: a reader copies its messages out of the file while the whole
  // chunk would otherwise be held here besides.
  static constexpr uint32_t kWindowedChunkBytes = uint32_t(64) << 20;

  static bool _readInWindows(const BagChunk& chunk) {
    return chunk.compression == BagChunkCompression::None && chunk.storedSize > kWindowedChunkBytes;
  }

  // A chunk of hundreds of megabytes leaves buffers as large.
  void _releaseBuffers() {
    _stored.release();
    _content.release();
    _window = std::vector<uint8_t>();
  }

  // The digest of the chunk's stored bytes, into chunk.storedDigest; false
  // when they cannot be read.
  bool _takeDigest(BagChunk& chunk) {
    if (!_readInWindows(chunk)) {
      chunk.storedDigest = chunkDigest(_stored.data(), chunk.storedSize);
      return true;
    }
    return chunkDigestOfFile(_file.descriptor(), chunk.dataPosition, chunk.storedSize, _window,
                             &chunk.storedDigest);
  }

  std::string _unreadableAt(const BagChunk& chunk) const {
    return "The bag could not be read at byte " + groupedDigits(chunk.dataPosition) + ".";
  }

  // Reads the chunk's stored bytes into _stored and puts its index entries
  // in order; empty, or the text when they cannot be read.
  std::string _readChunk(BagChunk& chunk) {
    if (_readInWindows(chunk)) {
      // Read as it is walked.
    } else if (!_stored.reserve(chunk.storedSize)) {
      return recordAt(kBagOpChunk, chunk.position) + " could not be checked: out of memory.";
    } else if (!_file.readAt(chunk.dataPosition, _stored.data(), chunk.storedSize)) {
      return _unreadableAt(chunk);
    }
    std::sort(chunk.messageOffsets.begin(), chunk.messageOffsets.end());
    chunk.messageOffsets.erase(
        std::unique(chunk.messageOffsets.begin(), chunk.messageOffsets.end()),
        chunk.messageOffsets.end());
    return {};
  }

  // A chunk of a file loaded before: the same bytes and index entries as
  // then, or a change (*change). What the load found sound is sound again
  // without a walk; any other chunk is checked as at the load.
  std::string _checkLoadedChunk(BagChunk& chunk, const BagChunk& expected, bool* change) {
    std::string problem = _readChunk(chunk);
    if (!problem.empty()) {
      return problem;
    }
    if (!_takeDigest(chunk)) {
      return _unreadableAt(chunk);
    }
    if (chunk.storedDigest != expected.storedDigest ||
        chunk.messageOffsets != expected.messageOffsets) {
      *change = true;
      return "the chunk at byte " + groupedDigits(chunk.position) +
             " holds other bytes than when it was loaded";
    }
    if (expected.sound) {
      chunk.sound = true;
      return {};
    }
    return _checkChunkContent(chunk, /*keepFastCopy=*/false);
  }

  // Empty when the chunk is sound, or when rosbag refuses it itself.
  std::string _checkChunk(BagChunk& chunk) {
    std::string problem = _readChunk(chunk);
    if (!problem.empty()) {
      return problem;
    }
    return _checkChunkContent(chunk, /*keepFastCopy=*/true);
  }

  // The chunk's stored bytes are in _stored, unless it is read in windows.
  std::string _checkChunkContent(BagChunk& chunk, bool keepFastCopy) {
    if (chunk.compression == BagChunkCompression::Unknown) {
      return {};  // rosbag refuses a compression it does not know
    }
    if (_readInWindows(chunk)) {
      return _checkChunkInWindows(chunk);
    }
    const uint8_t* content = _stored.data();
    uint64_t size = chunk.storedSize;
    if (chunk.compression != BagChunkCompression::None) {
      std::string problem;
      if (!_decompress(chunk, &size, &problem)) {
        return problem;
      }
      content = _content.data();
    }
    std::string problem = checkChunkRecords(chunk, content, size, _fields);
    if (!problem.empty()) {
      return problem;
    }
    _takeDigest(chunk);
    if (keepFastCopy && chunk.compression == BagChunkCompression::Bz2) {
      chunk.fastCopy = makeFastCopy(content, uint32_t(size));
    }
    chunk.sound = true;
    return {};
  }

  // Walks the records of a chunk stored as it is, reading each record's
  // lengths and header from the file; its messages' data is read only for
  // the digest, a window at a time.
  std::string _checkChunkInWindows(BagChunk& chunk) {
    const auto read = [&](uint64_t at, uint32_t size) -> const uint8_t* {
      _window.resize(size);
      return _file.readAt(chunk.dataPosition + at, _window.data(), size) ? _window.data() : nullptr;
    };
    const std::string problem = checkChunkRecords(chunk, read, chunk.storedSize, _fields);
    if (!problem.empty()) {
      return problem;
    }
    if (!_takeDigest(chunk)) {
      return _unreadableAt(chunk);
    }
    chunk.sound = true;
    return {};
  }

  // Decompresses the stored chunk into _content; false with the text in
  // *problem when it is damaged, or with an empty text when rosbag refuses
  // it itself.
  bool _decompress(const BagChunk& chunk, uint64_t* size, std::string* problem) {
    // A claim of many megabytes is not taken on trust: past
    // kTrustedClaimBytes the buffer starts at what the stored bytes can
    // plausibly give and doubles while the output does not fit (each try
    // decompresses again). A failure is judged only with the claimed size,
    // the buffer rosbag decompresses into: rosbag then refuses the chunk
    // itself.
    uint64_t capacity = std::min<uint64_t>(
        chunk.claimedSize, std::max<uint64_t>(uint64_t(chunk.storedSize) * 16, kTrustedClaimBytes));
    for (;;) {
      if (!_content.reserve(capacity)) {
        *problem = recordAt(kBagOpChunk, chunk.position) + " claims " +
                   byteCountText(chunk.claimedSize) +
                   " uncompressed, more than can be held in memory: the bag is damaged.";
        return false;
      }
      uint64_t produced = 0;
      const ChunkInflation result =
          inflateChunk(chunk.compression, _stored.data(), chunk.storedSize, _content.data(),
                       capacity, &produced);
      if (result == ChunkInflation::Done) {
        // rosbag would reserve what the header claims, and read the rest of
        // a BZ2 chunk's buffer as records.
        if (produced != chunk.claimedSize) {
          *problem = recordAt(kBagOpChunk, chunk.position) + " decompresses to " +
                     byteCountText(produced) + ", not the " + groupedDigits(chunk.claimedSize) +
                     " its header claims: the bag is damaged.";
          return false;
        }
        *size = produced;
        return true;
      }
      if (capacity == chunk.claimedSize) {
        problem->clear();
        return false;
      }
      capacity = result == ChunkInflation::OutputTooSmall
                     ? std::min<uint64_t>(chunk.claimedSize, capacity * 2)
                     : chunk.claimedSize;
    }
  }

  std::vector<BagChunk>& _chunks;
  const std::vector<uint32_t>& _order;
  const std::vector<uint64_t>& _earliestNs;
  const std::vector<BagChunk>* _expected;
  FileReader _file;
  ByteBuffer _stored;
  ByteBuffer _content;
  std::vector<uint8_t> _window;  // of a chunk read in windows
  BagRecordFields _fields;

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  size_t _checked = 0;
  size_t _failedAt = std::numeric_limits<size_t>::max();
  std::string _failure;
  bool _failureIsChange = false;
  // Sound BZ2 chunks with a fast copy, by their stored bytes' digest.
  std::unordered_map<ChunkDigest, const BagChunk*, DigestHash> _bz2Contents;
  bool _stop = false;
  std::atomic<uint64_t> _checkedBeforeNs;
  std::thread _thread;
};

BagRecordCheck::BagRecordCheck(const std::string& path) : _path(path) {}

BagRecordCheck::~BagRecordCheck() = default;

void BagRecordCheck::keepPlacesOf(PlacedTopics topics) {
  _placedTopics = std::move(topics);
}

void BagRecordCheck::expectChunks(std::shared_ptr<const std::vector<BagChunk>> loaded) {
  _expected = std::move(loaded);
}

namespace {

// What the open-time walk found that differs from the chunks a load found;
// empty when nothing does. The chunks' bytes are compared by the worker.
std::string differenceFromLoad(const std::vector<BagChunk>& found,
                               const std::vector<BagChunk>& loaded) {
  if (found.size() != loaded.size()) {
    return "it now has " + groupedDigits(found.size()) + " chunks where the load found " +
           groupedDigits(loaded.size());
  }
  for (size_t i = 0; i < found.size(); ++i) {
    const BagChunk& a = found[i];
    const BagChunk& b = loaded[i];
    if (a.position != b.position || a.dataPosition != b.dataPosition ||
        a.storedSize != b.storedSize || a.claimedSize != b.claimedSize ||
        a.compression != b.compression || a.earliestNs != b.earliestNs) {
      return "the chunk at byte " + groupedDigits(b.position) + " is not where or as it was";
    }
  }
  return {};
}

}  // namespace

BagRecordCheck::Verdict BagRecordCheck::checkOpen() {
  FileReader file;
  if (!file.open(_path)) {
    return Verdict::Sound;  // rosbag reports a path it cannot open
  }
  struct stat status;
  if (::fstat(file.descriptor(), &status) != 0) {
    return Verdict::Sound;
  }
  if (!S_ISREG(status.st_mode)) {
    _error = "The path names no regular file: a bag is read from a regular file only.";
    return Verdict::Damaged;
  }
  _fileSize = uint64_t(status.st_size);
  if (_fileSize == 0) {
    // Not cut short: there is nothing that reindexing could recover.
    _error = "The file is empty: it holds no bag.";
    return Verdict::Damaged;
  }

  std::vector<BagChunk> chunks;
  Verdict verdict = Verdict::Sound;
  try {
    OpenWalk(file, _fileSize, _placedTopics, &_placed, _openStopped).run(&_spans, &chunks);
  } catch (const OpenStopped&) {
    _spans.clear();
    _placed.clear();
    return Verdict::Stopped;
  } catch (const Damage& damage) {
    _error = _expected ? damage.changeText() : damage.damageText();
    verdict = Verdict::Damaged;
  } catch (const CutShort&) {
    _error = "it now looks cut short";
    verdict = Verdict::CutShort;
  } catch (const LeftToRosbag&) {
    chunks.clear();
  }
  // A file that was loaded was sound then: whatever is wrong with it now is
  // a change.
  if (_expected && verdict == Verdict::Sound) {
    _error = differenceFromLoad(chunks, *_expected);
    verdict = _error.empty() ? Verdict::Sound : Verdict::Changed;
  } else if (_expected) {
    verdict = Verdict::Changed;
  } else if (verdict == Verdict::CutShort) {
    _error.clear();
  }
  if (verdict != Verdict::Sound || chunks.empty()) {
    _spans.clear();
    _placed.clear();
    return verdict;
  }
  _chunks = std::move(chunks);
  _checkOrder.resize(_chunks.size());
  for (uint32_t i = 0; i < _checkOrder.size(); ++i) {
    _checkOrder[i] = i;
  }
  std::stable_sort(_checkOrder.begin(), _checkOrder.end(), [this](uint32_t a, uint32_t b) {
    return _chunks[a].earliestNs < _chunks[b].earliestNs;
  });
  for (uint32_t index : _checkOrder) {
    _earliestNs.push_back(_chunks[index].earliestNs);
  }
  // rosbag orders one connection's messages by time, keeping the index's
  // order among equal times; so do the places. Millions of them take a few
  // tenths of a second: a stop is heard between connections.
  for (auto& [connection, messages] : _placed) {
    if (_openStopped.load(std::memory_order_relaxed)) {
      _placed.clear();
      return Verdict::Stopped;
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const PlacedMessage& a, const PlacedMessage& b) { return a.ns < b.ns; });
  }
  return Verdict::Sound;
}

void BagRecordCheck::stopOpenCheck() {
  _openStopped.store(true, std::memory_order_relaxed);
}

const std::string& BagRecordCheck::error() const {
  return _error;
}

uint64_t BagRecordCheck::fileSize() const {
  return _fileSize;
}

const std::vector<BagChunkSpan>& BagRecordCheck::chunks() const {
  return _spans;
}

std::optional<BagMessagePlace> BagRecordCheck::place(uint32_t connection,
                                                     const ros::Time& time) const {
  const auto placed = _placed.find(connection);
  if (placed == _placed.end()) {
    return std::nullopt;
  }
  const uint64_t ns = time.toNSec();
  const auto [first, last] =
      std::equal_range(placed->second.begin(), placed->second.end(), PlacedMessage{ns, {}},
                       [](const PlacedMessage& a, const PlacedMessage& b) { return a.ns < b.ns; });
  // A chunk left to rosbag (a compression the check does not read) is not
  // read again: its messages stay in memory.
  if (last - first != 1 || !_chunks[first->place.chunk].sound) {
    return std::nullopt;
  }
  return first->place;
}

std::optional<BagStoredRecord> BagRecordCheck::storedRecord(const BagMessagePlace& place) const {
  const BagChunk& chunk = _chunks[place.chunk];
  if (chunk.compression != BagChunkCompression::None || place.offset >= chunk.storedSize) {
    return std::nullopt;
  }
  return BagStoredRecord{chunk.dataPosition + place.offset, chunk.storedSize - place.offset};
}

void BagRecordCheck::startChunkChecks() {
  if (!_worker && !_chunks.empty()) {
    _worker =
        std::make_unique<ChunkWorker>(_path, _chunks, _checkOrder, _earliestNs, _expected.get());
  }
}

bool BagRecordCheck::changeFound() const {
  return _worker && _worker->failureIsChange();
}

bool BagRecordCheck::contentOf(const uint8_t* stored, uint32_t storedSize, uint8_t* out,
                               uint32_t capacity, uint32_t* produced) {
  return _worker && _worker->contentOf(stored, storedSize, out, capacity, produced);
}

bool BagRecordCheck::checkChunksUpTo(const ros::Time& time, std::string* error,
                                     const WaitPoll& poll) {
  if (_chunks.empty()) {
    return true;
  }
  const uint64_t ns = time.toNSec();
  if (_worker && ns < _worker->checkedBeforeNs()) {
    return true;
  }
  startChunkChecks();
  const size_t needed =
      size_t(std::upper_bound(_earliestNs.begin(), _earliestNs.end(), ns) - _earliestNs.begin());
  return _worker->waitFor(needed, error, poll);
}

std::vector<BagChunk> BagRecordCheck::finishChunkChecks() {
  if (_worker) {
    _worker->join();
    _worker.reset();
  }
  _placed.clear();
  return std::move(_chunks);
}

}  // namespace quor
