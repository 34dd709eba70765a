/*
 * Gives the number of leading points for which all four scan arrays hold a value.
 */
#include "messages/laser_scan.h"

#include <algorithm>

#include <quor_msgs/quor_laser_scan.h>

namespace telvor_gui {

uint32_t laserScanPointCount(const quor_msgs::QuorLaserScan& scan) {
  // Lengths 5, 5, 4 and 5 give 4; one empty array gives 0.
  size_t count = std::min(
      {scan.ranges.size(), scan.angles.size(), scan.time_offsets.size(), scan.intensities.size()});
  return uint32_t(count);
}

}  // namespace telvor_gui
