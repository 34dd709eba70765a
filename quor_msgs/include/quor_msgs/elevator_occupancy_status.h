#pragma once
// quor_msgs::ElevatorOccupancyStatus: the occupancy of the elevator points,
// on "/detected_features/elevator_occupancy_status"; single layout, stored as
// decoded. The three lists run in parallel (element i is elevator point i)
// but may differ in length: a status beyond the end of `names` has no name.

#include <cstdint>
#include <string>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/polygon_wire.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct ElevatorOccupancyStatus {
  static constexpr int32_t STATUS_UNKNOWN = 0;
  static constexpr int32_t STATUS_OCCUPIED = 1;
  static constexpr int32_t STATUS_FREE = 2;
  static constexpr int32_t STATUS_OBSCURED = 3;

  std::vector<std::string> names;
  std::vector<int32_t> statuses;
  std::vector<geometry_msgs::Polygon> areas;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::ElevatorOccupancyStatus, "quor_msgs/ElevatorOccupancyStatus",
                        quor_msgs::layout_md5::kElevatorOccupancyStatus)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::ElevatorOccupancyStatus> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::ElevatorOccupancyStatus& message) {
    quor_msgs::wire::readFields(stream, message.names, message.statuses, message.areas);
  }
};
}  // namespace serialization
}  // namespace ros
