#pragma once
// Helpers over the lidar's compact scan (quor_msgs::QuorLaserScan).

#include <cstdint>

namespace quor_msgs {
struct QuorLaserScan;
}  // namespace quor_msgs

namespace telvor_gui {

// Number of beams a consumer walks: the length of the shortest of the four
// parallel lists, so a scan whose lists disagree never reads past one.
uint32_t laserScanPointCount(const quor_msgs::QuorLaserScan& scan);

}  // namespace telvor_gui
