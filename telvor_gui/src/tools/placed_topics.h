#pragma once
// quor::PlacedTopics: the topics whose messages' places a bag's record
// check notes (bag_record_check.h place()), for readers that read those
// messages again by themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace quor {

// The topics whose messages' places a check notes (BagRecordCheck::place):
// every message of `every`; of `large`, only those in chunks of
// `largeBytes` or more, which alone can hold a record that large (the
// topics whose small messages a reader keeps decoded, and asks a place of
// only for a large one).
struct PlacedTopics {
  std::vector<std::string> every;
  std::vector<std::string> large;
  uint64_t largeBytes = 0;
};

}  // namespace quor
