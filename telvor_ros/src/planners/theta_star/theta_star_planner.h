#pragma once
// quor::ThetaStarPlanner: the planner behind "theta_star". Its search runs
// the Theta* core (weights fixed at creation) on the costmap it is given;
// the core's node storage is kept for the planner's life and reused.

#include <cstdint>
#include <vector>

#include "planners/telvor_planner.h"
#include "planners/theta_star/theta_star.h"

namespace quor {

class ThetaStarPlanner : public TelvorPlanner {
 public:
  ThetaStarPlanner();
  ~ThetaStarPlanner() override;

  // The loop count of the search (>= 1), or -1 with code 9 "Error in
  // ThetaStar::generatePath()." (path empty).
  int32_t generatePath(const Costmap2D* costmap, const kivo::Pose2& start, const kivo::Pose2& goal,
                       std::vector<PathPoint>* path) override;

 private:
  ThetaStar _thetaStar;
};

}  // namespace quor
