#pragma once
// LidarAuxiliaryData: the fog marks of one loaded bag. For every lidar
// message (named by its index in the bag's lidar frame list) it keeps one
// fog bit per point and a marking state, counts the messages per state and
// tracks whether anything changed since the last load or save. It persists
// itself as a JSON side file next to the bag (see quor::lidarAuxPathForBag):
//
//   {"ignored_msgs":[start,length,...],
//    "msg_fog_marks":[{"marks":[start,length,...],"seq":seq},...],
//    "msgs_by_topic":{"<topic>":{"ignored_msgs":[...],
//                                "msg_fog_marks":[...],
//                                "ready_msgs":[...]},...},
//    "ready_msgs":[start,length,...]}
//
// with runs of fog points counted from the message's point 0 and runs of
// message seqs, keys sorted, two-space indentation, empty members left out.
//
// The file names a message by the seq of its header. Where both lidar
// topics carry a seq (a recording with the scan and the cloud numbers each
// from 0), the messages of that seq are written under "msgs_by_topic", by
// topic; every other message is written by seq alone, so a bag whose seqs
// are each carried by one topic gets the file that versions without the
// topic key wrote, and they read it whole. (They read a file with
// "msgs_by_topic" without the marks and states of those messages.)
// Entries by seq alone keep the meaning they always had: the marks of a seq
// belong to the last message carrying it, whatever its topic, and its state
// to every message carrying it; entries by topic are applied after them.
//
// Messages of one topic carrying the same seq (a driver that never sets
// it) cannot be told apart by the file: they share one marking state, and
// only the last of them has fog bits; the others take no marks.
//
// The lidar frame list holds the record and rebuilds it (reset) whenever its
// frames changed; the lidar page and the map view edit it and follow it
// through its signals. A side file that exists but fails to load is copied
// to "<name>.bak" before the next save over it, so marks are never lost
// silently; saves go through a temporary file, so a failed save leaves the
// previous file as it was. GUI thread only; signals are delivered directly.

#include <array>
#include <cstddef>
#include <cstdint>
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

  LidarAuxiliaryData();
  ~LidarAuxiliaryData() override;

  // Rebuilds the per-message bit table from the list's frames, clears every
  // mark and state, counts every frame as None and clears the modified flag.
  void reset(const LidarFrameList& frames);

  // Applies the side file at `path` on top of the record. On any failure (a
  // missing or unreadable file, one that is not a regular file, bad JSON, a
  // duplicate key, an element that does not fit) the record ends with no
  // marks and every message None, and the result is false. A file larger
  // than the record's messages and points can need (about 20 bytes per
  // point) is not read at all, with a warning in the log. The modified flag
  // is cleared either way; no mark or state signal is emitted.
  bool load(const std::string& path);
  // Writes the side file (through a temporary file renamed over `path`).
  // True clears the modified flag; false (the folder or file cannot be
  // written, or an unreadable side file at `path` could not be kept as
  // "<path>.bak") leaves the previous file and the flag as they were.
  bool save(const std::string& path);

  // Below, `frame` is the message's index in the lidar frame list.

  // The point's fog bit; false for a point that does not exist or a message
  // that takes no marks.
  bool fogMark(int frame, int pointIndex) const;
  // Fills `marks` with the message's bits, point 0 first, the first `most`
  // of them at the most (a view of a long scan needs only those it shows);
  // false (and `marks` empty) for a message that takes no marks.
  bool fogMarks(int frame, std::vector<bool>& marks, size_t most = SIZE_MAX) const;
  // Emits fogMarkChanged when the point exists and its bit changes.
  void setFogMark(int frame, int pointIndex, bool fogMark);
  // Inverts the point's bit and writes the new value through `newValue` when
  // given; false when the point does not exist.
  bool toggleFogMark(int frame, int pointIndex, bool* newValue = nullptr);

  // Whether the message has fog bits: false for an invalid frame and for
  // all but the last of the messages of one topic that carry one seq.
  bool keepsMarks(int frame) const;
  // How many messages of the message's topic carry its seq, itself
  // included (0 for an invalid frame). Above 1, they share one state.
  int messagesSharingState(int frame) const;

  // None for an invalid frame.
  MsgMarkingState msgMarkingState(int frame) const;
  // Gives the state to the message and to the messages sharing its state;
  // once all hold it, emits msgMarkingStateChanged for each of them, in
  // frame order. Nothing for an invalid frame or an unchanged state.
  void setMsgMarkingState(int frame, MsgMarkingState state);

  bool isModified() const { return modified; }
  // Messages in `state`; a value other than None, Ready and Ignored counts
  // the messages in any other state.
  uint64_t messageCount(MsgMarkingState state) const;

 signals:
  void msgMarkingStateChanged(int frame, LidarAuxiliaryData::MsgMarkingState state);
  void fogMarkChanged(int frame, int pointIndex, bool fogMark);
  void modifiedChanged();

 private:
  // The messages of one topic that carry one seq: one key of the file.
  struct MsgMarkEntry {
    int32_t seq = 0;
    int32_t topic = 0;     // index in LidarFrameList::topics()
    int32_t firstBit = 0;  // index in fogBits of the last message's point 0
    int32_t endBit = 0;    // one past its last point
    MsgMarkingState state = None;
    int32_t frame = -1;    // the last message: the one with fog bits
    int32_t messages = 0;  // how many messages the entry stands for
    // The other topic carries the seq too: the file keys the entry by topic.
    bool byTopic = false;
    // The last message carrying the seq in any topic: an entry of the file
    // by seq alone gives it that seq's fog marks.
    bool lastOfSeq = false;
  };
  // All topics: the root's entries by seq alone.
  static constexpr int32_t kAnyTopic = -1;

  json_t* toJson() const;
  bool fromJson(const json_t* root);
  bool _readSection(const json_t* section, int32_t topic);
  bool _readFogElements(const json_t* section, int32_t topic);
  void _readStateLists(const json_t* section, int32_t topic);
  // The entry whose fog bits an element of the file for `seq` names; null
  // when the bag has none.
  MsgMarkEntry* _fogEntryOf(int32_t seq, int32_t topic);

  // The largest side file that the record's messages and points can need.
  uint64_t _maxSideFileBytes() const;
  const MsgMarkEntry* _entryOf(int frame) const;
  bool _pointBit(int frame, int pointIndex, size_t& bit) const;
  void _setModified(bool value);
  void _clearMarksAndStates();
  void _recount();
  static size_t _counterIndex(int32_t state);

  // By seq (as int32), then topic.
  std::vector<MsgMarkEntry> entries;
  // By frame: the index of its entry.
  std::vector<int32_t> frameEntries;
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
