#pragma once
// Conversions from the map messages of a frame or a static map file into
// the planning grids: a grey-level map message into a costmap, a map image
// into a map message, a 16-bit costmap message and an occupancy grid into
// costmaps with an aux layer. Pure functions: every result is a new object,
// costmaps owned through std::shared_ptr, map messages through the message
// library's shared pointer. Costs follow costmap/cost_values.h (0 free,
// 253 inscribed, 254 lethal, 255 unknown).
//
// Every costmap made from a grey-level map has cells of 0.05 m, the cell
// size of every planning map. A map of another resolution is resampled:
// each 0.05 m cell takes the source cell under its centre, so a map of
// 0.1 m turns each cell into a 2 x 2 block and a map of 0.025 m keeps every
// other cell. A result above kMaxPlanningMapCells cells is refused.
//
// Origins are the message origin's x and y narrowed to float; the
// orientation is ignored. Every grid is checked against its data length (in
// 64 bits) before it is walked: a short grid, or a negative width or height,
// is taken as empty. Refusals are logged and, where an `error` argument is
// given, described there; they never fail loudly.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "messages/map_grid_conversions.h"
#include "messages/message_fwd.h"
#include "progress/work_progress.h"

namespace quor {
class Costmap2D;
struct CostmapInflatorParams;
}  // namespace quor

// The cell size of the planning maps, metres.
constexpr float kPlanningCellSize = 0.05f;
// The most cells any conversion here makes (a 16384 x 16384 grid).
constexpr int64_t kMaxPlanningMapCells = telvor_gui::kMaxMapImageCells;

// Grey levels 0 to 89 are lethal (254), levels from the free boundary up
// are free (0), the levels between unknown (255). The free boundary is 180
// for a static map and 129 for a dynamic one (the flag byte set); the
// thresholds stored in the message are not read: the robot writes fixed
// ones.
const std::array<uint8_t, 256>& greyLevelCostTable(bool dynamicMap);

// The map's grey levels as a costmap without aux layer, default cost 255.
// Never null: empty (no cells, resolution 0) for a null map, a resolution
// that is not a positive finite number, a short grid or a refused size.
std::shared_ptr<quor::Costmap2D> costmapFromMapMsg(const quor_msgs::MapMsgConstPtr& map,
                                                   std::string* error = nullptr);

// Whether costmapFromMapMsg can turn the map into a planning grid as far as
// its size goes: false, with the refusal in `error`, for a resolution that
// is not a positive finite number or a grid of 0.05 m cells above
// kMaxPlanningMapCells.
bool fitsPlanningGrid(const quor_msgs::MapMsg& map, std::string* error = nullptr);

// A map message of 0.05 m cells from a map image: header, load time, flag
// byte and origin copied, occupied threshold 89, free threshold 129 for a
// dynamic map and 180 otherwise, the grey PNG's rows turned upside down
// (image row 0 is the map's last row). A resolution of a whole multiple n
// of 0.05 m turns every pixel into an n x n block. Null for a null message,
// a resolution that is not a positive finite number, bytes that are no grey
// PNG of exactly the message's width and height, or a refused size (the
// PNG's size is read from its header before anything is decoded). The
// encoding field is not consulted.
quor_msgs::MapMsgConstPtr mapMsgFromMapImage(const quor_msgs::MapImageMsgV2ConstPtr& image,
                                             std::string* error = nullptr);

// Cost from the low byte and aux value from the high byte of each 16-bit
// cell; resolution and origin from the message. Null for a null message; a
// costmap without cells for a resolution that is not a positive finite
// number, a short grid or a refused size.
std::shared_ptr<quor::Costmap2D> costmapFromCostmapMsg(const quor_msgs::CostmapMsgConstPtr& msg,
                                                       std::string* error = nullptr);

// The grid's signed bytes as costs (-1 becomes 255), without aux layer
// (an occupancy grid has no aux values: they read as 0); resolution and
// origin from the grid. Null for a null grid; a costmap
// without cells for a resolution that is not a positive finite number, a
// short grid or a refused size.
std::shared_ptr<quor::Costmap2D> costmapFromOccupancyGrid(
    const boost::shared_ptr<const nav_msgs::OccupancyGrid>& grid, std::string* error = nullptr);

// Inflates the whole costmap in place with the inflator's built-in cost rule,
// using the costmap's own resolution in place of params.resolution. Nothing
// for a costmap without cells or without a positive resolution. False when
// `progress` asked the inflation to stop: the costmap is then half inflated.
bool inflateCostmapInPlace(quor::Costmap2D* costmap, const quor::CostmapInflatorParams& params,
                           kivo::WorkProgress* progress = nullptr);
