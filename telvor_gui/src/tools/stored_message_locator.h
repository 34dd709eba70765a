#pragma once
// quor::StoredMessageLocator: the data of a message of a pass over a checked
// bag (checked_bag.h) as it lies in the file, when its chunk is stored
// uncompressed, so that a reader takes the bytes of that one message
// straight from the file. rosbag reading the message would read its whole
// chunk first, in one call: a chunk that also holds a map of hundreds of
// megabytes, for a log line of a hundred bytes.
//
// A message is found by the place the check noted for it (the topics it
// was asked to place, BagRecordCheck::keepPlacesOf) or by the view's index
// entry, in both cases only once the check has passed its chunk
// (CheckedBag::checkBefore). Included only where a bag is read or
// written record by record: it brings ROS's and rosbag's headers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rosbag/message_instance.h>
#include <rosbag/structures.h>
#include <boost/make_shared.hpp>

#include "tools/file_reader.h"
#include "tools/stored_message_data.h"

namespace quor {

class BagRecordCheck;
struct BagMessagePlace;

class StoredMessageLocator {
 public:
  // From this size on a chunk (one that also holds a large message) is not
  // read whole for a small message, and a read is large (readIsLarge).
  static constexpr uint64_t kLargeChunkBytes = uint64_t(8) << 20;

  // `path`: the file the check read; `connections`: those of the pass's
  // view, whose messages it is asked about. Messages in chunks of fewer than
  // `leastChunkBytes` stored are left to rosbag: it reads such a chunk once
  // for all its messages, where a read of each message costs a few calls of
  // the system.
  StoredMessageLocator(const BagRecordCheck& check, const std::string& path,
                       const std::vector<const rosbag::ConnectionInfo*>& connections,
                       uint64_t leastChunkBytes = 0);

  // The data of `message`, with its connection's type; none when its chunk
  // is compressed or smaller than the least, its place is not known, or the file cannot be read
  // (rosbag then reads it).
  std::optional<StoredMessageData> locate(const rosbag::MessageInstance& message) const;
  // The same for a message whose place the pass's view gives
  // (BagPassView::iterator::indexEntry), of any topic.
  std::optional<StoredMessageData> locate(const rosbag::MessageInstance& message,
                                          const rosbag::IndexEntry& entry) const;

  // `message` (at `entry`, as the pass's view gives it) decoded as T, as
  // rosbag decodes it: its own bytes read straight from the file where
  // locate() finds them, else through rosbag, which reads its whole chunk.
  // Null when T is not the message's type; a record too short for its
  // layout throws.
  template <class T>
  boost::shared_ptr<T> instantiate(const rosbag::MessageInstance& message,
                                   const rosbag::IndexEntry& entry) const;
  // Whether instantiate() reads kLargeChunkBytes or more for `message`: its
  // own bytes where they are found, else its chunk, unless rosbag read that
  // chunk last (it keeps it).
  bool readIsLarge(const rosbag::MessageInstance& message, const rosbag::IndexEntry& entry) const;
  // `message` decoded as T from its data `stored`, as rosbag decodes it.
  template <class T>
  static boost::shared_ptr<T> decode(const rosbag::MessageInstance& message,
                                     const StoredMessageData& stored);

 private:
  const BagRecordCheck& _check;
  FileReader _file;
  uint64_t _leastChunkBytes;
  // The data of the record at `place`, with the type of `message`.
  std::optional<StoredMessageData> _at(const rosbag::MessageInstance& message,
                                       const std::optional<BagMessagePlace>& place) const;

  std::unordered_map<const void*, uint32_t> _connectionIds;  // by connection header
  std::unordered_map<uint64_t, uint32_t> _chunkIndexes;      // by position in the file
  // The chunk rosbag read last through instantiate(), by position.
  mutable std::optional<uint64_t> _chunkRosbagHolds;
};

template <class T>
boost::shared_ptr<T> StoredMessageLocator::instantiate(const rosbag::MessageInstance& message,
                                                       const rosbag::IndexEntry& entry) const {
  if (!message.isType<T>()) {
    return nullptr;
  }
  const std::optional<StoredMessageData> stored = locate(message, entry);
  if (!stored) {
    _chunkRosbagHolds = entry.chunk_pos;
    return message.instantiate<T>();
  }
  return decode<T>(message, *stored);
}

template <class T>
boost::shared_ptr<T> StoredMessageLocator::decode(const rosbag::MessageInstance& message,
                                                  const StoredMessageData& stored) {
  // Not filled first: the read is what first touches this memory, a span
  // at a time, and stops between spans.
  const std::unique_ptr<uint8_t[]> data(new uint8_t[stored.size]);
  stored.readInto(data.get());
  const auto decoded = boost::make_shared<T>();
  ros::serialization::PreDeserializeParams<T> params;
  params.message = decoded;
  params.connection_header = message.getConnectionHeader();
  ros::serialization::PreDeserialize<T>::notify(params);
  ros::serialization::IStream stream(data.get(), stored.size);
  ros::serialization::deserialize(stream, *decoded);
  return decoded;
}

}  // namespace quor
