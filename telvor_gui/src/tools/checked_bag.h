#pragma once
// CheckedBag: a bag file opened for reading by rosbag after BagRecordCheck
// found its records sound. Every reader of a bag file opens it through this
// class, and calls checkBefore() with each message before it reads the
// message's body (instantiate, its size, a copy into another bag), so that
// rosbag never parses a record the check has not seen.
//
// A damaged file is refused with BagDamagedError, whose text names the record
// and its byte offset. A loaded bag's own file, opened by its read path
// (LoadedBagFile::heldAt), is held to what its load found: where it differs,
// the file is marked changed and refused with the text that says so
// (LoadedBagFile::changedText), never as damaged. Files that rosbag refuses itself keep rosbag's
// exceptions; for a file that looks cut short or unindexed, a line saying so
// and naming `rosbag reindex` follows rosbag's text.
//
// Thread rule: one thread uses the object; the check's worker runs beside it
// until the object is destroyed.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/placed_topics.h"

namespace rosbag {
class Bag;
class MessageInstance;
}  // namespace rosbag

namespace quor {

class BagRecordCheck;
class LoadedBagFile;
class ScopedBz2ContentSource;
struct BagChunk;

class BagDamagedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CheckedBag {
 public:
  // Checks the file at `path`, then opens it read-only. The check notes
  // where the messages of `placed` lie (BagRecordCheck::place).
  // The check walks every index record and rosbag's open reads the whole
  // index in one call, each most of a second for a bag of millions of
  // messages: with a `poll`, both run beside this thread, which calls
  // `poll` every few tens of milliseconds meanwhile (polled_call.h), and
  // `whileStopping`, when given, once the poll asked to stop. Then the
  // check ends at its next record and the open is cut short
  // (bag_file_cutoff.h); stopped() says so, and the caller reads nothing.
  explicit CheckedBag(const std::string& path, PlacedTopics placed = {},
                      const std::function<bool()>& poll = {},
                      const std::function<void()>& whileStopping = {});
  ~CheckedBag();
  CheckedBag(const CheckedBag&) = delete;
  CheckedBag& operator=(const CheckedBag&) = delete;

  rosbag::Bag& bag() { return *_bag; }
  // Whether the poll asked to stop while the file was checked or opened.
  bool stopped() const { return _stopped; }
  // The file's size and chunk table, for progress shown by bytes read.
  const BagRecordCheck& recordCheck() const { return *_check; }

  // Waits, when needed, until the chunk that holds `message` is checked;
  // throws BagDamagedError when it is damaged. While it waits, `poll` is
  // called every few tens of milliseconds: when it returns false the wait
  // ends and so does this, with false.
  bool checkBefore(const rosbag::MessageInstance& message, const std::function<bool()>& poll = {});

  // Closes the bag (bag() may no longer be used) and ends the check
  // (bag_record_check.h finishChunkChecks): the checked chunks.
  std::vector<BagChunk> finish();

 private:
  [[noreturn]] void _refuseAsChanged(const std::string& finding);

  std::shared_ptr<LoadedBagFile> _loaded;  // when a loaded bag's file is read again
  std::unique_ptr<BagRecordCheck> _check;
  // rosbag's BZ2 chunks come from the check while the bag is open.
  std::unique_ptr<ScopedBz2ContentSource> _bz2Contents;
  std::unique_ptr<rosbag::Bag> _bag;  // closed before the check's worker stops
  bool _stopped = false;
};

}  // namespace quor
