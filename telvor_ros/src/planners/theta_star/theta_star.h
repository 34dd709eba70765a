#pragma once
// ThetaStar: the any-angle grid search behind the Theta* planner, a lazy
// Theta*: a node taken from the open list first tries to hang directly from
// its grandparent when the straight line between them is clear, so paths
// cut corners instead of following the 8-connected grid.
//
// Nodes are grid cells. The cost of a cell with one-byte cost k is
// c = 26 + 0.9 k and its traversal cost tc = traversalWeight * c * c / 252
// / 252; a step adds tc of the cell entered plus euclideanWeight times its
// length in cells, a straight link the tc of every cell its line of sight
// crosses. Cells of cost 252 or more can neither be entered nor seen
// through. The heuristic is heuristicWeight times the straight distance to
// the goal cell.
//
// Positions handed in and out are world metres in the costmap's frame. The
// node storage, the cell table and the open list are kept between searches
// and reused; a search keeps node addresses fixed. One thread at a time per
// object; no locking.

#include <cstdint>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "planners/huge_page_allocator.h"

namespace quor {

class Costmap2D;

class ThetaStar {
 public:
  struct Node {
    kivo::Point2i cell;
    float g;
    float h;
    Node* parent;  // the start node is its own parent
    bool inOpen;
    float f;  // g + h
  };

  // The weights and the number of neighbour-table entries used (at most 8)
  // are fixed for the object's life.
  explicit ThetaStar(float traversalWeight = 10.0f, float euclideanWeight = 1.0f,
                     float heuristicWeight = 1.0f, int32_t neighbourCount = 8);

  // The grid (not owned, must outlive the search) and world poses of the
  // next search.
  void setCostmap(const Costmap2D* costmap) { _costmap = costmap; }
  void setStartPose(const kivo::Pose2& pose) { _start = pose; }
  void setGoalPose(const kivo::Pose2& pose) { _goal = pose; }

  // Searches from the start to the goal. Returns the number of loop passes
  // (>= 1) and the path's world points (cell centres) from start to goal,
  // the goal listed twice; -1 and no points without a grid, with a
  // resolution <= 0, without a usable cell within 1.0 m of the start or
  // goal, or when the goal cannot be reached. Start and goal in one cell give
  // that cell's centre twice.
  int32_t generatePath(std::vector<kivo::Point2>* points);

  int32_t iterations() const { return _iterations; }
  int32_t nodeCount() const { return _nodeCount; }

  // Traversal cost of a cell cost.
  float traversalCost(uint8_t cost) const;
  // Whether cell (x1, y1) can be seen from (x0, y0); *cost receives the
  // summed traversal cost of the cells the line crosses (0 for equal cells).
  bool lineOfSight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float* cost) const;

 private:
  Node* _takeNode();
  void _linkToGrandparent(Node* node);
  void _expand(Node* node);
  void _push(Node* node);
  Node* _pop();

  float _traversalWeight;
  float _euclideanWeight;
  float _heuristicWeight;
  int32_t _neighbourCount;
  kivo::Pose2 _start;
  kivo::Pose2 _goal;
  const Costmap2D* _costmap = nullptr;
  kivo::Point2i _startCell;
  kivo::Point2i _goalCell;
  int32_t _gridSizeX = 0;
  int32_t _gridSizeY = 0;
  int32_t _iterations = 0;
  std::vector<Node*, HugePageAllocator<Node*>> _cellNodes;
  std::vector<Node, HugePageAllocator<Node>> _nodes;
  std::vector<Node*> _open;
  int32_t _nodeCount = 0;
  // traversalCost of every cell cost, computed once.
  float _traversalCosts[256];
  // Whether a cell of each cost blocks the line of sight.
  bool _blocksSight[256];
};

}  // namespace quor
