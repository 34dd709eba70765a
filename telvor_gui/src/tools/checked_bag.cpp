#include "tools/checked_bag.h"

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>

#include "tools/bag_record_check.h"

namespace quor {

CheckedBag::CheckedBag(const std::string& path, std::vector<std::string> placedTopics)
    : _check(std::make_unique<BagRecordCheck>(path)), _bag(std::make_unique<rosbag::Bag>()) {
  _check->keepPlacesOf(std::move(placedTopics));
  switch (_check->checkOpen()) {
    case BagRecordCheck::Verdict::Damaged:
      throw BagDamagedError(_check->error());
    case BagRecordCheck::Verdict::CutShort:
      // rosbag stops where the file does, with a text that says only which
      // read came short.
      try {
        _bag->open(path, rosbag::bagmode::Read);
      } catch (const rosbag::BagException& e) {
        throw rosbag::BagException(std::string(e.what()) + "\n" + BagRecordCheck::kCutShortHint);
      }
      throw BagDamagedError(BagRecordCheck::kCutShortHint);
    case BagRecordCheck::Verdict::Sound:
      break;
  }
  _bag->open(path, rosbag::bagmode::Read);
  _check->startChunkChecks();
}

CheckedBag::~CheckedBag() = default;

bool CheckedBag::checkBefore(const rosbag::MessageInstance& message,
                             const std::function<bool()>& poll) {
  std::string error;
  if (!_check->checkChunksUpTo(message.getTime(), &error, poll)) {
    if (error.empty()) {
      return false;
    }
    throw BagDamagedError(error);
  }
  return true;
}

std::vector<BagChunk> CheckedBag::finish() {
  // rosbag's buffers hold the largest chunk it read: they go with it.
  _bag.reset();
  return _check->finishChunkChecks();
}

}  // namespace quor
