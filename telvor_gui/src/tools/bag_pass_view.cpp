#include "tools/bag_pass_view.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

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
            const boost::function<bool(const rosbag::ConnectionInfo*)>& query,
            ros::Time start = ros::TIME_MIN, ros::Time end = ros::TIME_MAX)
      : View(bag, query, start, end) {}

  const std::vector<rosbag::MessageRange*>& ranges() const { return ranges_; }
  rosbag::MessageInstance* newInstance(const rosbag::ConnectionInfo* connection,
                                       const rosbag::IndexEntry& entry, const rosbag::Bag& bag) {
    return newMessageInstance(connection, entry, bag);
  }
};

// A receive time as one number that orders as ros::Time compares.
uint64_t timeKey(const ros::Time& time) {
  return (uint64_t(time.sec) << 32) | time.nsec;
}

// A cursor's next receive time, beside the cursor's place in the list.
struct Next {
  uint64_t time;
  uint32_t cursor;
};

// rosbag::View's order of its cursors: falling times, the earliest last.
bool laterInRosbagOrder(const Next& a, const Next& b) {
  return a.time > b.time;
}

// The heap's: the earliest on top, the earlier connection among equals.
bool laterInConnectionOrder(const Next& a, const Next& b) {
  return a.time > b.time || (a.time == b.time && a.cursor > b.cursor);
}

}  // namespace

// One cursor per connection over the bag's index of its messages in the
// view, in the order of the connections' ids.
class BagPassView::Cursors {
 public:
  using Entries = std::multiset<rosbag::IndexEntry>::const_iterator;
  struct Cursor {
    Entries at;
    Entries end;
    const rosbag::ConnectionInfo* connection;
  };

  Cursors(const rosbag::Bag& bag, std::vector<uint32_t> ids, const ConnectionFilter& filter,
          ros::Time start, ros::Time end)
      : _maker(bag, &noConnection) {
    std::sort(ids.begin(), ids.end());
    for (size_t first = 0; first < ids.size(); first += kConnectionsPerView) {
      const uint32_t low = ids[first];
      const uint32_t high = ids[std::min(first + kConnectionsPerView, ids.size()) - 1];
      const RangeView part(
          bag,
          [low, high, &filter](const rosbag::ConnectionInfo* connection) {
            return connection->id >= low && connection->id <= high &&
                   (!filter || filter(*connection));
          },
          start, end);
      // The ranges point into the bag's index, which outlives the view.
      for (const rosbag::MessageRange* range : part.ranges()) {
        cursors.push_back({range->begin, range->end, range->connection_info});
      }
    }
  }

  rosbag::MessageInstance* newInstance(const Cursor& cursor, const rosbag::Bag& bag) {
    return _maker.newInstance(cursor.connection, *cursor.at, bag);
  }

  std::vector<Cursor> cursors;

 private:
  RangeView _maker;
};

// One walk over the cursors: each cursor's next receive time, arranged so
// that the cursor of the message at hand is last.
class BagPassView::iterator::Walk {
 public:
  Walk(const rosbag::Bag& bag, Cursors& cursors, bool merge)
      : _bag(bag), _cursors(cursors), _walk(cursors.cursors), _merge(merge) {
    _order.reserve(_walk.size());
    for (size_t i = 0; i < _walk.size(); ++i) {
      _order.push_back({timeKey(_walk[i].at->time), uint32_t(i)});
    }
    if (_merge) {
      std::make_heap(_order.begin(), _order.end(), laterInConnectionOrder);
    }
    _arrange();
  }

  bool done() const { return _order.empty(); }
  const rosbag::MessageInstance& message() const { return *_message; }
  const rosbag::IndexEntry& entry() const { return *_walk[_order.back().cursor].at; }

  void step() {
    Next& next = _order.back();
    Cursors::Cursor& cursor = _walk[next.cursor];
    const bool ended = ++cursor.at == cursor.end;
    if (ended) {
      _order.pop_back();
    } else {
      next.time = timeKey(cursor.at->time);
    }
    if (_merge && !ended) {
      std::push_heap(_order.begin(), _order.end(), laterInConnectionOrder);
    }
    _arrange();
  }

 private:
  // Brings the next cursor last and makes its message. rosbag's view sorts
  // its cursors with std::sort after every step and reads the last; equal
  // times stay where that sort leaves them, which depends on the whole
  // sequence. The same sort of the same sequence with the same comparisons
  // leaves them in the same places.
  void _arrange() {
    _message.reset();
    if (_order.empty()) {
      return;
    }
    if (_merge) {
      std::pop_heap(_order.begin(), _order.end(), laterInConnectionOrder);
    } else {
      std::sort(_order.begin(), _order.end(), laterInRosbagOrder);
    }
    _message.reset(_cursors.newInstance(_walk[_order.back().cursor], _bag));
  }

  const rosbag::Bag& _bag;
  Cursors& _cursors;
  std::vector<Cursors::Cursor> _walk;
  std::vector<Next> _order;
  const bool _merge;
  std::unique_ptr<rosbag::MessageInstance> _message;
};

BagPassView::iterator::iterator(std::shared_ptr<Walk> walk) : _walk(std::move(walk)) {}

const rosbag::MessageInstance& BagPassView::iterator::operator*() const {
  return _walk->message();
}

const rosbag::IndexEntry& BagPassView::iterator::indexEntry() const {
  return _walk->entry();
}

BagPassView::iterator& BagPassView::iterator::operator++() {
  _walk->step();
  return *this;
}

bool BagPassView::iterator::operator==(const iterator& other) const {
  const bool atEnd = !_walk || _walk->done();
  const bool otherAtEnd = !other._walk || other._walk->done();
  return (atEnd && otherAtEnd) || _walk == other._walk;
}

BagPassView::ConnectionFilter BagPassView::topicFilter(std::vector<std::string> names) {
  return [names = std::move(names)](const rosbag::ConnectionInfo& connection) {
    return std::find(names.begin(), names.end(), connection.topic) != names.end();
  };
}

BagPassView::BagPassView(const rosbag::Bag& bag, const ConnectionFilter& filter, ros::Time start,
                         ros::Time end)
    : _bag(bag) {
  std::vector<uint32_t> ids;
  rosbag::View probe(bag, [&ids, &filter](const rosbag::ConnectionInfo* connection) {
    if (!filter || filter(*connection)) {
      ids.push_back(connection->id);
    }
    return false;
  });
  _cursors = std::make_unique<Cursors>(bag, std::move(ids), filter, start, end);
  for (const Cursors::Cursor& cursor : _cursors->cursors) {
    _begin = std::min(_begin, cursor.at->time);
    _end = std::max(_end, std::prev(cursor.end)->time);
    _messageCounts.push_back(uint32_t(std::distance(cursor.at, cursor.end)));
    _size += _messageCounts.back();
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

BagPassView::iterator BagPassView::begin() {
  return iterator(std::make_shared<iterator::Walk>(_bag, *_cursors, merged()));
}

bool BagPassView::forEach(const std::function<bool(const rosbag::MessageInstance&)>& visit) {
  for (const rosbag::MessageInstance& message : *this) {
    if (!visit(message)) {
      return false;
    }
  }
  return true;
}

}  // namespace quor
