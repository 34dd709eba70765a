#include "tools/checked_bag.h"

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>

#include "tools/bag_record_check.h"

namespace quor {

CheckedBag::CheckedBag(const std::string& path)
    : _check(std::make_unique<BagRecordCheck>(path)), _bag(std::make_unique<rosbag::Bag>()) {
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

void CheckedBag::checkBefore(const rosbag::MessageInstance& message) {
  std::string error;
  if (!_check->checkChunksUpTo(message.getTime(), &error)) {
    throw BagDamagedError(error);
  }
}

}  // namespace quor
