#pragma once
// BagRecordSource: the bag file of a loaded bag, kept open read-only so that
// its large messages can be read and decoded again when first used
// (lazy_message.h), and the messages decoded that way most recently. The
// load pass has checked every chunk of the file before any record is read
// again.
//
// The recent messages are kept up to a budget of bytes (their record sizes),
// oldest first out; a message anyone else still holds stays the same object
// when it is asked for again. releaseRecent() gives them all back, for
// example before another bag is loaded: every one of them can be read again.
//
// Owned through std::shared_ptr by the loaded bag and by every record made
// from it, so the file stays open while any frame of the bag is held. GUI
// thread only: the bag library's reader is not shared between threads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "tools/lazy_message.h"

namespace rosbag {
class MessageInstance;
}  // namespace rosbag

namespace quor {

class CheckedBag;

class BagRecordSource : public std::enable_shared_from_this<BagRecordSource> {
 public:
  // Decodes a record; returns the message (never null: an empty message of
  // the type when the record cannot be read).
  using Decoder = boost::shared_ptr<const void> (*)(const rosbag::MessageInstance&);

  // Bytes of recent messages kept by default.
  static constexpr uint64_t kDefaultRecentBudget = uint64_t(64) << 20;

  // Checks and opens the bag at `path` read-only (checked_bag.h); throws
  // what that throws.
  static std::shared_ptr<BagRecordSource> open(const std::string& path);
  ~BagRecordSource();
  BagRecordSource(const BagRecordSource&) = delete;
  BagRecordSource& operator=(const BagRecordSource&) = delete;

  // The open bag: its reading pass checks each message before reading it.
  CheckedBag& checkedBag() { return *_bag; }

  // The record of `message` (a message of this source's bag), decoded by
  // `decode` when loaded.
  std::shared_ptr<const LazyRecord> record(const rosbag::MessageInstance& message, Decoder decode);

  // Keeps `message` among the recent ones, dropping the oldest past the
  // budget.
  void keepRecent(boost::shared_ptr<const void> message, uint64_t bytes);
  void releaseRecent();
  void setRecentBudget(uint64_t bytes);
  uint64_t recentBytes() const { return _recentBytes; }

 private:
  explicit BagRecordSource(const std::string& path);
  // Drops the oldest recent messages while they are over the budget and
  // more than `keptAtLeast` remain.
  void _dropOldestOverBudget(size_t keptAtLeast);

  struct Recent {
    boost::shared_ptr<const void> message;
    uint64_t bytes;
  };

  std::unique_ptr<CheckedBag> _bag;
  std::deque<Recent> _recent;
  uint64_t _recentBytes = 0;
  uint64_t _recentBudget = kDefaultRecentBudget;
};

}  // namespace quor
