#pragma once
// quor::BagPassProgress: the reports of a pass over a bag (the load, a dump,
// a snapshot, an export) to a BagLoadProgress, every few hundred messages or
// megabytes: the bytes of the bag's chunks that the view has begun to read
// by the time of the message at hand (from the chunk table of the bag's
// index; a view walks the chunks in time order), or for a bag without
// chunks the bytes in proportion to the messages read. Without a progress
// it reports nothing and never stops the pass.

#include <cstdint>
#include <vector>

#include <ros/time.h>

#include "tools/bag_load_progress.h"

namespace quor {

class BagRecordCheck;

class BagPassProgress {
 public:
  // `messageCount`: the messages the pass will read.
  BagPassProgress(BagLoadProgress* progress, const BagRecordCheck& check, uint32_t messageCount);

  // False when the progress asks the pass to stop.
  bool begin();
  // Notes the next message, received at `time`, of `bytes` bytes when the
  // pass knows them; reports when one is due.
  bool next(const ros::Time& time, uint64_t bytes = 0);
  // Reports now, as while the pass waits for the record check.
  bool poll();
  // After a stop, while the pass waits for a call that cannot be stopped.
  void whileStopping();
  // Reports the end; false when the progress asks to stop even now.
  bool end();

 private:
  struct Chunk {
    ros::Time start;
    uint64_t bytes;
  };
  static constexpr uint32_t kMessagesPerReport = 256;
  static constexpr uint64_t kBytesPerReport = uint64_t(1) << 20;

  BagLoadProgress* _progress;
  uint64_t _total;
  uint32_t _count;
  uint32_t _passed = 0;
  uint64_t _bytesSinceReport = 0;
  std::vector<Chunk> _chunks;
  size_t _begun = 0;
  uint64_t _chunkBytes = 0;
};

}  // namespace quor
