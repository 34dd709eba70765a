#pragma once
// Two summaries read off the planning states that a bag's navigation frames
// carry: the move tasks (one record per move action, with when it was first
// and last seen and how it ended) and the text of the periods in which the
// planner reported its viewport as blocked.
//
// Both walk the frames in order and count each planning-state message once:
// consecutive frames share the same decoded message until a new one arrives,
// and messages are compared by identity, never by content. Times are frame
// stamps (receive times). Plain values; GUI thread.

#include <cstdint>
#include <optional>
#include <vector>

#include <ros/time.h>

class QString;

namespace quor {

class NaviFrameStore;

// How a move task's time relates to the recording.
enum MoveTaskTimeFlag : int32_t {
  kMoveTaskTimeExact = 0,
  // The time is the first frame's stamp: the real moment lies at or before
  // the beginning of the recording.
  kMoveTaskTimeBefore = 2,
  // The action was still moving at its last message: it ended after the
  // recording.
  kMoveTaskTimeAfter = 3,
};

struct MoveTaskRecord {
  uint32_t actionId = 0;   // never 0 in a list
  int32_t actionType = 0;  // of the action's first message
  ros::Time startTime;     // frame of the action's first message
  int32_t startFlag = kMoveTaskTimeExact;
  ros::Time endTime;  // frame of the action's last message
  int32_t endFlag = kMoveTaskTimeExact;
  int32_t finalState = 0;  // move state of the last message
  // Fail reason of the last message whose move state was FAILED; 0 when none.
  int32_t failReason = 0;
};

// Empties `tasks`, then appends one record per run of messages with the same
// non-zero action id (messages with action id 0 in between do not split a
// run; an action that comes back after another starts a new record).
void buildMoveTaskList(const NaviFrameStore& frames, std::vector<MoveTaskRecord>* tasks);

// A stretch of frames whose planning state reported the viewport blocked.
struct ViewportBlockedPeriod {
  std::optional<ros::Time> start;  // absent while no period is open
  std::optional<ros::Time> end;    // absent while the period is open
  int32_t messageCount = 0;        // distinct blocked messages

  // "<start> ~ <end>, <duration>, <count> message(s)" with stamp and
  // duration texts, or "<start> ~ , <count> message(s)" without an end.
  QString text() const;
};

// One line per period, joined by "\n"; "No viewport blocked period." when
// there is none. A frame whose planning state is absent (none yet, or the
// newest failed to decode) ends an open period like an unblocked message.
QString viewportBlockedPeriodsText(const NaviFrameStore& frames);

}  // namespace quor
