#pragma once
// quor::NavFnPlanner: the planner behind "nav_fn_dijkstra" and
// "nav_fn_a_star". Its search runs the NavFn core on the costmap it is
// given and, when the planner holds a debug record, copies the potential
// field of every run into it (1e10 where the wavefront never came). The
// core's grid arrays are freed after every run; only its priority buffers
// stay.

#include <cstdint>
#include <vector>

#include "planners/navfn/navfn.h"
#include "planners/telvor_planner.h"

namespace quor {

class NavFnPlanner : public TelvorPlanner {
 public:
  explicit NavFnPlanner(bool useAStar);
  ~NavFnPlanner() override;

  bool useAStar() const { return _useAStar; }

  // The number of propagation cycles (>= 1), or -1 with code 9: "NavFn::
  // setCostmap() fails: not enough memory." for a grid without cells, "Error
  // in NavFn::generatePath()." for a failed search (path empty).
  int32_t generatePath(const Costmap2D* costmap, const kivo::Pose2& start, const kivo::Pose2& goal,
                       std::vector<PathPoint>* path) override;

 private:
  bool _useAStar;
  NavFn _navFn;
};

}  // namespace quor
