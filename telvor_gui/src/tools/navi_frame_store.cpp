/*
 * Keeps a series of navigation frames as one list of values per column, where a column gains an
 * entry only when its part of the frame changes. Appending compares the touched columns with their
 * last entries and writes the numbers of the changed ones to a shared change list, with a count
 * per frame. Reading goes the other way: a checkpoint gives the entry position of each column, the
 * change list is replayed up to the wanted frame, and the columns copy those entries into a frame.
 * Iterators replay just the next frame's changes, so stepping forward costs less than fetching by
 * index.
 */
#include "tools/navi_frame_store.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <tuple>
#include <utility>

namespace quor {

// What one topic row (or the V2X robots) holds in a frame, once per change.
class NaviFrameColumn {
 public:
  // Virtual because the store deletes its columns through pointers to this base.
  virtual ~NaviFrameColumn() = default;
  // Appends what `frame` holds here when it differs from the last entry;
  // true when it did.
  virtual bool appendChanged(const NaviFrame& frame) = 0;
  // Puts entry `position` into `frame`.
  virtual void apply(int32_t position, NaviFrame* frame) const = 0;
  // Makes room for `entries` entries in all.
  virtual void reserve(size_t entries) = 0;
  // Counts the column and the capacity of its lists, not what the stored pointers refer to.
  virtual size_t heldBytes() const = 0;
};

namespace {

template <class Member>
struct MemberOf;
// Takes the type of a member out of a pointer to it, so the value lists of a column follow the
// declarations in NaviFrame without naming the types again.
template <class Owner, class T>
struct MemberOf<T Owner::*> {
  using type = T;
};
template <auto Member>
using MemberType = typename MemberOf<decltype(Member)>::type;

// A column that is no topic row (the V2X robots): no topic time.
constexpr int kNoRow = -1;

// The members of NaviFrame that row `Row` writes, with the row's topic
// time. Pointers and handles compare by identity, so an entry is kept only
// when the frame holds another message (or another time) than before.
template <int Row, auto... Members>
class FrameColumn final : public NaviFrameColumn {
 public:
  // The first call stores an entry even if the frame holds nothing here, because there is no last
  // entry to compare with; calling back() on the empty lists would be undefined.
  bool appendChanged(const NaviFrame& frame) override {
    const std::optional<ros::Time> time = _topicTime(frame);
    if (_size > 0 && _sameAsLast(frame, time, std::index_sequence_for<decltype(Members)...>())) {
      return false;
    }
    _push(frame, std::index_sequence_for<decltype(Members)...>());
    if constexpr (Row != kNoRow) {
      _times.push_back(time.value_or(ros::Time()));
      _timed.push_back(time.has_value());
    }
    ++_size;
    return true;
  }

  // All lists grow together in appendChanged(), so one position finds the members and the time
  // that belong together.
  void apply(int32_t position, NaviFrame* frame) const override {
    _copyInto(size_t(position), frame, std::index_sequence_for<decltype(Members)...>());
    if constexpr (Row != kNoRow) {
      if (_timed[size_t(position)]) {
        frame->topicStamps.set(NaviTopic(Row), _times[size_t(position)]);
      } else {
        // The iterator reuses one frame, so a time left by an earlier entry has to be removed
        // here, or the topic would seem to have one.
        frame->topicStamps.erase(NaviTopic(Row));
      }
    }
  }

  void reserve(size_t entries) override {
    std::apply([entries](auto&... values) { (values.reserve(entries), ...); }, _values);
    if constexpr (Row != kNoRow) {
      _times.reserve(entries);
      _timed.reserve(entries);
    }
  }

  size_t heldBytes() const override {
    // vector<bool> packs its flags into bits, hence the division by 8.
    size_t bytes = sizeof(*this) + _times.capacity() * sizeof(ros::Time) + _timed.capacity() / 8;
    std::apply(
        [&bytes](const auto&... values) {
          ((bytes +=
            values.capacity() * sizeof(typename std::decay_t<decltype(values)>::value_type)),
           ...);
        },
        _values);
    return bytes;
  }

 private:
  static std::optional<ros::Time> _topicTime(const NaviFrame& frame) {
    if constexpr (Row != kNoRow) {
      return frame.topicStamps.get(NaviTopic(Row));
    }
    return std::nullopt;
  }

  template <size_t... I>
  bool _sameAsLast([[maybe_unused]] const NaviFrame& frame, const std::optional<ros::Time>& time,
                   std::index_sequence<I...>) const {
    if constexpr (Row != kNoRow) {
      // The time first: a new message of the topic almost always has one.
      if (time.has_value() != bool(_timed.back()) || (time && *time != _times.back())) {
        return false;
      }
    }
    // With no members the fold is true, so a row such as Maps1cm changes by its topic time alone.
    return ((std::get<I>(_values).back() == frame.*Members) && ...);
  }

  template <size_t... I>
  void _push([[maybe_unused]] const NaviFrame& frame, std::index_sequence<I...>) {
    (std::get<I>(_values).push_back(frame.*Members), ...);
  }

  template <size_t... I>
  void _copyInto([[maybe_unused]] size_t position, [[maybe_unused]] NaviFrame* frame,
                 std::index_sequence<I...>) const {
    ((frame->*Members = std::get<I>(_values)[position]), ...);
  }

  std::tuple<std::vector<MemberType<Members>>...> _values;
  std::vector<ros::Time> _times;  // the topic's time; zero while it has none
  std::vector<bool> _timed;       // whether the topic has a time
  // Counted separately because a row without members has no value list, and a column without a row
  // has no times to count.
  size_t _size = 0;
};

using Columns = std::vector<std::unique_ptr<NaviFrameColumn>>;

template <NaviTopic Row, auto... Members>
void addRow(Columns* columns) {
  // append() uses the bit number of a row as its column index, so a row added out of order would
  // be compared and stored under another topic.
  assert(columns->size() == size_t(Row) && "rows in table order");
  columns->push_back(std::make_unique<FrameColumn<int(Row), Members...>>());
}

// One column per row of the topic table, in its order, then the two
// obstacle grids, which two rows each write ("/maps/1cm" or "/maps/1cm/1hz",
// and the 5 cm kinds; those rows keep only their topic times), then the V2X
// robots.
constexpr int kHighResGridColumn = kNaviTopicCount;
constexpr int kLowResGridColumn = kNaviTopicCount + 1;
constexpr int kRobotsColumn = kNaviTopicCount + 2;

// The shift is done in 64 bits because row numbers go past 31, where shifting a plain int would
// overflow.
constexpr uint64_t bit(int index) {
  return uint64_t(1) << index;
}
// Either of these rows can replace the grid, so a touch of either one makes append() compare the
// shared grid column as well.
constexpr uint64_t kHighResGridRows =
    bit(int(NaviTopic::Maps1cm)) | bit(int(NaviTopic::Maps1cm1Hz));
constexpr uint64_t kLowResGridRows = bit(int(NaviTopic::Maps5cm)) | bit(int(NaviTopic::Maps5cm1Hz));

Columns makeColumns() {
  using F = NaviFrame;
  using T = NaviTopic;
  Columns c;
  c.reserve(size_t(NaviFrameStore::kColumnCount));
  addRow<T::Map, &F::staticMap>(&c);
  addRow<T::MapInfo, &F::mapInfo, &F::mapInfoFormat>(&c);
  addRow<T::CostmapHighRes, &F::highResCostmap>(&c);
  addRow<T::CostmapLowRes, &F::lowResCostmap>(&c);
  addRow<T::Maps1cm>(&c);
  addRow<T::Maps5cm>(&c);
  addRow<T::Maps1cm1Hz>(&c);
  addRow<T::Maps5cm1Hz>(&c);
  addRow<T::TrackedPose, &F::trackedPose>(&c);
  addRow<T::PrimaryPath, &F::primaryPath, &F::primaryPathFormat>(&c);
  addRow<T::Path, &F::path, &F::pathFormat>(&c);
  addRow<T::LocalPath, &F::localPath>(&c);
  addRow<T::Odom, &F::odom>(&c);
  addRow<T::WheelControlTwist, &F::twist, &F::twistFormat>(&c);
  addRow<T::ScanMatchedPoints, &F::scanMatchedPoints>(&c);
  addRow<T::SemanticPoints, &F::semanticPoints>(&c);
  addRow<T::Gates, &F::gates>(&c);
  addRow<T::ElevatorOccupancyStatus, &F::elevatorOccupancyStatus>(&c);
  addRow<T::MoveTo, &F::moveTo, &F::moveToFormat>(&c);
  addRow<T::PlanningIntent, &F::planningIntent, &F::planningIntentFormat>(&c);
  addRow<T::PlanningState, &F::planningState, &F::planningStateFormat>(&c);
  addRow<T::InternalPlanningState, &F::internalPlanningState, &F::internalPlanningStateFormat>(&c);
  addRow<T::WheelState, &F::wheelState, &F::wheelStateFormat>(&c);
  addRow<T::FrontCameraImage, &F::frontCameraImage>(&c);
  addRow<T::Alerts, &F::alerts, &F::alertsFormat>(&c);
  addRow<T::RawStaticMap, &F::rawStaticMap>(&c);
  addRow<T::BatteryState, &F::batteryState>(&c);
  addRow<T::BatteryContactTouched, &F::batteryContactTouched>(&c);
  addRow<T::LowFrequencyPose, &F::lowFrequencyPose>(&c);
  addRow<T::Chargers, &F::chargers, &F::chargersFormat>(&c);
  addRow<T::Racks, &F::racks, &F::racksFormat>(&c);
  addRow<T::RacksV2, &F::racksV2, &F::racksV2Stamp, &F::racksV2Old, &F::racksV2OldStamp,
         &F::racksV2Format>(&c);
  addRow<T::Pallets, &F::pallets, &F::palletsStamp>(&c);
  addRow<T::DwaCandidatePaths, &F::dwaCandidatePaths>(&c);
  addRow<T::DwaCandidateFilteredPaths, &F::dwaCandidateFilteredPaths>(&c);
  addRow<T::OdomState, &F::odomState, &F::odomStateFormat>(&c);
  addRow<T::FusedSensorState, &F::fusedSensorState>(&c);
  addRow<T::V2xInbound, &F::v2xInbound>(&c);
  addRow<T::V2xOutbound, &F::v2xOutbound>(&c);
  addRow<T::SlamState, &F::slamState, &F::slamStateFormat>(&c);
  addRow<T::BaseboardState, &F::baseboardState, &F::baseboardStateFormat>(&c);
  addRow<T::VoxelGrid5cm, &F::voxelGrid5cm>(&c);
  addRow<T::VoxelGrid1cm, &F::voxelGrid1cm>(&c);
  addRow<T::DownwardDepthImage, &F::downwardDepthImage>(&c);
  addRow<T::ForwardDepthImage, &F::forwardDepthImage>(&c);
  addRow<T::UpwardDepthImage, &F::upwardDepthImage>(&c);
  addRow<T::MapImage, &F::mapImage, &F::mapImageFormat>(&c);
  addRow<T::RobotModel, &F::robotModel>(&c);
  addRow<T::NearbyRobotFootprints, &F::nearbyRobotFootprints>(&c);
  addRow<T::AdjustedPose, &F::adjustedPose>(&c);
  c.push_back(std::make_unique<FrameColumn<kNoRow, &F::highResObstacleGrid>>());
  c.push_back(std::make_unique<FrameColumn<kNoRow, &F::lowResObstacleGrid>>());
  c.push_back(std::make_unique<FrameColumn<kNoRow, &F::v2xRobots>>());
  assert(c.size() == size_t(NaviFrameStore::kColumnCount));
  return c;
}

template <class T>
size_t capacityBytes(const std::vector<T>& values) {
  return values.capacity() * sizeof(T);
}

}  // namespace

static_assert(kRobotsColumn + 1 == NaviFrameStore::kColumnCount);
// A member added to the frame needs a column in makeColumns(); the frame's
// size (on 64-bit builds) tells when one was added.
static_assert(sizeof(void*) != 8 || sizeof(NaviFrame) == 1520,
              "every member of NaviFrame has its column in makeColumns()");
static_assert(NaviFrameStore::kColumnCount <= 64, "one bit per column");

// Position -1 means no entry yet; the first change of a column raises it to 0, the index of its
// first entry.
NaviFrameStore::NaviFrameStore() : _columns(makeColumns()) {
  _last.fill(-1);
}

NaviFrameStore::NaviFrameStore(const std::vector<NaviFrame>& frames) : NaviFrameStore() {
  reserve(frames.size());
  for (const NaviFrame& frame : frames) {
    append(frame);
  }
}

// The destructor and the moves are defined here, where NaviFrameColumn is complete, since they may
// have to delete columns.
NaviFrameStore::~NaviFrameStore() = default;
// The source is left without columns, so it needs clear() or a new value before it can take frames
// again.
NaviFrameStore::NaviFrameStore(NaviFrameStore&& other) noexcept = default;
NaviFrameStore& NaviFrameStore::operator=(NaviFrameStore&& other) noexcept = default;

void NaviFrameStore::reserve(size_t frames) {
  _stamps.reserve(frames);
  _relativeStamps.reserve(frames);
  _changeCounts.reserve(frames);
  // Frames 0, N, 2N and so on get a checkpoint. If N were 100, 250 frames would need three, and
  // 250 / 100 + 1 gives 3.
  _checkpoints.reserve(frames / kCheckpointInterval + 1);
}

// Only sets capacity; the lists still grow if the estimate is short.
void NaviFrameStore::reserveChanges(const std::array<size_t, kNaviTopicCount>& rowMessages,
                                    size_t frames) {
  // A column gains at most one entry per frame, however many messages arrive between frames: 500
  // messages over 200 frames need room for 200 entries.
  const auto changes = [frames](size_t messages) { return std::min(messages, frames); };
  size_t all = 0;
  for (int row = 0; row < kNaviTopicCount; ++row) {
    const size_t entries = changes(rowMessages[size_t(row)]);
    _columns[size_t(row)]->reserve(entries);
    all += entries;
  }
  const auto rows = [&rowMessages](NaviTopic a, NaviTopic b) {
    return rowMessages[size_t(a)] + rowMessages[size_t(b)];
  };
  // The messages of both rows are added before the limit is applied, as they feed the same column:
  // 30 and 40 messages over 50 frames give 50, not 70.
  const size_t grids[] = {changes(rows(NaviTopic::Maps1cm, NaviTopic::Maps1cm1Hz)),
                          changes(rows(NaviTopic::Maps5cm, NaviTopic::Maps5cm1Hz))};
  _columns[size_t(kHighResGridColumn)]->reserve(grids[0]);
  _columns[size_t(kLowResGridColumn)]->reserve(grids[1]);
  // The robots change when one is heard or, later, forgotten.
  const size_t robots = changes(2 * rowMessages[size_t(NaviTopic::V2xInbound)]);
  _columns[size_t(kRobotsColumn)]->reserve(robots);
  // Each column entry has one element in the change list, so its size is the sum of all the column
  // reservations.
  _changes.reserve(all + grids[0] + grids[1] + robots);
}

// touchedRows must name every row that differs from the frame appended before. A row left out is
// not compared, and its old value would be read back for this frame. Naming an unchanged row only
// costs a comparison.
void NaviFrameStore::append(const NaviFrame& frame, uint64_t touchedRows) {
  uint8_t changed = 0;
  auto note = [&](int column) {
    if (_columns[size_t(column)]->appendChanged(frame)) {
      ++_last[size_t(column)];
      _changes.push_back(uint8_t(column));
      ++changed;
    }
  };
  // The robots column is compared for each frame, since no touched row stands for it and robots
  // can drop out without a message.
  uint64_t columns = (touchedRows & kAllTopics) | bit(kRobotsColumn);
  if ((touchedRows & kHighResGridRows) != 0) {
    columns |= bit(kHighResGridColumn);
  }
  if ((touchedRows & kLowResGridRows) != 0) {
    columns |= bit(kLowResGridColumn);
  }
  // Visits the set bits from the lowest up, clearing one each round: binary 10100 gives column 2,
  // then column 4. The loop stops at zero, for which __builtin_ctzll is undefined.
  for (; columns != 0; columns &= columns - 1) {
    note(__builtin_ctzll(columns));
  }

  const size_t index = _stamps.size();
  _stamps.push_back(frame.stamp);
  _relativeStamps.push_back(frame.relativeStamp);
  _changeCounts.push_back(changed);
  // Taken after the changes of this frame are recorded, so the checkpoint already includes them.
  // Frame 0 gets one too, which gives _seek() a starting point for any stored index.
  if (index % kCheckpointInterval == 0) {
    _checkpoints.push_back({_changes.size(), _last});
  }
}

// Assigning a new store also gives up the reserved capacity and makes fresh, empty columns.
void NaviFrameStore::clear() {
  *this = NaviFrameStore();
}

// Sets positions to the entries in force at frame index, and change to the first element after
// that frame's changes, which is where an iterator goes on reading. The index must be that of a
// stored frame.
void NaviFrameStore::_seek(size_t index, Positions* positions, size_t* change) const {
  const size_t first = index / kCheckpointInterval;
  const Checkpoint& checkpoint = _checkpoints[first];
  *positions = checkpoint.positions;
  size_t at = size_t(checkpoint.change);
  // Starts one past the checkpoint frame, whose changes are already counted in. If the interval
  // were 100, index 250 would start from the positions of frame 200 and replay frames 201 to 250.
  for (size_t f = first * kCheckpointInterval + 1; f <= index; ++f) {
    for (uint8_t n = _changeCounts[f]; n > 0; --n) {
      ++(*positions)[_changes[at++]];
    }
  }
  *change = at;
}

void NaviFrameStore::_apply(int column, int32_t position, NaviFrame* frame) const {
  _columns[size_t(column)]->apply(position, frame);
}

void NaviFrameStore::_stampFrame(size_t index, NaviFrame* frame) const {
  frame->stamp = _stamps[index];
  frame->relativeStamp = _relativeStamps[index];
}

NaviFrame NaviFrameStore::_frameAt(size_t index, const Positions& positions) const {
  NaviFrame frame;
  for (int column = 0; column < kColumnCount; ++column) {
    // A column that was never touched has no entry, so its members keep the defaults of a new
    // NaviFrame.
    if (positions[size_t(column)] >= 0) {
      _apply(column, positions[size_t(column)], &frame);
    }
  }
  _stampFrame(index, &frame);
  return frame;
}

NaviFrame NaviFrameStore::frame(size_t index) const {
  assert(index < size());
  Positions positions;
  size_t change = 0;
  _seek(index, &positions, &change);
  return _frameAt(index, positions);
}

// An index past the end is clamped to the size, and such an iterator builds no frame. The iterator
// keeps a pointer to the store, which has to outlive it.
NaviFrameStore::const_iterator::const_iterator(const NaviFrameStore* store, size_t index)
    : _store(store), _index(std::min(index, store->size())) {
  if (_index < store->size()) {
    store->_seek(_index, &_positions, &_change);
    _frame = store->_frameAt(_index, _positions);
  }
}

NaviFrameStore::const_iterator& NaviFrameStore::const_iterator::operator++() {
  // Stepping past the last frame pins the index at the size, so further steps stay at the end and
  // read no changes.
  if (++_index >= _store->size()) {
    _index = _store->size();
    return *this;
  }
  // Entries of a column are stored in the order of its changes, so the next one is always one
  // position further. Columns not listed keep what the previous frame put into _frame.
  for (uint8_t n = _store->_changeCounts[_index]; n > 0; --n) {
    const int column = _store->_changes[_change++];
    _store->_apply(column, ++_positions[size_t(column)], &_frame);
  }
  // The stamps are kept per frame outside the columns, so they are set even when nothing else
  // changed.
  _store->_stampFrame(_index, &_frame);
  return *this;
}

size_t NaviFrameStore::heldBytes() const {
  size_t bytes = capacityBytes(_columns) + capacityBytes(_stamps) + capacityBytes(_relativeStamps) +
                 capacityBytes(_changeCounts) + capacityBytes(_changes) +
                 capacityBytes(_checkpoints);
  // The capacity of _columns covers just the pointers; each column adds its own object and lists
  // here.
  for (const std::unique_ptr<NaviFrameColumn>& column : _columns) {
    bytes += column->heldBytes();
  }
  return bytes;
}

}  // namespace quor
