/*
 * Keeps topic times in slots indexed by table row and walks them in name order through
 * naviTopicsByName(). The presence bits alone decide whether a slot counts: lookups, size and
 * iteration test them, so a stored zero time is still a time. Calls that take a name turn it into
 * a row first.
 */
#include "tools/navi_topic_stamps.h"

#include <bitset>
#include <stdexcept>

namespace quor {

// Shifting a uint64_t by 64 or more is undefined, so a longer table would need a wider mask.
static_assert(kNaviTopicCount <= 64, "one presence bit per topic row");

NaviTopicStamps::const_iterator::const_iterator(const NaviTopicStamps* owner, int position)
    : _owner(owner), _position(position) {
  // Moves off an absent first topic; with no bits set it runs to kNaviTopicCount, which makes
  // begin() equal end().
  _skipAbsent();
}

// With only "/alerts" and "/map" set, begin() passes "/adjusted_pose" at position 0 and stops at
// "/alerts", position 1.
void NaviTopicStamps::const_iterator::_skipAbsent() {
  const NaviTopic* order = naviTopicsByName();
  while (_position < kNaviTopicCount &&
         (_owner->_present & (uint64_t(1) << int(order[_position]))) == 0) {
    ++_position;
  }
}

// Not for end(), whose position lies past the last entry of the name order.
NaviTopicStamps::Entry NaviTopicStamps::const_iterator::operator*() const {
  const NaviTopic row = naviTopicsByName()[_position];
  return Entry{naviTopicName(row), _owner->_times[int(row)]};
}

NaviTopicStamps::const_iterator& NaviTopicStamps::const_iterator::operator++() {
  ++_position;
  _skipAbsent();
  return *this;
}

NaviTopicStamps::NaviTopicStamps(NaviTopicStamps&& other) noexcept : _present(other._present) {
  for (int i = 0; i < kNaviTopicCount; ++i) {
    _times[i] = other._times[i];
  }
  // Moving plain integers and times only copies them, so the source has to be emptied explicitly.
  other.clear();
}

NaviTopicStamps& NaviTopicStamps::operator=(NaviTopicStamps&& other) noexcept {
  // Without this test a self-move would clear its own times.
  if (this != &other) {
    _present = other._present;
    for (int i = 0; i < kNaviTopicCount; ++i) {
      _times[i] = other._times[i];
    }
    other.clear();
  }
  return *this;
}

size_t NaviTopicStamps::size() const {
  return std::bitset<64>(_present).count();
}

std::optional<ros::Time> NaviTopicStamps::get(NaviTopic topic) const {
  const int row = int(topic);
  // The range test comes first because a shift by a negative or too large row is undefined.
  if (row < 0 || row >= kNaviTopicCount || (_present & (uint64_t(1) << row)) == 0) {
    return std::nullopt;
  }
  return _times[row];
}

std::optional<ros::Time> NaviTopicStamps::get(std::string_view topic) const {
  const int row = naviTopicRow(topic);
  if (row < 0) {
    return std::nullopt;
  }
  return get(NaviTopic(row));
}

NaviTopicStamps::const_iterator NaviTopicStamps::find(std::string_view topic) const {
  const int row = naviTopicRow(topic);
  if (row < 0 || (_present & (uint64_t(1) << row)) == 0) {
    return end();
  }
  const NaviTopic* order = naviTopicsByName();
  int position = 0;
  // Needs no bound: the name order holds each row exactly once.
  while (int(order[position]) != row) {
    ++position;
  }
  return const_iterator(this, position);
}

ros::Time NaviTopicStamps::at(std::string_view topic) const {
  const std::optional<ros::Time> time = get(topic);
  if (!time) {
    throw std::out_of_range("no time for topic " + std::string(topic));
  }
  return *time;
}

bool NaviTopicStamps::set(std::string_view topic, ros::Time time) {
  const int row = naviTopicRow(topic);
  if (row < 0) {
    return false;
  }
  set(NaviTopic(row), time);
  return true;
}

void NaviTopicStamps::set(NaviTopic topic, ros::Time time) {
  const int row = int(topic);
  if (row < 0 || row >= kNaviTopicCount) {
    return;
  }
  _times[row] = time;
  _present |= uint64_t(1) << row;
}

void NaviTopicStamps::erase(NaviTopic topic) {
  const int row = int(topic);
  if (row < 0 || row >= kNaviTopicCount) {
    return;
  }
  _times[row] = ros::Time();
  _present &= ~(uint64_t(1) << row);
}

void NaviTopicStamps::clear() {
  _present = 0;
  for (ros::Time& time : _times) {
    time = ros::Time();
  }
}

}  // namespace quor
