#pragma once
// quor::NaviFrameStore: the navigation frames of a bag, held compactly.
//
// Consecutive frames differ in a few topics only: a frame holds the last
// message of every topic seen so far, and one message (often just one)
// arrived since the frame before. The store therefore keeps what a topic
// holds (its message pointers, formats and times) once per change, in a
// table of its own (a column), and per frame only its stamps and the
// columns that moved on at that frame. Every 32nd frame also keeps the
// position in every column, so any frame is made from the nearest such
// frame before it in at most 31 small steps.
//
// frame() makes the NaviFrame the builder completed: the very message
// objects and record handles it stored (nothing is copied, decoded or read
// from the bag; making a frame copies about fifty shared pointers), with
// the same formats, times and topic times. Iterating makes each frame from
// the one before, for passes over every frame:
//
//   for (const quor::NaviFrame& frame : bag->naviFrames()) {
//     use(frame.stamp, frame.moveTo);
//   }
//
// Memory: per frame 17 bytes (stamp, seconds from the bag begin, change
// count), one byte per changed column and a 32nd of a 220-byte record of
// positions; per change of a topic, its shared pointers (16 bytes, 24 for
// a LazyMessage), formats and times (4 and 8 bytes). So a bag of small messages, each completing a
// frame, holds 50 to 80 bytes a frame besides its messages (heldBytes(); the
// tables grow by doubling), where a whole NaviFrame takes 1,520.
//
// Filled by the frame builder (or by tests and in-memory writers, through
// append); read on the GUI thread. Frames made from the store are plain
// values that may be held anywhere. A moved-from store is empty and takes
// no frames until clear().

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <ros/time.h>

#include "tools/navi_frame.h"
#include "tools/navi_topics.h"

namespace quor {

class NaviFrameColumn;

class NaviFrameStore {
 public:
  // One column per row of the topic table, then the two obstacle grids
  // and the V2X robots.
  static constexpr int kColumnCount = kNaviTopicCount + 3;
  // Every topic row, for append().
  static constexpr uint64_t kAllTopics = (uint64_t(1) << kNaviTopicCount) - 1;
  // Frames between two records of every column's position.
  static constexpr size_t kCheckpointInterval = 32;

  using Positions = std::array<int32_t, kColumnCount>;

  // Frames in order, each made from the one before: a step applies the
  // columns that changed. Copying one copies its frame.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = NaviFrame;
    using difference_type = std::ptrdiff_t;
    using pointer = const NaviFrame*;
    using reference = const NaviFrame&;

    const NaviFrame& operator*() const { return _frame; }
    const NaviFrame* operator->() const { return &_frame; }
    const_iterator& operator++();
    bool operator==(const const_iterator& other) const { return _index == other._index; }
    bool operator!=(const const_iterator& other) const { return _index != other._index; }
    // The frame's index in the store.
    size_t index() const { return _index; }

   private:
    friend class NaviFrameStore;
    const_iterator(const NaviFrameStore* store, size_t index);

    const NaviFrameStore* _store = nullptr;
    size_t _index = 0;
    size_t _change = 0;  // the next frame's first entry in the change list
    Positions _positions{};
    NaviFrame _frame;
  };

  NaviFrameStore();
  // The frames of `frames`, in order (in-memory bags and tests).
  explicit NaviFrameStore(const std::vector<NaviFrame>& frames);
  ~NaviFrameStore();
  NaviFrameStore(NaviFrameStore&& other) noexcept;
  NaviFrameStore& operator=(NaviFrameStore&& other) noexcept;
  NaviFrameStore(const NaviFrameStore&) = delete;
  NaviFrameStore& operator=(const NaviFrameStore&) = delete;

  size_t size() const { return _stamps.size(); }
  bool empty() const { return _stamps.empty(); }

  // Frame `index` (below size()), made anew on every call.
  NaviFrame frame(size_t index) const;
  // The frames' stamps, in order (never decreasing for a bag's frames).
  const std::vector<ros::Time>& stamps() const { return _stamps; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  // The iterator at frame `index`; end() for an index at or past size().
  const_iterator iteratorAt(size_t index) const { return const_iterator(this, index); }

  // Makes room for `frames` frames: their stamps are then appended without
  // the lists ever moving.
  void reserve(size_t frames);
  // Makes room for what a bag of `frames` frames whose topic rows have
  // `rowMessages` messages (in row order) can change: a topic's column
  // changes at most once a frame and once a message of its topic, so the
  // columns too are then filled without ever moving (a column that grew by
  // doubling would copy itself into new memory at every step, and leave up
  // to half of its room unused).
  void reserveChanges(const std::array<size_t, kNaviTopicCount>& rowMessages, size_t frames);
  // Appends `frame`. Only the topic rows whose bit is set in `touchedRows`
  // (bit i for row i of navi_topics.h) are compared with the frame before;
  // the others must hold what they held there. The V2X robots are always
  // compared.
  void append(const NaviFrame& frame, uint64_t touchedRows = kAllTopics);
  // No frames; ready to take new ones.
  void clear();

  // The bytes the store holds beyond the messages its frames share: the
  // capacities of its lists and tables.
  size_t heldBytes() const;

 private:
  // Column positions and change-list offset just after frame `index`.
  void _seek(size_t index, Positions* positions, size_t* change) const;
  NaviFrame _frameAt(size_t index, const Positions& positions) const;
  void _apply(int column, int32_t position, NaviFrame* frame) const;
  void _stampFrame(size_t index, NaviFrame* frame) const;

  struct Checkpoint {
    uint64_t change;  // offset of the next frame's changes
    Positions positions;
  };

  std::vector<std::unique_ptr<NaviFrameColumn>> _columns;
  std::vector<ros::Time> _stamps;
  std::vector<double> _relativeStamps;
  std::vector<uint8_t> _changeCounts;    // per frame, the columns that changed
  std::vector<uint8_t> _changes;         // those columns, frame after frame
  std::vector<Checkpoint> _checkpoints;  // after frames 0, 32, 64, ...
  Positions _last{};                     // each column's last entry, -1 for none
};

}  // namespace quor
