#pragma once
// The large messages of a recording at a robot's usual rates, made from the
// site around the robot so that decoding and drawing them costs what a
// robot's own data costs: voxel grids and obstacle grids cut around it from
// the map, the front camera's JPEG picture and the depth cameras' 16-bit
// images of the walls, floor and ceiling they face, and the local planner's
// candidate paths fanning out ahead. `robot` is the pose along the direction
// of travel (see sample_recording.h); each function returns the record body
// as the robot writes it, stamped (sec, nsec) with header seq `seq`.

#include <cstdint>
#include <vector>

#include "sample_site.h"

namespace telvor_sample {

// quor_msgs/VoxelGridMsg of side × side cells in the map frame, centred on
// the robot: every blocking cell holds an occupied column of 16 layers of
// `zResolution` metres.
std::vector<uint8_t> voxelGridBody(const SampleSite& site, const Pose& robot, int side,
                                   float resolution, float zResolution, uint32_t seq, uint32_t sec,
                                   uint32_t nsec);

// nav_msgs/OccupancyGrid of side × side cells in the map frame, centred on
// the robot: 100 where the map blocks, 0 elsewhere.
std::vector<uint8_t> obstacleGridBody(const SampleSite& site, const Pose& robot, int side,
                                      float resolution, uint32_t seq, uint32_t sec, uint32_t nsec);

// sensor_msgs/CompressedImage: the front camera's 640 × 480 view ahead, a
// JPEG of tiled floor, lit ceiling and coloured walls.
std::vector<uint8_t> frontCameraBody(const SampleSite& site, const Pose& robot, uint32_t seq,
                                     uint32_t sec, uint32_t nsec);

enum class DepthCamera { Downward, Forward, Upward };

// sensor_msgs/Image "16UC1": a depth camera's 160 × 120 view in
// millimetres along its axis, 0 beyond its 5 m reach.
std::vector<uint8_t> depthImageBody(const SampleSite& site, const Pose& robot, DepthCamera camera,
                                    uint32_t seq, uint32_t sec, uint32_t nsec);

// visualization_msgs/MarkerArray of the local planner's candidate paths
// in "base_link", one line strip per turn rate over the next 1.5 s at
// `speed`: every candidate, those that run into the map red; or with
// `filtered` only those that keep clear.
std::vector<uint8_t> candidatePathsBody(const SampleSite& site, const Pose& robot, double speed,
                                        bool filtered, uint32_t seq, uint32_t sec, uint32_t nsec);

}  // namespace telvor_sample
