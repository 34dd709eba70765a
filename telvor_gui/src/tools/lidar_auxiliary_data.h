#pragma once
// LidarAuxiliaryData: the fog marks of one loaded bag. For every lidar
// message (identified by the seq of its cloud header) it keeps one fog bit
// per point and a marking state for the whole message, counts the messages
// per state and tracks whether anything changed since the last load or save.
// It persists itself as a JSON side file next to the bag (see
// quor::lidarAuxPathForBag):
//
//   {"ignored_msgs":[start,length,...],
//    "msg_fog_marks":[{"marks":[start,length,...],"seq":seq},...],
//    "ready_msgs":[start,length,...]}
//
// with runs of fog points counted from the message's point 0 and runs of
// message seqs, keys sorted, two-space indentation.
//
// The lidar frame list holds the record and rebuilds it (reset) whenever its
// frames changed; the lidar page and the map view edit it and follow it
// through its signals. A side file that exists but fails to load is copied
// to "<name>.bak" before the next save over it, so marks are never lost
// silently; saves go through a temporary file, so a failed save leaves the
// previous file as it was. GUI thread only; signals are delivered directly.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QObject>

class LidarFrameList;
struct json_t;

class LidarAuxiliaryData : public QObject {
  Q_OBJECT

 public:
  // Held as a 32-bit int: any other value that reaches the record is stored
  // as it is and counted apart.
  enum MsgMarkingState : int32_t {
    None = 0,     // not processed yet
    Ready = 1,    // marking finished; the lidar page's export takes these
    Ignored = 2,  // left aside
  };
  Q_ENUM(MsgMarkingState)

  struct MsgMarkEntry {
    int32_t seq = 0;
    int32_t firstBit = 0;  // index in the bit vector of the message's point 0
    int32_t endBit = 0;    // one past the message's last point
    MsgMarkingState state = None;
    // The lidar frame whose points the bits are (the last with this seq),
    // and how many frames of the bag carry this seq.
    int32_t frame = -1;
    int32_t messages = 0;
  };

  LidarAuxiliaryData();
  ~LidarAuxiliaryData() override;

  // Rebuilds the per-message bit table from the list's frames (a seq seen in
  // several frames keeps the range of its last one), clears every mark and
  // state, counts every frame as None and clears the modified flag.
  void reset(const LidarFrameList& frames);

  // Applies the side file at `path` on top of the record. On any failure (a
  // missing or unreadable file, one that is not a regular file, bad JSON, a
  // duplicate key, an element that does not fit) the record ends with no
  // marks and every message None, and the result is false. A file larger
  // than the record's messages and points can need (about 16 bytes per
  // point) is not read at all, with a warning in the log. The modified flag
  // is cleared either way; no mark or state signal is emitted.
  bool load(const std::string& path);
  // Writes the side file (through a temporary file renamed over `path`).
  // True clears the modified flag; false (the folder or file cannot be
  // written, or an unreadable side file at `path` could not be kept as
  // "<path>.bak") leaves the previous file and the flag as they were.
  bool save(const std::string& path);

  // The point's fog bit; false for a point that does not exist.
  bool fogMark(int seq, int pointIndex) const;
  // Fills `marks` with the message's bits, point 0 first; false (and `marks`
  // empty) for a seq without entry.
  bool fogMarks(int seq, std::vector<bool>& marks) const;
  // Emits fogMarkChanged when the point exists and its bit changes.
  void setFogMark(int seq, int pointIndex, bool fogMark);
  // Inverts the point's bit and writes the new value through `newValue` when
  // given; false when the point does not exist.
  bool toggleFogMark(int seq, int pointIndex, bool* newValue = nullptr);

  // How many lidar messages of the bag carry `seq` (0 for a seq without
  // entry). Marks and states are kept by seq, as the side file keeps them:
  // messages sharing a seq share one marking state, and only the last of
  // them (keepsMarksOf) has fog bits.
  int messagesWithSeq(int seq) const;
  // Whether the fog bits of `seq` are the points of lidar frame `frame`.
  bool keepsMarksOf(int seq, int frame) const;

  // None for a seq without entry.
  MsgMarkingState msgMarkingState(int seq) const;
  // Emits msgMarkingStateChanged when the seq has an entry whose state
  // changes.
  void setMsgMarkingState(int seq, MsgMarkingState state);

  bool isModified() const { return modified; }
  // Messages in `state`; a value other than None, Ready and Ignored counts
  // the messages in any other state.
  uint64_t messageCount(MsgMarkingState state) const;

 signals:
  void msgMarkingStateChanged(int seq, LidarAuxiliaryData::MsgMarkingState state);
  void fogMarkChanged(int seq, int pointIndex, bool fogMark);
  void modifiedChanged();

 private:
  json_t* toJson() const;
  bool fromJson(const json_t* root);

  // The largest side file that the record's messages and points can need.
  uint64_t _maxSideFileBytes() const;
  bool _pointBit(int seq, int pointIndex, size_t& bit) const;
  void _setModified(bool value);
  void _clearMarksAndStates();
  void _recount();
  static size_t _counterIndex(int32_t state);

  std::map<int32_t, MsgMarkEntry> entries;
  std::vector<bool> fogBits;
  bool modified = false;
  std::array<uint64_t, 4> stateCounts{};
  // A side file that exists but failed to load: kept as a backup before the
  // first save over it.
  std::string _unreadableSideFile;
};

namespace quor {

// The side file of a bag: the bag's path without a final ".bag" (exact
// case), then ".lidar_aux". "/d/x.bag" gives "/d/x.lidar_aux", "/d/x.BAG"
// gives "/d/x.BAG.lidar_aux".
std::string lidarAuxPathForBag(const std::string& bagPath);

}  // namespace quor
