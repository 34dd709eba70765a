#pragma once
// Conversions between the map grids the robot publishes: a map image into a
// ROS occupancy grid (the 1 Hz obstacle maps) and an occupancy grid into the
// map message the map consumers read ("/map" from older robots).
//
// Every grid here is width × height cells, row by row. A grid whose data is
// shorter than that (checked in 64 bits), or whose width or height is
// negative, is treated as empty, never walked past its end.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "messages/message_fwd.h"

namespace nav_msgs {
template <class ContainerAllocator>
struct OccupancyGrid_;
typedef OccupancyGrid_<std::allocator<void>> OccupancyGrid;
}  // namespace nav_msgs

namespace telvor_gui {

// A map image converts to at most this many cells (a 16384 × 16384 grid);
// a larger claim is refused before any cell is allocated.
constexpr int64_t kMaxMapImageCells = int64_t(1) << 28;

// The cells a consumer may walk: width × height when both are at least 0
// and `dataLength` holds that many cells, else 0 (an empty grid).
int64_t checkedGridCellCount(int64_t width, int64_t height, size_t dataLength);

// The map grey level of an occupancy value: p in 0..100 gives 254 - round(2.54 p)
// (free is light, occupied dark), -1 and any other value 128 (unknown).
uint8_t occupancyToGreyLevel(int8_t occupancy);

// Header and grid info copied (is_dynamic has no place in the grid); data
// becomes width × height zeros and, when `encoding` is 0 and `data` is an
// 8-bit grey PNG of exactly that size, the image with its rows upside down
// (image row 0 is the grid's last row), each grey value stored as the cell's
// byte. Any other image leaves the zeros. A size above kMaxMapImageCells is
// refused: data stays empty (an error is logged). The PNG's own size is read
// from its header before it is decoded. Cannot fail otherwise.
void convertMapImageMsgV2ToOccupancyGrid(nav_msgs::OccupancyGrid& out,
                                         const quor_msgs::MapImageMsgV2& in);

// Header, load time, resolution, width, height and origin copied; is_dynamic
// false; occupied_threshold 89 and free_threshold 180; every cell turned into
// its grey level (occupancyToGreyLevel), so that map consumers classify free
// cells as free. A grid shorter than width × height (or wider or taller than
// int32 holds) gives empty data.
void convertOccupancyGridToMapMsg(quor_msgs::MapMsg& out, const nav_msgs::OccupancyGrid& in);

}  // namespace telvor_gui
