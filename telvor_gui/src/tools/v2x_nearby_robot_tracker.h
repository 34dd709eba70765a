#pragma once
// V2xNearbyRobotTracker: the robots heard on "/v2x/inbound" during one pass
// over a bag, each with its last robot-trend payload, forgotten 10 s after
// that payload. The frame builder asks it for a snapshot at every message
// and stores the snapshot in the frame under construction.
//
// Times are bag receive times and never decrease between calls. Windows are
// computed in int64 nanoseconds: near time zero (bags on simulated time) the
// window simply reaches below zero and nothing expires early; no time
// arithmetic here can throw.
//
// Snapshots: null while no robot is known; otherwise a vector of every
// record in byte-wise order of the robots' uids, made anew on every change
// (an accepted payload counts as a change even when it repeats the last
// one) and never changed after it was handed out.
//
// A record's trend leaves its path in the payload, which it shares
// (RobotTrend::makeWithSharedBytes): a robot costs its payload once, and
// the paths of robots nobody looks at are never decoded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>

#include "messages/message_fwd.h"
#include "tools/v2x_nearby_robot_record.h"

namespace quor {

class V2xNearbyRobotTracker {
 public:
  // A robot stays while the message time is at most this far past its last
  // payload; exactly 10 s stays.
  static constexpr int64_t kExpiryNs = int64_t(10) * 1000 * 1000 * 1000;

  // Expires robots not heard for more than 10 s at `t`, then applies the
  // payload when there is one, and returns the current snapshot. Without a
  // change it returns the previous snapshot object, allocating nothing.
  V2xNearbyRobotSnapshot update(ros::Time t, const quor_msgs::UInt8ArrayConstPtr& payload);
  // The same with a payload the caller keeps: the trend shares a copy.
  V2xNearbyRobotSnapshot update(ros::Time t, const quor_msgs::UInt8Array* payload);

  // Forgets every robot; the snapshot becomes null.
  void clear();

  // Erases every record stored strictly before t - 10 s; sets *changed when
  // one was erased (leaves it as it was otherwise).
  void expire(ros::Time t, bool* changed);
  // Decodes the payload's bytes as a robot trend. An active trend with trend
  // points stores (or refreshes) its robot at t; an inactive one erases its
  // robot. Both set *changed, even when nothing was there to erase. A payload
  // that does not decode, or has no trend points, changes nothing.
  void applyPayload(ros::Time t, const quor_msgs::UInt8ArrayConstPtr& payload, bool* changed);
  void applyPayload(ros::Time t, const quor_msgs::UInt8Array* payload, bool* changed);
  // A new snapshot of the records; null when there are none.
  V2xNearbyRobotSnapshot makeSnapshot() const;

  V2xNearbyRobotSnapshot snapshot() const { return _snapshot; }

 private:
  std::map<std::string, V2xNearbyRobotRecord> _records;
  V2xNearbyRobotSnapshot _snapshot;
};

}  // namespace quor
