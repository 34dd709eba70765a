/*
 * Turns a message into the stretch of the bag file that holds its data, by one of two routes:
 * connection and time through the check's noted places, or the chunk position and offset of an
 * index entry. Both end in _at(), which applies the least chunk size and adds the type. An empty
 * result leaves the message to rosbag.
 */
#include "tools/stored_message_locator.h"

#include <rosbag/message_instance.h>
#include <rosbag/structures.h>

#include "tools/bag_record_check.h"

namespace quor {

StoredMessageLocator::StoredMessageLocator(
    const BagRecordCheck& check, const std::string& path,
    const std::vector<const rosbag::ConnectionInfo*>& connections, uint64_t leastChunkBytes)
    : _check(check), _leastChunkBytes(leastChunkBytes) {
  _file.open(path);
  for (const rosbag::ConnectionInfo* info : connections) {
    // Keyed by the header's address: a message is found only if it shares this header object, not
    // an equal copy.
    _connectionIds.emplace(info->header.get(), info->id);
  }
  const std::vector<BagChunkSpan>& chunks = _check.chunks();
  for (uint32_t i = 0; i < chunks.size(); ++i) {
    _chunkIndexes.emplace(chunks[i].position, i);
  }
}

std::optional<StoredMessageData> StoredMessageLocator::locate(
    const rosbag::MessageInstance& message) const {
  const auto connection = _connectionIds.find(message.getConnectionHeader().get());
  if (connection == _connectionIds.end()) {
    return std::nullopt;
  }
  return _at(message, _check.place(connection->second, message.getTime()));
}

std::optional<StoredMessageData> StoredMessageLocator::locate(
    const rosbag::MessageInstance& message, const rosbag::IndexEntry& entry) const {
  const auto chunk = _chunkIndexes.find(entry.chunk_pos);
  if (chunk == _chunkIndexes.end()) {
    return std::nullopt;
  }
  return _at(message, BagMessagePlace{chunk->second, entry.offset});
}

bool StoredMessageLocator::readIsLarge(const rosbag::MessageInstance& message,
                                       const rosbag::IndexEntry& entry) const {
  if (const std::optional<StoredMessageData> stored = locate(message, entry)) {
    return stored->size >= kLargeChunkBytes;
  }
  // The held chunk is empty until instantiate() first falls back to rosbag, and an empty optional
  // equals no position, so until then a large chunk always counts.
  const auto chunk = _chunkIndexes.find(entry.chunk_pos);
  return chunk != _chunkIndexes.end() && entry.chunk_pos != _chunkRosbagHolds &&
         _check.chunks()[chunk->second].contentSize >= kLargeChunkBytes;
}

std::optional<StoredMessageData> StoredMessageLocator::_at(
    const rosbag::MessageInstance& message, const std::optional<BagMessagePlace>& place) const {
  // The place is tested before it serves as an index. A file that did not open also ends here, as
  // the constructor reports nothing.
  if (_file.descriptor() < 0 || !place ||
      _check.chunks()[place->chunk].compressedSize < _leastChunkBytes) {
    return std::nullopt;
  }
  const std::optional<BagStoredRecord> record = _check.storedRecord(*place);
  std::optional<StoredMessageData> data =
      record ? StoredMessageData::locate(_file.descriptor(), *record) : std::nullopt;
  if (data) {
    // StoredMessageData::locate() leaves these three empty, and the ROS traits read them.
    data->datatype = message.getDataType();
    data->md5sum = message.getMD5Sum();
    data->definition = message.getMessageDefinition();
  }
  return data;
}

}  // namespace quor
