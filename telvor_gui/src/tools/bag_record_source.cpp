#include "tools/bag_record_source.h"

#include <exception>

#include <rosbag/message_instance.h>
#include <boost/weak_ptr.hpp>

#include "tools/checked_bag.h"

namespace quor {
namespace {

// A message of the open bag, read again when it is next used after everyone
// let it go.
class BagRecord : public LazyRecord {
 public:
  BagRecord(std::shared_ptr<BagRecordSource> source, const rosbag::MessageInstance& message,
            BagRecordSource::Decoder decode)
      : _source(std::move(source)), _message(message), _decode(decode) {}

  boost::shared_ptr<const void> load() const override {
    if (boost::shared_ptr<const void> alive = _decoded.lock()) {
      return alive;
    }
    boost::shared_ptr<const void> decoded = _decode(_message);
    _decoded = decoded;
    // The record's size stands for the decoded message's; asked only now,
    // so that the load pass reads no record header twice for it.
    uint64_t bytes = 0;
    try {
      bytes = _message.size();
    } catch (const std::exception&) {
      // A file that cannot be read any more: the empty message costs nothing.
    }
    _source->keepRecent(decoded, bytes);
    return decoded;
  }
  const void* identity() const override { return this; }
  bool isLoaded() const override { return !_decoded.expired(); }

 private:
  std::shared_ptr<BagRecordSource> _source;
  rosbag::MessageInstance _message;
  BagRecordSource::Decoder _decode;
  mutable boost::weak_ptr<const void> _decoded;
};

}  // namespace

BagRecordSource::BagRecordSource(const std::string& path)
    : _bag(std::make_unique<CheckedBag>(path)) {}

BagRecordSource::~BagRecordSource() = default;

std::shared_ptr<BagRecordSource> BagRecordSource::open(const std::string& path) {
  return std::shared_ptr<BagRecordSource>(new BagRecordSource(path));
}

std::shared_ptr<const LazyRecord> BagRecordSource::record(const rosbag::MessageInstance& message,
                                                          Decoder decode) {
  return std::make_shared<BagRecord>(shared_from_this(), message, decode);
}

void BagRecordSource::keepRecent(boost::shared_ptr<const void> message, uint64_t bytes) {
  _recent.push_back({std::move(message), bytes});
  _recentBytes += bytes;
  // The newest message stays even when it alone is over the budget.
  _dropOldestOverBudget(1);
}

void BagRecordSource::releaseRecent() {
  _recent.clear();
  _recentBytes = 0;
}

void BagRecordSource::setRecentBudget(uint64_t bytes) {
  _recentBudget = bytes;
  _dropOldestOverBudget(0);
}

void BagRecordSource::_dropOldestOverBudget(size_t keptAtLeast) {
  while (_recent.size() > keptAtLeast && _recentBytes > _recentBudget) {
    _recentBytes -= _recent.front().bytes;
    _recent.pop_front();
  }
}

}  // namespace quor
