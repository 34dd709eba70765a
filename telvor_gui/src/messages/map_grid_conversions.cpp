#include "messages/map_grid_conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>

#include "image/png_codec.h"
#include "log/logger.h"

namespace telvor_gui {
namespace {

constexpr float kMapImageOccupiedThreshold = 89.0f;
constexpr float kMapImageFreeThreshold = 180.0f;
constexpr uint8_t kUnknownGreyLevel = 128;

std::array<uint8_t, 256> makeGreyLevels() {
  std::array<uint8_t, 256> levels;
  for (int value = -128; value < 128; ++value) {
    uint8_t level = kUnknownGreyLevel;
    if (value >= 0 && value <= 100) {
      level = uint8_t(254 - std::lround(2.54 * value));
    }
    levels[uint8_t(int8_t(value))] = level;
  }
  return levels;
}

}  // namespace

int64_t checkedGridCellCount(int64_t width, int64_t height, size_t dataLength) {
  if (width < 0 || height < 0) {
    return 0;
  }
  // Both factors fit in 32 bits for every message grid; larger ones cannot
  // be backed by data anyway.
  if (width > std::numeric_limits<uint32_t>::max() ||
      height > std::numeric_limits<uint32_t>::max()) {
    return 0;
  }
  const uint64_t cells = uint64_t(width) * uint64_t(height);
  return cells <= uint64_t(dataLength) ? int64_t(cells) : 0;
}

uint8_t occupancyToGreyLevel(int8_t occupancy) {
  static const std::array<uint8_t, 256> kLevels = makeGreyLevels();
  return kLevels[uint8_t(occupancy)];
}

void convertMapImageMsgV2ToOccupancyGrid(nav_msgs::OccupancyGrid& out,
                                         const quor_msgs::MapImageMsgV2& in) {
  out.header = in.header;
  out.info = in.metadata;
  out.data.clear();

  const uint32_t width = in.metadata.width;
  const uint32_t height = in.metadata.height;
  const uint64_t cells = uint64_t(width) * uint64_t(height);
  if (cells > uint64_t(kMaxMapImageCells)) {
    KIVO_LOG_ERROR("Map image of %u x %u cells is too large, left empty", unsigned(width),
                   unsigned(height));
    return;
  }
  out.data.assign(size_t(cells), 0);
  if (in.encoding != quor_msgs::MapImageMsgV2::kEncodingPng || cells == 0) {
    return;
  }

  // The PNG's own header must announce the grid's size before anything is
  // decoded, so an image that claims a huge size costs nothing.
  int pngWidth = 0;
  int pngHeight = 0;
  if (in.data.size() > size_t(std::numeric_limits<int>::max()) ||
      !kivo::readPngHeaderSize(in.data.data(), in.data.size(), &pngWidth, &pngHeight) ||
      uint32_t(pngWidth) != width || uint32_t(pngHeight) != height) {
    return;
  }
  // Decoded straight into the grid, then turned upside down in place: a
  // grid of hundreds of millions of cells is never held twice.
  int decodedWidth = 0;
  int decodedHeight = 0;
  void* decoded = kivo::readPng(nullptr, in.data.data(), in.data.size(), kivo::kPngGray,
                                &decodedWidth, &decodedHeight, [&out](size_t bytes) -> void* {
                                  return bytes == out.data.size() ? out.data.data() : nullptr;
                                });
  if (decoded == nullptr || uint32_t(decodedWidth) != width || uint32_t(decodedHeight) != height) {
    std::fill(out.data.begin(), out.data.end(), 0);
    return;
  }
  // The image's top row is the grid's last: grid rows run from the origin up.
  std::vector<int8_t> swap(width);
  for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    int8_t* upper = &out.data[size_t(top) * width];
    int8_t* lower = &out.data[size_t(bottom) * width];
    std::memcpy(swap.data(), upper, width);
    std::memcpy(upper, lower, width);
    std::memcpy(lower, swap.data(), width);
  }
}

void convertOccupancyGridToMapMsg(quor_msgs::MapMsg& out, const nav_msgs::OccupancyGrid& in) {
  out.header = in.header;
  out.metadata.map_load_time = in.info.map_load_time;
  out.metadata.resolution = in.info.resolution;
  // A width or height beyond int32 reads as negative: such a grid is empty.
  out.metadata.width = int32_t(in.info.width);
  out.metadata.height = int32_t(in.info.height);
  out.metadata.is_dynamic = false;
  out.metadata.origin = in.info.origin;
  out.occupied_threshold = kMapImageOccupiedThreshold;
  out.free_threshold = kMapImageFreeThreshold;
  out.data.clear();

  const int64_t cells =
      checkedGridCellCount(out.metadata.width, out.metadata.height, in.data.size());
  if (cells == 0) {
    return;
  }
  out.data.resize(in.data.size());
  for (size_t i = 0; i < in.data.size(); ++i) {
    out.data[i] = occupancyToGreyLevel(in.data[i]);
  }
}

}  // namespace telvor_gui
