#pragma once
// quor::BagOutputStream: the stream a bag that rosbag writes (a snapshot)
// writes its file through, in the place of the stdio stream rosbag opened,
// so that its writes can be stopped. rosbag hands a record of hundreds of
// megabytes to its file in one write, which the system takes seconds over
// (it fills that much of the page cache) and which nothing ends early: this
// stream hands each write on in spans of some megabytes.
//
//   - stop(): from any thread; the write under way ends after its current
//     span and every later write fails, so rosbag's call throws and ends.
//   - abandon(): for a bag that is thrown away; every write from then on
//     goes nowhere and succeeds, and a failure seen before (a full disk) is
//     forgotten, so that rosbag's close, which a destructor makes and
//     which must not throw, ends without writing or failing anything.
//
// A write the disk refuses fails as with rosbag's own stream. The stream is
// closed, and its file with it, when rosbag closes the bag.

#include <cstdint>
#include <memory>

namespace rosbag {
class Bag;
}  // namespace rosbag

namespace quor {

class BagOutputStream {
 public:
  // Takes over the file of `bag`, just opened for writing; null when that
  // cannot be done, the bag then writing as rosbag opened it.
  static std::unique_ptr<BagOutputStream> takeOver(rosbag::Bag& bag);
  ~BagOutputStream();
  BagOutputStream(const BagOutputStream&) = delete;
  BagOutputStream& operator=(const BagOutputStream&) = delete;

  void stop();
  // Only while no call of rosbag writes the bag.
  void abandon();

  // Before rosbag writes a record of `bytes`, on the thread that makes the
  // write: rosbag copies every record it writes into a buffer for its
  // chunk as well, in one go after the record's write, and grows that
  // buffer for it; the first touch of hundreds of megabytes of fresh memory
  // then takes most of a second that nothing stops (rosbag_internals.h).
  // This grows the buffer and touches it beforehand, a span at a time,
  // so that rosbag's copy finds it ready. False, the buffer as it was, when
  // a stop came meanwhile.
  bool prepareChunkBuffer(uint64_t bytes);

  struct State;

 private:
  BagOutputStream(rosbag::Bag& bag, std::shared_ptr<State> state);

  rosbag::Bag& _bag;
  // Shared with the stream, which rosbag closes.
  std::shared_ptr<State> _state;
};

}  // namespace quor
