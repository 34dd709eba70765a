#pragma once
// The sources that reported a lethal cell of the high-resolution obstacle
// costmap: the costmap's aux byte of that cell is a bit set, one bit per
// source.

#include <QString>

// The names of the set bits of the low 8 bits of `auxValue`, in ascending
// bit order joined by "+" (bit value 1 "lidar", 2 "depthCamera",
// 4 "ultrasonic", 8 "virtualWall", 16 "robot", 32 "occupiedExclusiveZone",
// 64 "visionDetectedObject", 128 "other"); "none" when no bit is set.
QString obstacleSourceText(int auxValue);
