#include "tools/bag_pass_view.h"

#include <algorithm>
#include <iterator>
#include <queue>
#include <set>

#include <rosbag/bag.h>
#include <rosbag/structures.h>
#include <rosbag/view.h>

namespace quor {
namespace {

// Connections whose cursors one rosbag::View collects at a time: a view
// scans the cursors it made before for each new one, and asks its query of
// every connection of the bag.
constexpr size_t kConnectionsPerView = 1024;

bool noConnection(const rosbag::ConnectionInfo*) {
  return false;
}

// A rosbag::View for what it keeps for the views made from it: the
// connections' message ranges and the making of message instances.
class RangeView : public rosbag::View {
 public:
  RangeView(const rosbag::Bag& bag,
            const boost::function<bool(const rosbag::ConnectionInfo*)>& query)
      : View(bag, query) {}

  const std::vector<rosbag::MessageRange*>& ranges() const { return ranges_; }
  rosbag::MessageInstance* newInstance(const rosbag::ConnectionInfo* connection,
                                       const rosbag::IndexEntry& entry, const rosbag::Bag& bag) {
    return newMessageInstance(connection, entry, bag);
  }
};

}  // namespace

// The heap merge: one cursor per connection over the bag's index of its
// messages, the cursor with the earliest message on top (the earlier
// connection among equals).
class BagPassView::Merge {
 public:
  using Entries = std::multiset<rosbag::IndexEntry>::const_iterator;
  struct Cursor {
    Entries at;
    Entries end;
    const rosbag::ConnectionInfo* connection;
  };

  Merge(const rosbag::Bag& bag, std::vector<uint32_t> ids) : _maker(bag, &noConnection) {
    std::sort(ids.begin(), ids.end());
    for (size_t first = 0; first < ids.size(); first += kConnectionsPerView) {
      const uint32_t low = ids[first];
      const uint32_t high = ids[std::min(first + kConnectionsPerView, ids.size()) - 1];
      const RangeView part(bag, [low, high](const rosbag::ConnectionInfo* connection) {
        return connection->id >= low && connection->id <= high;
      });
      // The ranges point into the bag's index, which outlives the view.
      for (const rosbag::MessageRange* range : part.ranges()) {
        cursors.push_back({range->begin, range->end, range->connection_info});
      }
    }
  }

  bool forEach(const rosbag::Bag& bag,
               const std::function<bool(const rosbag::MessageInstance&)>& visit) {
    std::vector<Cursor> walk = cursors;
    const auto later = [&walk](size_t a, size_t b) {
      const ros::Time& ta = walk[a].at->time;
      const ros::Time& tb = walk[b].at->time;
      return tb < ta || (ta == tb && b < a);
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
    for (size_t i = 0; i < walk.size(); ++i) {
      next.push(i);
    }
    while (!next.empty()) {
      const size_t i = next.top();
      next.pop();
      Cursor& cursor = walk[i];
      const std::unique_ptr<rosbag::MessageInstance> message(
          _maker.newInstance(cursor.connection, *cursor.at, bag));
      if (!visit(*message)) {
        return false;
      }
      if (++cursor.at != cursor.end) {
        next.push(i);
      }
    }
    return true;
  }

  std::vector<Cursor> cursors;  // in the order of the connections' ids

 private:
  RangeView _maker;
};

BagPassView::BagPassView(const rosbag::Bag& bag) : _bag(bag) {
  std::vector<uint32_t> ids;
  rosbag::View probe(bag, [&ids](const rosbag::ConnectionInfo* connection) {
    ids.push_back(connection->id);
    return false;
  });
  _begin = ros::TIME_MAX;
  _end = ros::TIME_MIN;
  if (ids.size() <= kManyConnections) {
    _view = std::make_unique<rosbag::View>(bag);
    _begin = _view->getBeginTime();
    _end = _view->getEndTime();
    _size = _view->size();
    _connections = _view->getConnections();
    return;
  }
  _merge = std::make_unique<Merge>(bag, std::move(ids));
  for (const Merge::Cursor& cursor : _merge->cursors) {
    _begin = std::min(_begin, cursor.at->time);
    _end = std::max(_end, std::prev(cursor.end)->time);
    _size += uint32_t(std::distance(cursor.at, cursor.end));
    _connections.push_back(cursor.connection);
  }
}

BagPassView::~BagPassView() = default;

std::vector<std::string> BagPassView::topics() const {
  std::vector<std::string> topics;
  topics.reserve(_connections.size());
  for (const rosbag::ConnectionInfo* connection : _connections) {
    topics.push_back(connection->topic);
  }
  return topics;
}

bool BagPassView::forEach(const std::function<bool(const rosbag::MessageInstance&)>& visit) {
  if (_merge) {
    return _merge->forEach(_bag, visit);
  }
  for (const rosbag::MessageInstance& message : *_view) {
    if (!visit(message)) {
      return false;
    }
  }
  return true;
}

}  // namespace quor
