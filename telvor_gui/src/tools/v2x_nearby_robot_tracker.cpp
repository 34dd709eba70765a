/*
 * Keeps one record per robot uid and turns the map into shared snapshots. An update first drops
 * expired records, then decodes the payload and stores or erases its robot, and rebuilds the
 * cached snapshot only if either step reported a change. The raw-pointer overloads copy the
 * payload first, because a stored trend goes on using its bytes.
 */
#include "tools/v2x_nearby_robot_tracker.h"

#include <climits>

#include <quor_msgs/uint8_array.h>
#include <boost/make_shared.hpp>

namespace quor {
namespace {

// A copy the tracker's trends may share.
quor_msgs::UInt8ArrayConstPtr sharedCopy(const quor_msgs::UInt8Array* payload) {
  return payload ? boost::make_shared<const quor_msgs::UInt8Array>(*payload) : nullptr;
}

}  // namespace

V2xNearbyRobotSnapshot V2xNearbyRobotTracker::update(ros::Time t,
                                                     const quor_msgs::UInt8Array* payload) {
  return update(t, sharedCopy(payload));
}

V2xNearbyRobotSnapshot V2xNearbyRobotTracker::update(ros::Time t,
                                                     const quor_msgs::UInt8ArrayConstPtr& payload) {
  bool changed = false;
  expire(t, &changed);
  if (payload) {
    applyPayload(t, payload, &changed);
  }
  // Only here is the cached snapshot renewed; calling expire or applyPayload directly leaves it as
  // it was.
  if (changed) {
    _snapshot = makeSnapshot();
  }
  return _snapshot;
}

void V2xNearbyRobotTracker::clear() {
  _records.clear();
  _snapshot.reset();
}

void V2xNearbyRobotTracker::expire(ros::Time t, bool* changed) {
  if (_records.empty()) {
    return;
  }
  // ros::Time holds at most 2^32 s, about 4.3e18 ns: the difference cannot
  // leave int64.
  const int64_t limit = int64_t(t.toNSec()) - kExpiryNs;
  for (auto it = _records.begin(); it != _records.end();) {
    // With t at 15 s the limit is 5 s: a stamp of exactly 5 s stays, one a nanosecond older goes.
    if (int64_t(it->second.stamp.toNSec()) < limit) {
      it = _records.erase(it);
      *changed = true;
    } else {
      ++it;
    }
  }
}

void V2xNearbyRobotTracker::applyPayload(ros::Time t, const quor_msgs::UInt8Array* payload,
                                         bool* changed) {
  applyPayload(t, sharedCopy(payload), changed);
}

void V2xNearbyRobotTracker::applyPayload(ros::Time t, const quor_msgs::UInt8ArrayConstPtr& payload,
                                         bool* changed) {
  // The size is passed on as int32_t, so a longer payload must stop here.
  if (!payload || payload->data.size() > size_t(INT32_MAX)) {
    return;
  }
  // The bytes, owned with the payload.
  const std::shared_ptr<const quor_msgs::UInt8Array> owner(payload.get(),
                                                           [payload](const void*) {});
  // The deleter frees nothing; its captured pointer keeps the payload alive. This aliasing pointer
  // shares that ownership while pointing at the bytes, so they last as long as the trend holds it.
  sp<RobotTrend> trend = RobotTrend::makeWithSharedBytes(
      std::shared_ptr<const uint8_t>(owner, payload->data.data()), int32_t(payload->data.size()));
  if (!trend || trend->trend.empty()) {
    return;
  }
  if (trend->active) {
    V2xNearbyRobotRecord& record = _records[trend->uid];
    record.stamp = t;
    record.trend = trend;
  } else {
    _records.erase(trend->uid);
  }
  *changed = true;
}

V2xNearbyRobotSnapshot V2xNearbyRobotTracker::makeSnapshot() const {
  if (_records.empty()) {
    return nullptr;
  }
  auto robots = std::make_shared<std::vector<V2xNearbyRobotRecord>>();
  robots->reserve(_records.size());
  for (const auto& entry : _records) {
    robots->push_back(entry.second);
  }
  return robots;
}

}  // namespace quor
