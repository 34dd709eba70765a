#pragma once
// BagPassView: every message of an open bag in receive-time order, for a
// pass over the whole bag, with the view's time range, message count and
// connections.
//
// rosbag::View keeps a cursor per connection and sorts all of them again at
// every message it steps to, and adds each connection's cursor after a scan
// of those added before: both grow with the square of the connections,
// so that a bag of 100,000 topics of one message each takes minutes. Past
// kManyConnections connections this view merges the connections' message
// indexes (the bag's own, as rosbag read them) through a heap instead, at
// a cost that grows with the messages and the connections. Up to that many,
// which is more than any robot records, it is rosbag's view itself, so
// that the messages of one instant come in the order they always did; past
// it, messages of one instant come in the order of their connections.
//
// The messages handed out are rosbag's own, valid only during the call that
// receives them. The bag must stay open and unchanged while the view lives.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>

namespace rosbag {
class Bag;
class MessageInstance;
class View;
struct ConnectionInfo;
}  // namespace rosbag

namespace quor {

class BagPassView {
 public:
  // Connections past which the heap merges the messages.
  static constexpr size_t kManyConnections = 1024;

  explicit BagPassView(const rosbag::Bag& bag);
  ~BagPassView();
  BagPassView(const BagPassView&) = delete;
  BagPassView& operator=(const BagPassView&) = delete;

  // As rosbag::View reports them: the earliest and the latest receive time
  // (ros::TIME_MAX and ros::TIME_MIN for a bag without messages), the
  // number of messages, and the connections that have messages, in the
  // order of their ids.
  ros::Time beginTime() const { return _begin; }
  ros::Time endTime() const { return _end; }
  uint32_t size() const { return _size; }
  const std::vector<const rosbag::ConnectionInfo*>& connections() const { return _connections; }
  // The topics of connections(), in the same order (a topic of several
  // connections more than once).
  std::vector<std::string> topics() const;
  // True when the heap merges the messages.
  bool merged() const { return _merge != nullptr; }

  // Calls `visit` with each message in order until it returns false; false
  // then, true when every message was visited. Rosbag's exceptions pass
  // through.
  bool forEach(const std::function<bool(const rosbag::MessageInstance&)>& visit);

 private:
  class Merge;

  const rosbag::Bag& _bag;
  ros::Time _begin;
  ros::Time _end;
  uint32_t _size = 0;
  std::vector<const rosbag::ConnectionInfo*> _connections;
  std::unique_ptr<rosbag::View> _view;  // up to kManyConnections
  std::unique_ptr<Merge> _merge;        // past them
};

}  // namespace quor
