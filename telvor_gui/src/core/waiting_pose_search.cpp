/*
 * Turns the robot's pose and width into a finder input and hands back the pose found, or an absent
 * value.
 */
#include "core/waiting_pose_search.h"

#include "collision/dynamic_waiting_pose_finder.h"

// A robot 0.6 m wide gives 4 · 0.3 + 0.3 = 1.5 m.
float waitingPosePassageWidth(float robotWidth) {
  return 4.0f * (robotWidth / 2.0f) + 0.3f;
}

Some<kivo::Pose2> findDynamicWaitingPose(const kivo::Pose2& robot, float robotWidth,
                                         const quor::Costmap2D* costmap,
                                         kivo::WorkProgress* progress) {
  quor::WaitingPoseInput input;
  input.x = robot.x;
  input.y = robot.y;
  input.yaw = robot.theta;
  input.costmap = costmap;
  input.passageWidth = waitingPosePassageWidth(robotWidth);
  input.margin = robotWidth / 2.0f;
  kivo::Pose2 found;
  // `found` is handed on only after the finder reports success.
  if (!quor::DynamicWaitingPoseFinder::find(input, &found, progress)) {
    return {};
  }
  return found;
}
