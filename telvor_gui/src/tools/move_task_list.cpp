/*
 * Condenses the planning states carried by a bag's frames into move task records and into a text
 * of viewport-blocked periods. Both walks compare each frame's state pointer with the previous
 * frame's, so a message shared by many frames counts once. They keep no state between calls and
 * read nothing but the frame store.
 */
#include "tools/move_task_list.h"

#include <QString>
#include <QStringList>

#include "messages/planning_state.h"
#include "tools/navi_frame_store.h"
#include "tools/time_text.h"

namespace quor {
namespace {

// Move states of the planning state that the list tells apart.
constexpr int32_t kMoveStateMoving = 2;
constexpr int32_t kMoveStateFailed = 5;

}  // namespace

void buildMoveTaskList(const NaviFrameStore& frames, std::vector<MoveTaskRecord>* tasks) {
  tasks->clear();
  if (frames.empty()) {
    return;
  }
  const telvor_gui::PlanningState* previous = nullptr;
  for (const NaviFrame& frame : frames) {
    const telvor_gui::PlanningState* state = frame.planningState.get();
    const bool seen = state == previous;
    previous = state;
    if (!state || seen || state->action_id == 0) {
      continue;
    }
    const uint32_t actionId = uint32_t(state->action_id);
    // Only the newest record is compared: ids 7, 0, 7, 9, 7 give three records, for 7, 9 and 7.
    if (tasks->empty() || tasks->back().actionId != actionId) {
      MoveTaskRecord task;
      task.actionId = actionId;
      task.actionType = state->action_type;
      task.startTime = frame.stamp;
      tasks->push_back(task);
    }
    MoveTaskRecord& task = tasks->back();
    task.endTime = frame.stamp;
    task.finalState = state->move_state;
    // A later message in another state changes finalState but leaves this reason in place.
    if (state->move_state == kMoveStateFailed) {
      task.failReason = state->fail_reason;
    }
  }
  if (tasks->empty()) {
    return;
  }
  const ros::Time& firstStamp = frames.stamps().front();
  if (tasks->front().startTime == firstStamp) {
    tasks->front().startFlag = kMoveTaskTimeBefore;
  }
  if (tasks->front().endTime == firstStamp) {
    tasks->front().endFlag = kMoveTaskTimeBefore;
  }
  // Runs last, so a lone task seen moving only in the first frame ends as After, not Before.
  if (tasks->back().finalState == kMoveStateMoving) {
    tasks->back().endFlag = kMoveTaskTimeAfter;
  }
}

QString ViewportBlockedPeriod::text() const {
  const ros::Time begin = start.value_or(ros::Time());
  if (!end) {
    // QString::arg fills the lowest marker left, so the count lands in %4.
    return QStringLiteral("%1 ~ , %4 message(s)").arg(formatStamp(begin)).arg(messageCount);
  }
  // Stamps from a bag are subtracted in nanoseconds: the time operators throw.
  const double seconds = double(int64_t(end->toNSec()) - int64_t(begin.toNSec())) * 1e-9;
  return QStringLiteral("%1 ~ %2, %3, %4 message(s)")
      .arg(formatStamp(begin), formatStamp(*end), formatDurationSeconds(seconds))
      .arg(messageCount);
}

QString viewportBlockedPeriodsText(const NaviFrameStore& frames) {
  QStringList lines;
  ViewportBlockedPeriod period;
  const telvor_gui::PlanningState* previous = nullptr;
  for (const NaviFrame& frame : frames) {
    const telvor_gui::PlanningState* state = frame.planningState.get();
    // Also passes over leading frames without a state, when no period can be open.
    if (state == previous) {
      continue;
    }
    previous = state;
    if (state && state->viewport_blocked) {
      if (!period.start) {
        period.start = frame.stamp;
      }
      period.messageCount += 1;
    } else if (period.start) {
      // The end is the first frame no longer blocked: blocked messages at 10 s and 11 s, then a
      // clear one at 12 s, give 2 s and 2 messages.
      period.end = frame.stamp;
      lines.append(period.text());
      period = ViewportBlockedPeriod();
    }
  }
  // Still blocked at the last frame, so the line carries no end or duration.
  if (period.start) {
    lines.append(period.text());
  }
  if (lines.isEmpty()) {
    return QStringLiteral("No viewport blocked period.");
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace quor
