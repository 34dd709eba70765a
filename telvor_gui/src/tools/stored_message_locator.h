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
// written record by record: it brings ROS's serialization headers.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/file_reader.h"
#include "tools/stored_message_data.h"

namespace rosbag {
class MessageInstance;
struct ConnectionInfo;
struct IndexEntry;
}  // namespace rosbag

namespace quor {

class BagRecordCheck;
struct BagMessagePlace;

class StoredMessageLocator {
 public:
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

 private:
  const BagRecordCheck& _check;
  FileReader _file;
  uint64_t _leastChunkBytes;
  // The data of the record at `place`, with the type of `message`.
  std::optional<StoredMessageData> _at(const rosbag::MessageInstance& message,
                                       const std::optional<BagMessagePlace>& place) const;

  std::unordered_map<const void*, uint32_t> _connectionIds;  // by connection header
  std::unordered_map<uint64_t, uint32_t> _chunkIndexes;      // by position in the file
};

}  // namespace quor
