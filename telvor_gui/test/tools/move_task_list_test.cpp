/*
 * Checks how a sequence of navigation frames is reduced to a list of move tasks and to a text
 * listing the periods in which the viewport was blocked. The helpers build planning states, put
 * them into frames one second apart and run the frames through a NaviFrameStore. Messages are told
 * apart by pointer, not by content, so the cases reuse a pointer where one message spans several
 * frames. Times that the recording cuts off carry a flag instead of counting as exact.
 */
#include "tools/move_task_list.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <QString>

#include "messages/planning_state.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_store.h"

namespace quor {
namespace {

using StatePtr = boost::shared_ptr<const telvor_gui::PlanningState>;

// A task whose last message has state 4 or 5 has ended; with state 2 it was still under way when
// its messages stopped.
constexpr int32_t kMoving = 2;
constexpr int32_t kSucceeded = 4;
constexpr int32_t kFailed = 5;

StatePtr state(int32_t actionId, int32_t moveState, int32_t failReason = 0, int32_t type = 1) {
  // A new object for each call, so two calls with equal arguments count as two messages.
  auto s = boost::make_shared<telvor_gui::PlanningState>();
  s->action_id = actionId;
  s->action_type = type;
  s->move_state = moveState;
  s->fail_reason = failReason;
  return s;
}

StatePtr blocked(bool isBlocked) {
  auto s = boost::make_shared<telvor_gui::PlanningState>();
  s->viewport_blocked = isBlocked;
  return s;
}

// Frames stamped 100 s, 101 s, ... carrying the given planning states in
// order; a repeated pointer is the same message seen by several frames.
std::vector<NaviFrame> framesOf(const std::vector<StatePtr>& states) {
  std::vector<NaviFrame> frames;
  for (size_t i = 0; i < states.size(); ++i) {
    NaviFrame frame;
    // The frame index is the offset in seconds: the state at index 5 is stamped 105 s.
    frame.stamp = ros::Time(100 + uint32_t(i), 0);
    frame.planningState = states[i];
    frames.push_back(frame);
  }
  return frames;
}

std::vector<MoveTaskRecord> tasksOf(const std::vector<NaviFrame>& frames) {
  // The three leftover records show that the list is replaced and not appended to; without the
  // clearing, the cases with no tasks would return 3.
  std::vector<MoveTaskRecord> tasks(3);  // emptied first
  buildMoveTaskList(quor::NaviFrameStore(frames), &tasks);
  return tasks;
}

TEST(MoveTaskList, NoFramesOrNoPlanningStatesGiveNoTasks) {
  EXPECT_TRUE(tasksOf({}).empty());
  EXPECT_TRUE(tasksOf(framesOf({nullptr, nullptr})).empty());
  // Action id 0 stands for no action, whatever its move state.
  EXPECT_TRUE(tasksOf(framesOf({state(0, kMoving), state(0, kSucceeded)})).empty());
}

TEST(MoveTaskList, GroupsMessagesByActionAndFlagsTimesClippedByTheRecording) {
  const StatePtr first = state(7, kMoving, 0, 3);
  const std::vector<NaviFrame> frames = framesOf({
      first,                     // 100: action 7 already running
      first,                     // 101: same message, counted once
      state(0, kMoving),         // 102: no action: does not split 7
      state(7, kFailed, 11, 9),  // 103
      state(7, kMoving),         // 104
      state(7, kFailed, 12),     // 105
      state(8, kMoving),         // 106
      state(8, kFailed, 4),      // 107
      state(8, kSucceeded),      // 108: keeps the old reason
      state(7, kMoving),         // 109: 7 comes back: a new task
      nullptr,                   // 110
  });
  const std::vector<MoveTaskRecord> tasks = tasksOf(frames);
  ASSERT_EQ(tasks.size(), 3u);

  EXPECT_EQ(tasks[0].actionId, 7u);
  // The type is taken from the first message of the task: 3, not the 9 sent at 103 s or the 1 sent
  // at 104 s.
  EXPECT_EQ(tasks[0].actionType, 3);
  EXPECT_EQ(tasks[0].startTime, ros::Time(100, 0));
  // Action 7 is there in the first frame already, so it may have started before 100 s.
  EXPECT_EQ(tasks[0].startFlag, kMoveTaskTimeBefore);
  // The failure at 103 s does not close the task, because action 7 goes on at 104 s. The last
  // message, at 105 s, sets the end, and its reason 12 replaces 11.
  EXPECT_EQ(tasks[0].endTime, ros::Time(105, 0));
  EXPECT_EQ(tasks[0].endFlag, kMoveTaskTimeExact);
  EXPECT_EQ(tasks[0].finalState, kFailed);
  EXPECT_EQ(tasks[0].failReason, 12);

  EXPECT_EQ(tasks[1].actionId, 8u);
  EXPECT_EQ(tasks[1].startTime, ros::Time(106, 0));
  // The frames before 106 s show another action, so the start of action 8 was recorded.
  EXPECT_EQ(tasks[1].startFlag, kMoveTaskTimeExact);
  EXPECT_EQ(tasks[1].endTime, ros::Time(108, 0));
  EXPECT_EQ(tasks[1].finalState, kSucceeded);
  // The success at 108 s carries reason 0, which does not overwrite the 4 from 107 s.
  EXPECT_EQ(tasks[1].failReason, 4);

  EXPECT_EQ(tasks[2].actionId, 7u);
  EXPECT_EQ(tasks[2].startTime, ros::Time(109, 0));
  // The task has one message, so it starts and ends at 109 s. The frame without a state at 110 s
  // does not move the end.
  EXPECT_EQ(tasks[2].endTime, ros::Time(109, 0));
  // Its last state is still moving and no other action follows, so the real end lies after the
  // recording.
  EXPECT_EQ(tasks[2].endFlag, kMoveTaskTimeAfter);
  EXPECT_EQ(tasks[2].failReason, 0);
}

TEST(MoveTaskList, ActionSeenOnlyInTheFirstFrame) {
  struct Case {
    const char* why;
    std::vector<StatePtr> states;
    // The flags are written as numbers: 2 is the value of kMoveTaskTimeBefore and 3 that of
    // kMoveTaskTimeAfter.
    int32_t startFlag;
    int32_t endFlag;
  };
  // A state seen in the first frame alone may have been sent before the recording, so the end is
  // flagged as before it too. The exception is an action still moving with no other after it,
  // whose end is flagged as after the recording.
  const Case cases[] = {
      {"ended before the recording", {state(3, kSucceeded), state(4, kSucceeded)}, 2, 2},
      {"still moving, not the last", {state(3, kMoving), state(4, kSucceeded)}, 2, 2},
      {"still moving and the last", {state(3, kMoving), nullptr}, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<MoveTaskRecord> tasks = tasksOf(framesOf(c.states));
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks[0].startFlag, c.startFlag);
    EXPECT_EQ(tasks[0].endFlag, c.endFlag);
  }
}

TEST(ViewportBlockedPeriods, NoPeriodText) {
  EXPECT_EQ(viewportBlockedPeriodsText({}), "No viewport blocked period.");
  // A frame without a planning state counts as not blocked, so no period opens.
  EXPECT_EQ(viewportBlockedPeriodsText(quor::NaviFrameStore(framesOf({nullptr, blocked(false)}))),
            "No viewport blocked period.");
}

TEST(ViewportBlockedPeriods, OneLinePerPeriodWithItsDistinctMessages) {
  // Used in two frames below, this counts as one message, while separate blocked(true) calls count
  // separately.
  const StatePtr repeated = blocked(true);
  const std::vector<NaviFrame> frames = framesOf({
      blocked(false),  // 100
      blocked(true),   // 101: opens
      repeated,        // 102
      repeated,        // 103: the same message, counted once
      blocked(true),   // 104
      blocked(false),  // 105: closes with 3 messages
      blocked(true),   // 106: opens
      nullptr,         // 107: a failed decode closes like an unblocked one
      blocked(true),   // 108: opens, still open at the end
      blocked(true),   // 109
  });
  // TZ is UTC in tests.
  EXPECT_EQ(viewportBlockedPeriodsText(quor::NaviFrameStore(frames)),
            "1970-01-01 00:01:41.000 ~ 1970-01-01 00:01:45.000, 4.0000s (0m04.00s), 3 message(s)\n"
            "1970-01-01 00:01:46.000 ~ 1970-01-01 00:01:47.000, 1.0000s (0m01.00s), 1 message(s)\n"
            "1970-01-01 00:01:48.000 ~ , 2 message(s)");
}

}  // namespace
}  // namespace quor
