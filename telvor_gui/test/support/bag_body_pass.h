#pragma once
// The bare pass of the load benchmarks: a rosbag::View over every message of
// a bag in time order, each body copied out as a load reads it before it
// decodes. The figure the project's own bag reading is set against.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rosbag {
class Bag;
class MessageInstance;
}  // namespace rosbag

namespace telvor_test {

using KeptBodies = std::vector<std::unique_ptr<uint8_t[]>>;

// Copies every message body of `bag`: into one reused buffer, or, with
// `kept`, each into a buffer of its own appended there (the caller decides
// when they go). `beforeBody`, when given, sees each message before its body
// is read. Returns the bytes copied: the bag's message payload.
uint64_t passOverBodies(rosbag::Bag& bag, KeptBodies* kept = nullptr,
                        const std::function<void(const rosbag::MessageInstance&)>& beforeBody = {});

}  // namespace telvor_test
