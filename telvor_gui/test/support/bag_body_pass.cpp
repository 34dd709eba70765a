/*
 * Has each message of a bag write its serialized body into plain memory and adds up the sizes.
 */
#include "support/bag_body_pass.h"

#include <ros/serialization.h>
#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

namespace telvor_test {

uint64_t passOverBodies(rosbag::Bag& bag, KeptBodies* kept,
                        const std::function<void(const rosbag::MessageInstance&)>& beforeBody) {
  rosbag::View view(bag, ros::TIME_MIN, ros::TIME_MAX, false);
  if (kept)
    kept->reserve(kept->size() + view.size());
  // Grown, never shrunk nor zero-filled again.
  std::vector<uint8_t> reused;
  uint64_t payload = 0;
  for (const rosbag::MessageInstance& message : view) {
    if (beforeBody)
      beforeBody(message);
    const uint32_t size = message.size();
    uint8_t* body = nullptr;
    if (kept) {
      // Plain new leaves the bytes unset, where make_unique would zero them first and add a second
      // pass over memory.
      kept->emplace_back(new uint8_t[size]);
      body = kept->back().get();
    } else {
      // After a body of 100 bytes, one of 40 reuses the same 100.
      if (reused.size() < size)
        reused.resize(size);
      body = reused.data();
    }
    ros::serialization::OStream stream(body, size);
    message.write(stream);
    payload += size;
  }
  return payload;
}

}  // namespace telvor_test
