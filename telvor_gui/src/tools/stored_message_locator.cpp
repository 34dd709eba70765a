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
    _connectionIds.emplace(info->header.get(), info->id);
  }
}

std::optional<StoredMessageData> StoredMessageLocator::locate(
    const rosbag::MessageInstance& message) const {
  const auto connection = _connectionIds.find(message.getConnectionHeader().get());
  if (_file.descriptor() < 0 || connection == _connectionIds.end()) {
    return std::nullopt;
  }
  const std::optional<BagMessagePlace> place = _check.place(connection->second, message.getTime());
  const std::optional<BagStoredRecord> record =
      place && _check.chunks()[place->chunk].compressedSize >= _leastChunkBytes
          ? _check.storedRecord(*place)
          : std::nullopt;
  std::optional<StoredMessageData> data =
      record ? StoredMessageData::locate(_file.descriptor(), *record) : std::nullopt;
  if (data) {
    data->datatype = message.getDataType();
    data->md5sum = message.getMD5Sum();
    data->definition = message.getMessageDefinition();
  }
  return data;
}

}  // namespace quor
