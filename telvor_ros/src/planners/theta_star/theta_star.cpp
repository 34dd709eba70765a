#include "planners/theta_star/theta_star.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "costmap/costmap_2d.h"
#include "planners/cell_distance.h"
#include "planners/telvor_planner.h"

namespace quor {

namespace {

constexpr float kFreePoseRadius = 1.0f;
// A cell whose scaled cost c reaches this blocks the line of sight; a raw
// cost reaching kBlockingCost cannot be entered. Both mean a cost of 252
// or more.
constexpr float kBlockingScaledCost = 252.0f;
constexpr uint8_t kBlockingCost = 252;

// Neighbour offsets in the order they are expanded.
constexpr kivo::Point2i kNeighbours[8] = {{0, 1},  {0, -1}, {1, 0}, {-1, 0},
                                          {1, -1}, {-1, 1}, {1, 1}, {-1, -1}};

// hypot of each offset, as the search would compute it.
const float kStepLengths[8] = {std::hypot(0.0f, 1.0f),  std::hypot(0.0f, -1.0f),
                               std::hypot(1.0f, 0.0f),  std::hypot(-1.0f, 0.0f),
                               std::hypot(1.0f, -1.0f), std::hypot(-1.0f, 1.0f),
                               std::hypot(1.0f, 1.0f),  std::hypot(-1.0f, -1.0f)};

inline float scaledCost(uint8_t cost) {
  return 26.0f + 0.9f * float(cost);
}

float cellDistance(kivo::Point2i a, kivo::Point2i b) {
  return cellHypot(a.x - b.x, a.y - b.y);
}

ThetaStar::Node freshNode() {
  return ThetaStar::Node{{0, 0}, FLT_MAX, FLT_MAX, nullptr, false, FLT_MAX};
}

}  // namespace

ThetaStar::ThetaStar(float traversalWeight, float euclideanWeight, float heuristicWeight,
                     int32_t neighbourCount)
    : _traversalWeight(traversalWeight),
      _euclideanWeight(euclideanWeight),
      _heuristicWeight(heuristicWeight),
      _neighbourCount(std::clamp(neighbourCount, int32_t(0), int32_t(8))) {
  for (int cost = 0; cost < 256; ++cost) {
    const float c = scaledCost(uint8_t(cost));
    _traversalCosts[cost] = _traversalWeight * c * c / 252.0f / 252.0f;
    _blocksSight[cost] = c >= kBlockingScaledCost;
  }
}

float ThetaStar::traversalCost(uint8_t cost) const {
  return _traversalCosts[cost];
}

bool ThetaStar::lineOfSight(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float* cost) const {
  const uint8_t* costs = _costmap->costs();
  const int32_t sizeX = _costmap->sizeX();
  const int32_t sizeY = _costmap->sizeY();
  const uint8_t outside = _costmap->defaultCost();
  float sum = 0.0f;
  // Tests one cell: false when it blocks the line, else its traversal cost
  // is added. The walk stays between the two end cells except beside a grid
  // line, where it may test a row or column just outside the grid.
  auto see = [&](int32_t x, int32_t y) {
    const uint8_t raw = x >= 0 && y >= 0 && x < sizeX && y < sizeY
                            ? costs[size_t(y) * size_t(sizeX) + size_t(x)]
                            : outside;
    if (_blocksSight[raw])
      return false;
    sum += _traversalCosts[raw];
    return true;
  };
  int32_t e = 0;
  const int32_t dx = std::abs(x1 - x0);
  const int32_t dy = std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1;
  const int32_t sy = y0 < y1 ? 1 : -1;
  const int32_t ox = (sx - 1) / 2;
  const int32_t oy = (sy - 1) / 2;
  if (dx >= dy) {
    while (x0 != x1) {
      e += dy;
      if (e >= dx) {
        if (!see(x0 + ox, y0 + oy))
          return false;
        y0 += sy;
        e -= dx;
      }
      if (e != 0 && !see(x0 + ox, y0 + oy))
        return false;
      // Along a grid line either of the two cells beside it lets the line
      // pass.
      if (dy == 0 && !see(x0 + ox, y0) && !see(x0 + ox, y0 - 1))
        return false;
      x0 += sx;
    }
  } else {
    while (y0 != y1) {
      e += dx;
      if (e >= dy) {
        if (!see(x0 + ox, y0 + oy))
          return false;
        x0 += sx;
        e -= dy;
      }
      if (e != 0 && !see(x0 + ox, y0 + oy))
        return false;
      if (dx == 0 && !see(x0, y0 + oy) && !see(x0 - 1, y0 + oy))
        return false;
      y0 += sy;
    }
  }
  *cost = sum;
  return true;
}

ThetaStar::Node* ThetaStar::_takeNode() {
  if (size_t(_nodeCount) < _nodes.size())
    _nodes[size_t(_nodeCount)] = freshNode();
  else
    _nodes.push_back(freshNode());
  return &_nodes[size_t(_nodeCount++)];
}

void ThetaStar::_push(Node* node) {
  _open.push_back(node);
  size_t hole = _open.size() - 1;
  while (hole > 0) {
    const size_t parent = (hole - 1) / 2;
    if (!(_open[parent]->f > node->f))
      break;
    _open[hole] = _open[parent];
    hole = parent;
  }
  _open[hole] = node;
}

ThetaStar::Node* ThetaStar::_pop() {
  Node* top = _open.front();
  Node* last = _open.back();
  _open.pop_back();
  const size_t size = _open.size();
  if (size == 0)
    return top;
  // The hole left by the root sinks to the bottom along the smaller child
  // (the right one on equal f), then the former last element rises from
  // there.
  size_t hole = 0;
  while (2 * hole + 2 < size) {
    size_t child = 2 * hole + 2;
    if (_open[child]->f > _open[child - 1]->f)
      --child;
    _open[hole] = _open[child];
    hole = child;
  }
  if (2 * hole + 1 < size) {
    _open[hole] = _open[2 * hole + 1];
    hole = 2 * hole + 1;
  }
  while (hole > 0) {
    const size_t parent = (hole - 1) / 2;
    if (!(_open[parent]->f > last->f))
      break;
    _open[hole] = _open[parent];
    hole = parent;
  }
  _open[hole] = last;
  return top;
}

void ThetaStar::_linkToGrandparent(Node* node) {
  node->inOpen = false;
  Node* grandparent = node->parent->parent;
  const float direct =
      cellDistance(node->cell, grandparent->cell) * _euclideanWeight + grandparent->g;
  // The line's cost only adds to the direct link (rounding never makes a
  // sum smaller than a non-negative term's partner): when the link without
  // it is no cheaper, the walk along the line cannot change the outcome.
  if (_traversalWeight >= 0.0f && !(direct < node->g))
    return;
  float lineCost = 0.0f;
  if (!lineOfSight(node->cell.x, node->cell.y, grandparent->cell.x, grandparent->cell.y, &lineCost))
    return;
  const float g = direct + lineCost;
  if (g < node->g) {
    node->g = g;
    node->f = g + node->h;
    node->parent = grandparent;
  }
}

void ThetaStar::_expand(Node* node) {
  const int32_t sizeX = _gridSizeX;
  const int32_t sizeY = _gridSizeY;
  const uint8_t* costs = _costmap->costs();
  // First the usable neighbours, with a prefetch of each existing node so
  // the node reads below overlap instead of waiting one after the other.
  size_t indices[8];
  int32_t steps[8];
  int32_t usable = 0;
  for (int32_t i = 0; i < _neighbourCount; ++i) {
    const kivo::Point2i cell = node->cell + kNeighbours[i];
    if (cell.x < 0 || cell.y < 0 || cell.x >= sizeX || cell.y >= sizeY)
      continue;
    const size_t index = size_t(cell.y) * size_t(sizeX) + size_t(cell.x);
    if (costs[index] >= kBlockingCost)
      continue;
    if (const Node* existing = _cellNodes[index])
      __builtin_prefetch(existing, 1);
    indices[usable] = index;
    steps[usable] = i;
    ++usable;
  }
  for (int32_t k = 0; k < usable; ++k) {
    const int32_t i = steps[k];
    const size_t index = indices[k];
    const kivo::Point2i cell = node->cell + kNeighbours[i];
    const float g = _traversalCosts[costs[index]] + kStepLengths[i] * _euclideanWeight + node->g;
    Node*& slot = _cellNodes[index];
    if (!slot)
      slot = _takeNode();
    Node* neighbour = slot;
    // A node's heuristic depends on its cell only: once set it is reused.
    const float h =
        neighbour->h != FLT_MAX ? neighbour->h : cellDistance(cell, _goalCell) * _heuristicWeight;
    const float f = g + h;
    if (f < neighbour->f) {
      neighbour->parent = node;
      neighbour->g = g;
      neighbour->h = h;
      neighbour->f = f;
      if (!neighbour->inOpen) {
        neighbour->cell = cell;
        neighbour->inOpen = true;
        _push(neighbour);
      }
    }
  }
}

int32_t ThetaStar::generatePath(std::vector<kivo::Point2>* points) {
  points->clear();
  if (!_costmap || !(_costmap->resolution() > 0.0f))
    return -1;
  kivo::Pose2 start;
  kivo::Pose2 goal;
  if (!TelvorPlanner::findNearbyFreePose(_costmap, _start, kFreePoseRadius, &start) ||
      !TelvorPlanner::findNearbyFreePose(_costmap, _goal, kFreePoseRadius, &goal))
    return -1;
  _costmap->worldToMap(start.x, start.y, &_startCell.x, &_startCell.y);
  _costmap->worldToMap(goal.x, goal.y, &_goalCell.x, &_goalCell.y);

  const int32_t sizeX = _costmap->sizeX();
  const int32_t sizeY = _costmap->sizeY();
  const size_t cells = size_t(sizeX) * size_t(sizeY);
  _nodeCount = 0;
  if (sizeX == _gridSizeX && sizeY == _gridSizeY && _cellNodes.size() == cells)
    std::fill(_cellNodes.begin(), _cellNodes.end(), nullptr);
  else
    _cellNodes.assign(cells, nullptr);
  // Room for one node per cell up front: the table, the open list and the
  // parent links hold node addresses, which must not move mid-search.
  _nodes.reserve(cells);
  _gridSizeX = sizeX;
  _gridSizeY = sizeY;
  _open.clear();

  Node* startNode = _takeNode();
  startNode->cell = _startCell;
  startNode->g = _traversalCosts[_costmap->getCost(_startCell.x, _startCell.y)];
  startNode->h = _heuristicWeight * cellDistance(_startCell, _goalCell);
  startNode->f = startNode->g + startNode->h;
  startNode->parent = startNode;
  startNode->inOpen = true;
  _push(startNode);
  _cellNodes[size_t(_startCell.y) * size_t(sizeX) + size_t(_startCell.x)] = startNode;
  _iterations = 0;

  Node* current = startNode;
  for (;;) {
    ++_iterations;
    if (current->cell == _goalCell)
      break;
    _linkToGrandparent(current);
    _expand(current);
    if (_open.empty())
      return -1;
    current = _pop();
  }

  auto centre = [this](kivo::Point2i cell) {
    kivo::Point2 p;
    _costmap->mapToWorld(cell.x, cell.y, &p.x, &p.y);
    return p;
  };
  points->push_back(centre(current->cell));
  points->push_back(centre(current->cell));
  for (const Node* node = current; node->parent != node;) {
    node = node->parent;
    points->push_back(centre(node->cell));
  }
  std::reverse(points->begin(), points->end());
  std::vector<Node*>().swap(_open);
  return _iterations;
}

}  // namespace quor
