#pragma once
// The field-of-view polygons of the robot, one builder per FovKind from
// normal to wrench. A field of view is the area ahead of the robot in which
// the planner may optimise its route; it is built from the robot's
// footprint (metres, robot frame: y forward, x across) and comes out in the
// same frame.
//
// Every builder empties `fov` first. Without vertices it returns false and
// leaves `fillUnknown` alone; otherwise it writes its polygon, sets
// `fillUnknown` (whether the cells outside the polygon count as unknown
// rather than free) and returns true. With xmax, xmin and ymax the extremes
// of the footprint, every polygon starts from Y = ymax + 0.03 (just ahead
// of the robot's front) and W = xmax - xmin. All arithmetic is in single
// precision: the planner library rebuilds the same polygons from the same
// floats.

#include <vector>

#include "geometry/point2.h"

// 9 vertices, the first repeated at the end; cells outside count as free.
bool buildNormalFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                    bool* fillUnknown);
// 18 vertices: the normal front with two ears and a 20 m square behind.
bool buildExpandedFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                      bool* fillUnknown);
// 17 vertices: the expanded form starting from the robot's origin.
bool buildNewExpandedFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                         bool* fillUnknown);
// 13 vertices: front, ears and a narrow tail; cells outside are unknown.
bool buildSimplifiedFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                        bool* fillUnknown);
// As simplified with ears of half the height.
bool buildSmallEarFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                      bool* fillUnknown);
// 11 vertices, sideways offsets built from Y rather than the footprint's x.
bool buildEarlessFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                     bool* fillUnknown);
// 11 vertices: two jaws of width W/2 beside the robot.
bool buildWrenchFov(const kivo::Point2* points, int count, std::vector<kivo::Point2>* fov,
                    bool* fillUnknown);
