#pragma once
// BagPassView: the messages of an open bag in receive-time order, for a
// pass over the bag (the load, the /rosout dump, the exports, the
// snapshot): every message, or those of the connections a filter takes
// within a time range, with the view's time range, message count and
// connections, as rosbag::View reports them.
//
// rosbag::View keeps a cursor per connection and sorts all of them again at
// every message it steps to, and adds each connection's cursor after a scan
// of those added before: its pass grows with the messages times the
// connections, and its making with the square of the connections (a bag of
// 100,000 topics of one message each takes minutes). This view reads the
// connections' message indexes (the bag's own, as rosbag read them) with a
// cursor per connection as well, but keeps each cursor's next receive time
// beside it:
//  - up to kManyConnections connections it sorts those times at every step
//    exactly as rosbag's view sorts its cursors, so that the messages of
//    one instant come in the very order rosbag gives them (which depends on
//    how its sort leaves equal times): a robot's recording of a few dozen
//    topics reads as it always did. A sort of that many small entries costs
//    at most about 0.45 µs a message, where rosbag's view takes 3 µs at 64
//    connections (bag_pass_view_bench);
//  - past them it merges the cursors through a heap, at about 0.2 µs a
//    message for a thousand connections as for 65; the messages of one
//    instant then come in the order of their connections' ids.
//
// The messages handed out are rosbag's own, valid only during the call that
// receives them. The bag must stay open and unchanged while the view lives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>

namespace rosbag {
class Bag;
class MessageInstance;
struct ConnectionInfo;
struct IndexEntry;
}  // namespace rosbag

namespace quor {

class BagPassView {
 public:
  // Connections (of those with messages in the view) up to which the
  // messages come in rosbag's order; past them, in connection order within
  // an instant.
  static constexpr size_t kManyConnections = 64;

  // Which connections a view reads; an empty filter takes them all.
  using ConnectionFilter = std::function<bool(const rosbag::ConnectionInfo&)>;
  // The connections of the named topics, as rosbag::TopicQuery takes them.
  static ConnectionFilter topicFilter(std::vector<std::string> names);

  // The messages of the connections `filter` takes, received from `start`
  // to `end` (both included), as rosbag::View(bag, query, start, end).
  explicit BagPassView(const rosbag::Bag& bag, const ConnectionFilter& filter = {},
                       ros::Time start = ros::TIME_MIN, ros::Time end = ros::TIME_MAX);
  ~BagPassView();
  BagPassView(const BagPassView&) = delete;
  BagPassView& operator=(const BagPassView&) = delete;

  // As rosbag::View reports them: the earliest and the latest receive time
  // (ros::TIME_MAX and ros::TIME_MIN for a view without messages), the
  // number of messages, and the connections that have messages in the
  // view, in the order of their ids.
  ros::Time beginTime() const { return _begin; }
  ros::Time endTime() const { return _end; }
  uint32_t size() const { return _size; }
  const std::vector<const rosbag::ConnectionInfo*>& connections() const { return _connections; }
  // The messages of each of connections(), in the same order.
  const std::vector<uint32_t>& messageCounts() const { return _messageCounts; }
  // The topics of connections(), in the same order (a topic of several
  // connections more than once).
  std::vector<std::string> topics() const;
  // True when the heap merges the messages (past kManyConnections
  // connections); false when they come in rosbag's own order.
  bool merged() const { return _connections.size() > kManyConnections; }

  // The messages in order, each valid until the iterator steps on (as
  // rosbag::View's). Each begin() walks from the first message; copies of
  // an iterator share its walk. Rosbag's exceptions pass through.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = rosbag::MessageInstance;
    using difference_type = std::ptrdiff_t;
    using pointer = const rosbag::MessageInstance*;
    using reference = const rosbag::MessageInstance&;

    iterator() = default;
    const rosbag::MessageInstance& operator*() const;
    const rosbag::MessageInstance* operator->() const { return &**this; }
    iterator& operator++();
    bool operator==(const iterator& other) const;
    bool operator!=(const iterator& other) const { return !(*this == other); }
    // Where the message at hand lies, as the bag's index says: the position
    // of its chunk in the file and of its record in the chunk's content.
    const rosbag::IndexEntry& indexEntry() const;

   private:
    friend class BagPassView;
    class Walk;
    explicit iterator(std::shared_ptr<Walk> walk);
    std::shared_ptr<Walk> _walk;  // null, or done, at the end
  };
  iterator begin();
  iterator end() { return iterator(); }

  // Calls `visit` with each message in order until it returns false; false
  // then, true when every message was visited.
  bool forEach(const std::function<bool(const rosbag::MessageInstance&)>& visit);

 private:
  class Cursors;

  const rosbag::Bag& _bag;
  ros::Time _begin = ros::TIME_MAX;
  ros::Time _end = ros::TIME_MIN;
  uint32_t _size = 0;
  std::vector<const rosbag::ConnectionInfo*> _connections;
  std::vector<uint32_t> _messageCounts;
  std::unique_ptr<Cursors> _cursors;
};

}  // namespace quor
