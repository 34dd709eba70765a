#pragma once
// NaviTopicStamps: per navigation topic, the bag receive time of the last
// message the frame builder handled on it, as an ordered topic-to-time map
// (topics in byte-wise order of their names).
//
// Kept as one fixed slot per row of the topic table (navi_topics.h) and a
// bit per row telling which slots are set, so copying a frame copies a few
// hundred bytes and allocates nothing. Reads and iteration look like a
// std::map<std::string, ros::Time>:
//
//   for (const auto& entry : frame.topicStamps) {
//     use(entry.first, entry.second);   // const std::string&, ros::Time
//   }
//   std::optional<ros::Time> t = frame.topicStamps.get("/odom");
//
// A moved-from instance is empty.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <ros/time.h>

#include "tools/navi_topics.h"

namespace quor {

class NaviTopicStamps {
 public:
  // One topic and its time; `first` refers to a static name.
  struct Entry {
    const std::string& first;
    ros::Time second;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using reference = Entry;
    struct pointer {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };

    const_iterator() = default;

    Entry operator*() const;
    pointer operator->() const { return pointer{**this}; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return _position == other._position; }
    bool operator!=(const const_iterator& other) const { return _position != other._position; }

   private:
    friend class NaviTopicStamps;
    const_iterator(const NaviTopicStamps* owner, int position);
    void _skipAbsent();

    const NaviTopicStamps* _owner = nullptr;
    int _position = 0;  // index into the name order
  };

  NaviTopicStamps() = default;
  NaviTopicStamps(const NaviTopicStamps&) = default;
  NaviTopicStamps& operator=(const NaviTopicStamps&) = default;
  NaviTopicStamps(NaviTopicStamps&& other) noexcept;
  NaviTopicStamps& operator=(NaviTopicStamps&& other) noexcept;

  bool empty() const { return _present == 0; }
  size_t size() const;
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, kNaviTopicCount); }

  // The time of a topic, absent when the topic was not handled (or is not
  // one of the fifty).
  std::optional<ros::Time> get(std::string_view topic) const;
  std::optional<ros::Time> get(NaviTopic topic) const;
  // 1 when the topic has a time, else 0.
  size_t count(std::string_view topic) const { return get(topic) ? 1 : 0; }
  // The entry of a topic, end() when it has no time.
  const_iterator find(std::string_view topic) const;
  // The time of a topic; throws std::out_of_range when it has none.
  ros::Time at(std::string_view topic) const;

  // Sets (or adds) a topic's time. False, and nothing stored, for a topic
  // outside the table.
  bool set(std::string_view topic, ros::Time time);
  void set(NaviTopic topic, ros::Time time);
  // Removes a topic's time.
  void erase(NaviTopic topic);
  void clear();

 private:
  uint64_t _present = 0;  // bit i: row i has a time
  ros::Time _times[kNaviTopicCount];
};

}  // namespace quor
