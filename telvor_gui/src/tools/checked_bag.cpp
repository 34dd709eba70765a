#include "tools/checked_bag.h"

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/message_instance.h>

#include "log/logger.h"
#include "tools/bag_chunk_records.h"
#include "tools/bag_file_cutoff.h"
#include "tools/bag_record_check.h"
#include "tools/bz2_content_source.h"
#include "tools/loaded_bag_file.h"
#include "tools/polled_call.h"

namespace quor {

CheckedBag::CheckedBag(const std::string& path, PlacedTopics placed,
                       const std::function<bool()>& poll,
                       const std::function<void()>& whileStopping)
    : _loaded(LoadedBagFile::heldAt(path)),
      _check(std::make_unique<BagRecordCheck>(path)),
      _bag(std::make_unique<rosbag::Bag>()) {
  _check->keepPlacesOf(std::move(placed));
  if (_loaded && _loaded->chunks()) {
    _check->expectChunks(_loaded->chunks());
  }
  // The walk reads every index record of the file and orders the places it
  // notes: a second or more for a recording of millions of messages. A stop
  // ends it at its next record.
  BagRecordCheck::Verdict verdict = BagRecordCheck::Verdict::Stopped;
  _stopped = !callWhilePolling([&] { verdict = _check->checkOpen(); }, poll, whileStopping,
                               [this] {
                                 _check->stopOpenCheck();
                                 return true;
                               });
  if (_stopped) {
    return;
  }
  switch (verdict) {
    case BagRecordCheck::Verdict::Changed:
      _refuseAsChanged(_check->error());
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
    case BagRecordCheck::Verdict::Stopped:
      // Only a stop the poll asked for ends the check (above).
      _stopped = true;
      return;
    case BagRecordCheck::Verdict::Sound:
      break;
  }
  _bz2Contents = std::make_unique<ScopedBz2ContentSource>(_check.get());
  // A stop cuts the open short: rosbag's index of millions of messages is
  // not read to its end.
  bool opened = false;
  _stopped = !callWhilePolling(
      [&] {
        _bag->open(path, rosbag::bagmode::Read);
        opened = true;
      },
      poll, whileStopping, [this] { return cutOffBagFile(*_bag); });
  if (_stopped && !opened) {
    KIVO_LOG(kivo::kLogInfo, "%s: a stop cut rosbag's open short",
             (_loaded ? _loaded->path() : path).c_str());
  }
  if (!_stopped) {
    _check->startChunkChecks();
  }
}

CheckedBag::~CheckedBag() = default;

void CheckedBag::_refuseAsChanged(const std::string& finding) {
  _loaded->markChanged(finding);
  throw BagDamagedError(_loaded->changedText());
}

bool CheckedBag::checkBefore(const rosbag::MessageInstance& message,
                             const std::function<bool()>& poll) {
  std::string error;
  if (!_check->checkChunksUpTo(message.getTime(), &error, poll)) {
    if (error.empty()) {
      return false;
    }
    if (_check->changeFound()) {
      _refuseAsChanged(error);
    }
    throw BagDamagedError(error);
  }
  return true;
}

std::vector<BagChunk> CheckedBag::finish() {
  // rosbag's buffers hold the largest chunk it read: they go with it.
  _bag.reset();
  _bz2Contents.reset();
  return _check->finishChunkChecks();
}

}  // namespace quor
