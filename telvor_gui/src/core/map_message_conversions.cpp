#include "core/map_message_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "builders/builder_support.h"
#include "costmap/costmap_2d.h"
#include "image/kivo_image_u8.h"
#include "image/png_codec.h"
#include "inflation/costmap_inflator_params.h"
#include "log/logger.h"

namespace {

constexpr int kLastLethalGreyLevel = 89;
constexpr int kStaticFreeGreyLevel = 180;
constexpr int kDynamicFreeGreyLevel = 129;
constexpr float kOccupiedThreshold = 89.0f;
constexpr float kStaticFreeThreshold = 180.0f;
constexpr float kDynamicFreeThreshold = 129.0f;

std::array<uint8_t, 256> makeCostTable(int freeGreyLevel) {
  std::array<uint8_t, 256> table;
  for (int grey = 0; grey < 256; ++grey) {
    if (grey <= kLastLethalGreyLevel) {
      table[grey] = quor::kLethalCost;
    } else if (grey < freeGreyLevel) {
      table[grey] = quor::kUnknownCost;
    } else {
      table[grey] = quor::kFreeCost;
    }
  }
  return table;
}

// Logs the refusal and hands its text to the caller when asked for.
void refuse(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
void refuse(std::string* error, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  KIVO_LOG(kivo::kLogWarning, "%s", text);
  if (error) {
    *error = text;
  }
}

// How a grid of some cell size maps onto cells of 0.05 m: the source column
// of every cell column and the source row of every cell row.
struct Resampling {
  int32_t width = 0;
  int32_t height = 0;
  bool identity = false;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
};

// Cells of 0.05 m along one axis of `sourceCells` cells; -1 when the count
// does not fit an int32.
int64_t resampledCount(int64_t sourceCells, double ratio, int64_t block) {
  if (sourceCells == 0) {
    return 0;
  }
  const double cells =
      block > 0 ? double(sourceCells) * double(block) : double(sourceCells) * ratio;
  if (!(cells < double(std::numeric_limits<int32_t>::max()))) {
    return -1;
  }
  // A source axis shorter than half a cell still covers one cell.
  return block > 0 ? sourceCells * block : std::max<int64_t>(1, std::llround(cells));
}

std::vector<int32_t> sourceIndexes(int32_t cells, int64_t sourceCells, double ratio,
                                   int64_t block) {
  std::vector<int32_t> indexes(static_cast<size_t>(cells));
  const double lastSource = double(sourceCells - 1);
  for (int32_t i = 0; i < cells; ++i) {
    // The source cell under the centre of cell i; for a whole ratio that is
    // the block rule i / n. A tiny ratio puts the centre far beyond the
    // source grid: clamped while still a double, as no integer holds it.
    const int64_t source =
        block > 0 ? i / block
                  : int64_t(std::min(std::floor((double(i) + 0.5) / ratio), lastSource));
    indexes[size_t(i)] = int32_t(std::min(source, sourceCells - 1));
  }
  return indexes;
}

// The 0.05 m grid of a source grid: its size and how source cells map onto
// it.
struct GridSize {
  double ratio = 0.0;  // source cell size / 0.05 m
  int64_t block = 0;   // the whole ratio n of n x n blocks, or 0
  int64_t width = 0;
  int64_t height = 0;
};

// False, with the refusal logged, when the 0.05 m grid would exceed
// kMaxPlanningMapCells. `resolution` must be a positive finite number.
bool planGridSize(int64_t sourceWidth, int64_t sourceHeight, float resolution, GridSize* out,
                  std::string* error) {
  const double ratio = double(resolution) / double(kPlanningCellSize);
  // Resolutions written as floats (0.1f is 0.100000001) still count as whole
  // multiples of 0.05 m. A ratio beyond any whole block size is none (and
  // would not fit the integer).
  const int64_t nearest =
      ratio < double(std::numeric_limits<int32_t>::max()) ? std::llround(ratio) : 0;
  const int64_t block =
      nearest >= 1 && std::fabs(ratio - double(nearest)) <= 1e-5 * double(nearest) ? nearest : 0;
  const int64_t width = resampledCount(sourceWidth, ratio, block);
  const int64_t height = resampledCount(sourceHeight, ratio, block);
  if (width < 0 || height < 0 || width * height > kMaxPlanningMapCells) {
    refuse(error,
           "Map of %lld x %lld cells of %g m would need %.0f x %.0f cells of 0.05 m, more than "
           "%lld; it is not converted.",
           static_cast<long long>(sourceWidth), static_cast<long long>(sourceHeight),
           double(resolution), double(sourceWidth) * ratio, double(sourceHeight) * ratio,
           static_cast<long long>(kMaxPlanningMapCells));
    return false;
  }
  *out = {ratio, block, width, height};
  return true;
}

// As planGridSize, with the source column and row of every cell.
bool planResampling(int64_t sourceWidth, int64_t sourceHeight, float resolution, Resampling* out,
                    std::string* error) {
  GridSize size;
  if (!planGridSize(sourceWidth, sourceHeight, resolution, &size, error)) {
    return false;
  }
  out->width = int32_t(size.width);
  out->height = int32_t(size.height);
  out->identity = size.block == 1;
  out->columns = sourceIndexes(out->width, sourceWidth, size.ratio, size.block);
  out->rows = sourceIndexes(out->height, sourceHeight, size.ratio, size.block);
  return true;
}

bool isUsableResolution(float resolution) {
  return std::isfinite(resolution) && resolution > 0.0f;
}

// False, with the refusal logged, for a resolution that is not a positive
// finite number: no cell size can be derived from it.
bool checkResolution(float resolution, const char* what, std::string* error) {
  if (isUsableResolution(resolution)) {
    return true;
  }
  refuse(error, "%s resolution %g is not a positive number; it is not converted.", what,
         double(resolution));
  return false;
}

// The cells of a message grid that may be walked; false, with the refusal
// logged, for a short grid or one above kMaxPlanningMapCells cells. A grid
// with no cells (a zero or negative size) is simply empty.
bool checkGrid(int64_t width, int64_t height, size_t dataLength, const char* what,
               std::string* error) {
  if (width <= 0 || height <= 0) {
    return false;
  }
  const int64_t cells = telvor_gui::checkedGridCellCount(width, height, dataLength);
  if (cells == 0) {
    refuse(error, "%s of %lld x %lld cells holds only %zu cell values; it is taken as empty.", what,
           static_cast<long long>(width), static_cast<long long>(height), dataLength);
    return false;
  }
  if (cells > kMaxPlanningMapCells) {
    refuse(error, "%s of %lld x %lld cells is larger than %lld cells; it is not converted.", what,
           static_cast<long long>(width), static_cast<long long>(height),
           static_cast<long long>(kMaxPlanningMapCells));
    return false;
  }
  return true;
}

std::shared_ptr<quor::Costmap2D> emptyCostmapWithoutAux() {
  auto costmap = std::make_shared<quor::Costmap2D>();
  costmap->setHasAuxLayer(false);
  return costmap;
}

// A costmap of unknown cells without aux layer, made without one from the
// start: a grid of hundreds of millions of cells must not take a second
// byte a cell, not even for a moment.
std::shared_ptr<quor::Costmap2D> unknownCostmapWithoutAux(int width, int height, float resolution,
                                                          double originX, double originY) {
  return quor::Costmap2D::makeWithoutAux(width, height, resolution, float(originX),
                                         float(originY), quor::kUnknownCost);
}

}  // namespace

const std::array<uint8_t, 256>& greyLevelCostTable(bool dynamicMap) {
  static const std::array<uint8_t, 256> kStatic = makeCostTable(kStaticFreeGreyLevel);
  static const std::array<uint8_t, 256> kDynamic = makeCostTable(kDynamicFreeGreyLevel);
  return dynamicMap ? kDynamic : kStatic;
}

std::shared_ptr<quor::Costmap2D> costmapFromMapMsg(const quor_msgs::MapMsgConstPtr& map,
                                                   std::string* error) {
  if (!map) {
    return emptyCostmapWithoutAux();
  }
  const int64_t sourceWidth = map->metadata.width;
  const int64_t sourceHeight = map->metadata.height;
  Resampling resampling;
  if (!checkGrid(sourceWidth, sourceHeight, map->data.size(), "Map", error) ||
      !checkResolution(map->metadata.resolution, "Map", error) ||
      !planResampling(sourceWidth, sourceHeight, map->metadata.resolution, &resampling, error)) {
    return emptyCostmapWithoutAux();
  }

  auto costmap =
      unknownCostmapWithoutAux(resampling.width, resampling.height, kPlanningCellSize,
                               map->metadata.origin.position.x, map->metadata.origin.position.y);
  const std::array<uint8_t, 256>& table = greyLevelCostTable(map->metadata.is_dynamic);
  const uint8_t* source = map->data.data();
  uint8_t* costs = costmap->costs();
  for (int32_t y = 0; y < resampling.height; ++y) {
    const uint8_t* sourceRow = source + size_t(resampling.rows[size_t(y)]) * size_t(sourceWidth);
    uint8_t* row = costs + size_t(y) * size_t(resampling.width);
    if (resampling.identity) {
      for (int32_t x = 0; x < resampling.width; ++x) {
        row[x] = table[sourceRow[x]];
      }
    } else {
      for (int32_t x = 0; x < resampling.width; ++x) {
        row[x] = table[sourceRow[resampling.columns[size_t(x)]]];
      }
    }
  }
  return costmap;
}

bool fitsPlanningGrid(const quor_msgs::MapMsg& map, std::string* error) {
  GridSize size;
  return checkResolution(map.metadata.resolution, "Map", error) &&
         planGridSize(map.metadata.width, map.metadata.height, map.metadata.resolution, &size,
                      error);
}

quor_msgs::MapMsgConstPtr mapMsgFromMapImage(const quor_msgs::MapImageMsgV2ConstPtr& image,
                                             std::string* error) {
  if (!image) {
    return nullptr;
  }
  const nav_msgs::MapMetaData& info = image->metadata;
  if (!checkResolution(info.resolution, "Map image", error)) {
    return nullptr;
  }
  const int64_t width = info.width;
  const int64_t height = info.height;
  if (width > kMaxPlanningMapCells || height > kMaxPlanningMapCells ||
      width * height > kMaxPlanningMapCells) {
    refuse(error, "Map image of %lld x %lld pixels is larger than %lld cells; it is not converted.",
           static_cast<long long>(width), static_cast<long long>(height),
           static_cast<long long>(kMaxPlanningMapCells));
    return nullptr;
  }
  // The PNG must announce the message's size in its header before anything
  // is decoded, so an image that lies about its size costs nothing.
  int pngWidth = 0;
  int pngHeight = 0;
  if (image->data.size() > size_t(std::numeric_limits<int>::max()) ||
      !kivo::readPngHeaderSize(image->data.data(), image->data.size(), &pngWidth, &pngHeight) ||
      int64_t(pngWidth) != width || int64_t(pngHeight) != height) {
    refuse(error, "Map image is no grey PNG of %lld x %lld pixels; it is not converted.",
           static_cast<long long>(width), static_cast<long long>(height));
    return nullptr;
  }
  Resampling resampling;
  if (!planResampling(width, height, info.resolution, &resampling, error)) {
    return nullptr;
  }
  sp<KivoImageU8> pixels =
      KivoImageU8::makeWithPngData(image->data.data(), int(image->data.size()));
  if (!pixels || pixels->width() != pngWidth || pixels->height() != pngHeight) {
    refuse(error, "Map image is no grey PNG of %lld x %lld pixels; it is not converted.",
           static_cast<long long>(width), static_cast<long long>(height));
    return nullptr;
  }

  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->header = image->header;
  map->metadata.map_load_time = info.map_load_time;
  map->metadata.resolution = kPlanningCellSize;
  map->metadata.width = resampling.width;
  map->metadata.height = resampling.height;
  map->metadata.is_dynamic = image->is_dynamic;
  map->metadata.origin = info.origin;
  map->occupied_threshold = kOccupiedThreshold;
  map->free_threshold = image->is_dynamic ? kDynamicFreeThreshold : kStaticFreeThreshold;
  map->data.assign(size_t(resampling.width) * size_t(resampling.height), 0);
  // The image's top row is the map's last: map rows run up from the origin.
  for (int32_t y = 0; y < resampling.height; ++y) {
    const int32_t sourceRow = resampling.rows[size_t(y)];
    const uint8_t* imageRow = pixels->row(int32_t(height - 1 - sourceRow));
    uint8_t* row = &map->data[size_t(y) * size_t(resampling.width)];
    if (resampling.identity) {
      std::memcpy(row, imageRow, size_t(resampling.width));
    } else {
      for (int32_t x = 0; x < resampling.width; ++x) {
        row[x] = imageRow[resampling.columns[size_t(x)]];
      }
    }
  }
  return map;
}

std::shared_ptr<quor::Costmap2D> costmapFromCostmapMsg(const quor_msgs::CostmapMsgConstPtr& msg,
                                                       std::string* error) {
  if (!msg) {
    return nullptr;
  }
  const int64_t width = msg->metadata.width;
  const int64_t height = msg->metadata.height;
  if (!checkGrid(width, height, msg->data.size(), "Costmap", error) ||
      !checkResolution(msg->metadata.resolution, "Costmap", error)) {
    return std::make_shared<quor::Costmap2D>();
  }
  auto costmap = std::make_shared<quor::Costmap2D>(
      int(width), int(height), msg->metadata.resolution, float(msg->metadata.origin.position.x),
      float(msg->metadata.origin.position.y), quor::kUnknownCost);
  uint8_t* costs = costmap->costs();
  uint8_t* aux = costmap->auxValues();
  const size_t cells = size_t(width) * size_t(height);
  for (size_t i = 0; i < cells; ++i) {
    const uint16_t value = msg->data[i];
    costs[i] = uint8_t(value & 0xffu);
    aux[i] = uint8_t(value >> 8);
  }
  return costmap;
}

std::shared_ptr<quor::Costmap2D> costmapFromOccupancyGrid(
    const boost::shared_ptr<const nav_msgs::OccupancyGrid>& grid, std::string* error) {
  if (!grid) {
    return nullptr;
  }
  const int64_t width = grid->info.width;
  const int64_t height = grid->info.height;
  if (!checkGrid(width, height, grid->data.size(), "Occupancy grid", error) ||
      !checkResolution(grid->info.resolution, "Occupancy grid", error)) {
    return std::make_shared<quor::Costmap2D>();
  }
  // An occupancy grid has nothing for an aux layer, which would only hold
  // zeros: aux values read as 0 without one.
  auto costmap =
      unknownCostmapWithoutAux(int(width), int(height), grid->info.resolution,
                               grid->info.origin.position.x, grid->info.origin.position.y);
  // Occupancy values are taken as costs byte for byte: -1 (unknown) is 255.
  std::memcpy(costmap->costs(), grid->data.data(), size_t(width) * size_t(height));
  return costmap;
}

bool inflateCostmapInPlace(quor::Costmap2D* costmap, const quor::CostmapInflatorParams& params,
                           kivo::WorkProgress* progress) {
  if (!costmap || costmap->cellCount() == 0 || !isUsableResolution(costmap->resolution())) {
    return true;
  }
  quor::CostmapInflatorParams own = params;
  own.resolution = costmap->resolution();
  return quor::builders::inflateWholeGrid(costmap, own, quor::InflationCostFunction(),
                                          quor::kLethalCost, progress);
}
