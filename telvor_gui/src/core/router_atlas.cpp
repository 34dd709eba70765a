#include "core/router_atlas.h"

#include <algorithm>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "core/map_message_conversions.h"
#include "core/repainted_call.h"
#include "costmap/costmap_2d.h"
#include "log/logger.h"
#include "map_info/map_info.h"
#include "tools/bag_chunk_records.h"
#include "tools/map_overlay_painter.h"

namespace {

using quor::kLargeGridCells;

// Overlays take about a quarter of a second to parse per 2 MiB of text: a
// longer text is parsed while the window stays painted.
constexpr uint64_t kLargeOverlaysBytes = uint64_t(2) << 20;

quor::CostmapInflatorParams defaultParams() {
  quor::CostmapInflatorParams params;
  params.resolution = 0.05f;
  params.inflationRadius = 0.6f;
  params.inscribedRadius = 0.248f;
  params.costScalingFactor = 7.0f;
  return params;
}

// Whether a static-chain product holds a map: it may be null while its own
// inputs were never set, and is empty (resolution 0) without a static map.
bool hasCells(const RouterAtlas::CostmapPtr& costmap) {
  return costmap && costmap->resolution() > 0.0f;
}

}  // namespace

sp<RouterAtlas> RouterAtlas::create() {
  return kivo::makeObject<RouterAtlas>();
}

RouterAtlas::RouterAtlas() : _params(defaultParams()) {}

RouterAtlas::~RouterAtlas() = default;

void RouterAtlas::setParams(const quor::CostmapInflatorParams& params) {
  if (params.inflationRadius == _params.inflationRadius &&
      params.inscribedRadius == _params.inscribedRadius &&
      params.costScalingFactor == _params.costScalingFactor) {
    return;
  }
  _params = params;
  _inflatedStaticCostmap.dirty = true;
  _combinedCostmap.dirty = true;
  _inflatedRawStaticCostmap.dirty = true;
  _alignedObstacleCostmap.dirty = true;
}

void RouterAtlas::setStaticMap(const quor_msgs::MapMsgConstPtr& map) {
  if (map == _staticMapMsg) {
    return;
  }
  _staticMapMsg = map;
  _markStaticChain();
}

void RouterAtlas::setMapInfo(const quor_msgs::MapInfoConstPtr& mapInfo) {
  if (mapInfo == _mapInfoMsg) {
    return;
  }
  _mapInfoMsg = mapInfo;
  _mapInfo.dirty = true;
  // The overlays are painted into the static map only when it is derived
  // from the raw static map.
  if (!_staticMapMsg) {
    _markStaticChain();
  }
}

void RouterAtlas::setRawStaticMap(const quor_msgs::MapMsgConstPtr& map) {
  if (map == _rawStaticMapMsg) {
    return;
  }
  _rawStaticMapMsg = map;
  _rawStaticMap.dirty = true;
  _inflatedRawStaticCostmap.dirty = true;
  if (!_staticMapMsg) {
    _markStaticChain();
  }
}

void RouterAtlas::setMapImage(const quor_msgs::MapImageMsgV2ConstPtr& image) {
  if (image == _mapImageMsg) {
    return;
  }
  _mapImageMsg = image;
  // The image only stands in for a missing raw static map.
  if (_rawStaticMapMsg) {
    return;
  }
  _rawStaticMap.dirty = true;
  _inflatedRawStaticCostmap.dirty = true;
  if (!_staticMapMsg) {
    _markStaticChain();
  }
}

void RouterAtlas::setLowResCostmap(const CostmapMessage& costmap) {
  if (costmap == _lowResCostmapMsg) {
    return;
  }
  _lowResCostmapMsg = costmap;
  _lowResGrid.reset();
  _markLowResProducts();
}

void RouterAtlas::setLowResObstacleGrid(const OccupancyGridConstPtr& grid) {
  _lowResGrid = grid;
  _lowResCostmapMsg.reset();
  _markLowResProducts();
}

void RouterAtlas::setHighResCostmap(const CostmapMessage& costmap) {
  if (costmap == _highResCostmapMsg) {
    return;
  }
  _highResCostmapMsg = costmap;
  _highResGrid.reset();
  _highResObstacleCostmap.dirty = true;
}

void RouterAtlas::setHighResObstacleGrid(const OccupancyGridConstPtr& grid) {
  _highResGrid = grid;
  _highResCostmapMsg.reset();
  _highResObstacleCostmap.dirty = true;
}

void RouterAtlas::clear() {
  _staticMapMsg.reset();
  _mapInfoMsg.reset();
  _rawStaticMapMsg.reset();
  _mapImageMsg.reset();
  _lowResGrid.reset();
  _lowResCostmapMsg.reset();
  _highResGrid.reset();
  _highResCostmapMsg.reset();
  // The products go too: a costmap of a large grid is as large as its
  // message, and each is made again when next asked for.
  _rawStaticMap.value = {};
  _staticMap.value = {};
  _lowResObstacleCostmap.value = {};
  _highResObstacleCostmap.value = {};
  _staticCostmap.value = {};
  _inflatedStaticCostmap.value = {};
  _combinedCostmap.value = {};
  _inflatedRawStaticCostmap.value = {};
  _alignedObstacleCostmap.value.reset();
  _mapInfo.value = {};
  _rawStaticMap.dirty = true;
  _staticMap.dirty = true;
  _lowResObstacleCostmap.dirty = true;
  _highResObstacleCostmap.dirty = true;
  _staticCostmap.dirty = true;
  _inflatedStaticCostmap.dirty = true;
  _combinedCostmap.dirty = true;
  _inflatedRawStaticCostmap.dirty = true;
  _alignedObstacleCostmap.dirty = true;
  _mapInfo.dirty = true;
}

quor_msgs::MapMsgConstPtr RouterAtlas::rawStaticMap() {
  while (_rawStaticMap.dirty) {
    _countBuild(Product::rawStaticMap);
    if (_rawStaticMapMsg) {
      _rawStaticMap.value = _rawStaticMapMsg;
      _rawStaticMap.dirty = false;
      _refusals[size_t(Product::rawStaticMap)].clear();
      break;
    }
    // Held here: an event handled while a large image decodes may give the
    // atlas another map.
    const quor_msgs::MapImageMsgV2ConstPtr image = _mapImageMsg;
    std::string refusal;
    quor_msgs::MapMsgConstPtr map;
    const auto convert = [&] { map = mapMsgFromMapImage(image, &refusal); };
    quor::callWhileRepaintingIf(
        image && uint64_t(image->metadata.width) * image->metadata.height >= kLargeGridCells,
        convert);
    // Kept unless the inputs were replaced meanwhile (then the new ones are
    // taken) or a build made meanwhile already took its place.
    if (_rawStaticMap.dirty && image == _mapImageMsg && !_rawStaticMapMsg) {
      _rawStaticMap.value = map;
      _rawStaticMap.dirty = false;
      _refusals[size_t(Product::rawStaticMap)] = refusal;
    }
  }
  return _rawStaticMap.value;
}

sp<quor::MapInfo> RouterAtlas::mapInfo() {
  while (_mapInfo.dirty) {
    _countBuild(Product::mapInfo);
    // Held here: an event handled while long overlays parse may give the
    // atlas another message.
    const quor_msgs::MapInfoConstPtr message = _mapInfoMsg;
    std::string refusal;
    sp<quor::MapInfo> parsed;
    const uint64_t length = message ? message->overlays.size() : 0;
    if (length > kMaxMapInfoBytes) {
      refusal = "Map info of " + quor::byteCountText(length) +
                " is too large to plan with (at most " + quor::byteCountText(kMaxMapInfoBytes) +
                "); its overlays are not read.";
      KIVO_LOG(kivo::kLogWarning, "%s", refusal.c_str());
    } else if (length > 0) {
      const auto parse = [&] {
        parsed = quor::MapInfo::makeWithStringSlice(StringSlice(message->overlays));
      };
      quor::callWhileRepaintingIf(length >= kLargeOverlaysBytes, parse);
    }
    // Kept unless the message was replaced meanwhile (then the new one is
    // parsed) or a build made meanwhile already took its place.
    if (_mapInfo.dirty && message == _mapInfoMsg) {
      _mapInfo.value = parsed;
      _mapInfo.dirty = false;
      _refusals[size_t(Product::mapInfo)] = refusal;
    }
  }
  return _mapInfo.value;
}

quor_msgs::MapMsgConstPtr RouterAtlas::staticMap() {
  if (_staticMap.dirty) {
    _staticMap.dirty = false;
    _countBuild(Product::staticMap);
    if (_staticMapMsg) {
      _staticMap.value = _staticMapMsg;
    } else {
      const quor_msgs::MapMsgConstPtr raw = rawStaticMap();
      const sp<quor::MapInfo> overlays = mapInfo();
      if (raw && overlays) {
        auto painted = boost::make_shared<quor_msgs::MapMsg>(*raw);
        quor::drawMapInfoOverlays(*painted, *overlays);
        _staticMap.value = painted;
      } else {
        _staticMap.value = raw;
      }
    }
  }
  return _staticMap.value;
}

const std::string& RouterAtlas::refusal(Product product) const {
  static const std::string none;
  const Slot<CostmapPtr>* slot = _costmapSlot(product);
  const bool dirty = product == Product::rawStaticMap             ? _rawStaticMap.dirty
                     : product == Product::mapInfo                ? _mapInfo.dirty
                     : product == Product::alignedObstacleCostmap ? _alignedObstacleCostmap.dirty
                                                                  : slot && slot->dirty;
  return dirty ? none : _refusals[size_t(product)];
}

RouterAtlas::CostmapPtr RouterAtlas::builtCostmap(Product product) const {
  if (product == Product::alignedObstacleCostmap) {
    return _alignedObstacleCostmap.dirty ? nullptr : _alignedObstacleCostmap.value.get();
  }
  const Slot<CostmapPtr>* slot = _costmapSlot(product);
  return slot == nullptr || slot->dirty ? nullptr : slot->value;
}

const RouterAtlas::Slot<RouterAtlas::CostmapPtr>* RouterAtlas::_costmapSlot(Product product) const {
  const Slot<CostmapPtr>* slot = nullptr;
  switch (product) {
    case Product::lowResObstacleCostmap:
      slot = &_lowResObstacleCostmap;
      break;
    case Product::highResObstacleCostmap:
      slot = &_highResObstacleCostmap;
      break;
    case Product::staticCostmap:
      slot = &_staticCostmap;
      break;
    case Product::inflatedStaticCostmap:
      slot = &_inflatedStaticCostmap;
      break;
    case Product::combinedCostmap:
      slot = &_combinedCostmap;
      break;
    case Product::inflatedRawStaticCostmap:
      slot = &_inflatedRawStaticCostmap;
      break;
    default:
      break;
  }
  return slot;
}

RouterAtlas::CostmapPtr RouterAtlas::lowResObstacleCostmap() {
  return _obstacleCostmap(Product::lowResObstacleCostmap, &_lowResObstacleCostmap,
                          _lowResCostmapMsg, _lowResGrid);
}

RouterAtlas::CostmapPtr RouterAtlas::highResObstacleCostmap() {
  return _obstacleCostmap(Product::highResObstacleCostmap, &_highResObstacleCostmap,
                          _highResCostmapMsg, _highResGrid);
}

RouterAtlas::CostmapPtr RouterAtlas::_obstacleCostmap(Product product, Slot<CostmapPtr>* slot,
                                                      const CostmapMessage& message,
                                                      const OccupancyGridConstPtr& grid) {
  while (slot->dirty) {
    // Held here: an event handled while a large message is read or a large
    // grid converts may give the atlas others. The decoded message is let
    // go once converted.
    const CostmapMessage convertedMessage = message;
    const quor_msgs::CostmapMsgConstPtr converted = convertedMessage.load();
    const OccupancyGridConstPtr convertedGrid = grid;
    std::string refusal;
    CostmapPtr costmap;
    const auto convert = [&] {
      costmap = converted ? costmapFromCostmapMsg(converted, &refusal)
                          : costmapFromOccupancyGrid(convertedGrid, &refusal);
    };
    _countBuild(product);
    const uint64_t cells = converted       ? converted->data.size()
                           : convertedGrid ? convertedGrid->data.size()
                                           : 0;
    quor::callWhileRepaintingIf(cells >= kLargeGridCells, convert);
    // Kept unless the grid was replaced meanwhile (then the new one is
    // converted) or a build made meanwhile already took its place.
    if (slot->dirty && convertedMessage == message && convertedGrid == grid) {
      slot->value = costmap;
      slot->dirty = false;
      _refusals[size_t(product)] = refusal;
    }
  }
  return slot->value;
}

RouterAtlas::CostmapPtr RouterAtlas::staticCostmap() {
  if (_staticCostmap.dirty) {
    _staticCostmap.dirty = false;
    _countBuild(Product::staticCostmap);
    const quor_msgs::MapMsgConstPtr map = staticMap();
    _staticCostmap.value = costmapFromMapMsg(map, _refusal(Product::staticCostmap));
  }
  return _staticCostmap.value;
}

RouterAtlas::CostmapPtr RouterAtlas::inflatedStaticCostmap() {
  if (_inflatedStaticCostmap.dirty) {
    _inflatedStaticCostmap.dirty = false;
    _countBuild(Product::inflatedStaticCostmap);
    // Made from the map itself, as the static costmap is, not from a copy of
    // that: the view needs only this one, and a site's map is hundreds of
    // megabytes a costmap. The cells are the same.
    const CostmapPtr inflated =
        _buildInflated(staticMap(), Product::inflatedStaticCostmap, &_inflatedStaticCostmap);
    if (_buildStopped) {
      return nullptr;
    }
    _inflatedStaticCostmap.value =
        hasCells(inflated) ? inflated : std::make_shared<quor::Costmap2D>();
  }
  return _inflatedStaticCostmap.value;
}

RouterAtlas::CostmapPtr RouterAtlas::combinedCostmap() {
  if (_combinedCostmap.dirty) {
    _combinedCostmap.dirty = false;
    _countBuild(Product::combinedCostmap);
    const CostmapPtr inflated = inflatedStaticCostmap();
    if (_buildStopped) {
      _combinedCostmap.dirty = true;
      return nullptr;
    }
    const CostmapPtr obstacles = lowResObstacleCostmap();
    if (hasCells(inflated)) {
      const CostmapPtr combined =
          _mergedWindow(*inflated, inflated->sizeX(), inflated->sizeY(), inflated->originX(),
                        inflated->originY(), inflated->defaultCost(), obstacles.get());
      if (_buildStopped) {
        _combinedCostmap.dirty = true;
        return nullptr;
      }
      _combinedCostmap.value = combined;
    } else if (obstacles) {
      _combinedCostmap.value = obstacles;
    } else {
      _combinedCostmap.value = std::make_shared<quor::Costmap2D>();
    }
  }
  return _combinedCostmap.value;
}

RouterAtlas::CostmapPtr RouterAtlas::inflatedRawStaticCostmap() {
  if (_inflatedRawStaticCostmap.dirty) {
    _inflatedRawStaticCostmap.dirty = false;
    _countBuild(Product::inflatedRawStaticCostmap);
    const quor_msgs::MapMsgConstPtr raw = rawStaticMap();
    const CostmapPtr inflated =
        _buildInflated(raw, Product::inflatedRawStaticCostmap, &_inflatedRawStaticCostmap);
    if (_buildStopped) {
      return nullptr;
    }
    _inflatedRawStaticCostmap.value = inflated;
  }
  return _inflatedRawStaticCostmap.value;
}

RouterAtlas::CostmapPtr RouterAtlas::alignedObstacleCostmap() {
  // A site's aligned map is held only while a caller uses it: made again,
  // it costs the next tool a fraction of a second; kept, hundreds of
  // megabytes after the tool that asked for it ended.
  if (_alignedObstacleCostmap.value.released()) {
    _alignedObstacleCostmap.dirty = true;
  }
  if (_alignedObstacleCostmap.dirty) {
    _alignedObstacleCostmap.dirty = false;
    _countBuild(Product::alignedObstacleCostmap);
    const CostmapPtr obstacles = lowResObstacleCostmap();
    if (!obstacles) {
      _alignedObstacleCostmap.value.reset();
      return nullptr;
    }
    const CostmapPtr inflated = inflatedStaticCostmap();
    if (_buildStopped) {
      _alignedObstacleCostmap.dirty = true;
      return nullptr;
    }
    if (hasCells(inflated) && inflated->resolution() == obstacles->resolution()) {
      const CostmapPtr aligned =
          _mergedWindow(*inflated, obstacles->sizeX(), obstacles->sizeY(), obstacles->originX(),
                        obstacles->originY(), quor::kUnknownCost, obstacles.get());
      if (_buildStopped) {
        _alignedObstacleCostmap.dirty = true;
        return nullptr;
      }
      _alignedObstacleCostmap.value.hold(aligned, false, largeProductCells);
      return aligned;
    }
    _alignedObstacleCostmap.value.hold(obstacles, true, largeProductCells);
  }
  return _alignedObstacleCostmap.value.get();
}

RouterAtlas::CostmapPtr RouterAtlas::makeInflatedCostmap(const quor_msgs::MapMsgConstPtr& map,
                                                         std::string* refusal) const {
  CostmapPtr costmap = costmapFromMapMsg(map, refusal);
  inflateCostmapInPlace(costmap.get(), _params);
  return costmap;
}

RouterAtlas::CostmapPtr RouterAtlas::_buildInflated(const quor_msgs::MapMsgConstPtr& map,
                                                    Product product, Slot<CostmapPtr>* slot) {
  if (!_buildStopped) {
    // Held here: an event handled while a large map inflates may change
    // what the atlas holds.
    const quor::CostmapInflatorParams params = _params;
    kivo::WorkProgress* const progress = _buildProgress;
    CostmapPtr costmap;
    std::string refusal;
    bool finished = false;
    const auto build = [&] {
      costmap = costmapFromMapMsg(map, &refusal);
      finished = inflateCostmapInPlace(costmap.get(), params, progress);
    };
    // A step onto a frame with a new site map inflates it beside the
    // painted window (most of a second at a hundred million cells). A tool
    // that shows a progress keeps the window painted itself, and hears its
    // reports on this thread.
    quor::callWhileRepaintingIf(progress == nullptr && map && map->data.size() >= kLargeGridCells,
                                build);
    *_refusal(product) = refusal;
    if (finished) {
      return costmap;
    }
    _buildStopped = true;
  }
  // Half inflated: dropped, and built again when next asked for.
  slot->dirty = true;
  return nullptr;
}

RouterAtlas::CostmapPtr RouterAtlas::_mergedWindow(const quor::Costmap2D& source, int sizeX,
                                                   int sizeY, float originX, float originY,
                                                   uint8_t defaultCost,
                                                   const quor::Costmap2D* obstacles) {
  auto merged = std::make_shared<quor::Costmap2D>(quor::Costmap2D::Unfilled{}, source, sizeX, sizeY,
                                                  originX, originY, defaultCost);
  // A whole site's window takes most of a second to fill and merge: it is
  // made a band of rows at a time, with a report after each.
  constexpr int64_t kBandCells = int64_t(4) << 20;
  const int rows = int(std::max<int64_t>(1, kBandCells / std::max(merged->sizeX(), 1)));
  for (int row = 0; row < merged->sizeY(); row += rows) {
    const int end = int(std::min<int64_t>(int64_t(row) + rows, merged->sizeY()));
    merged->fillWindowRows(source, row, end);
    if (obstacles) {
      obstacles->mergeInto(*merged, {0, row, merged->sizeX(), end},
                           quor::Costmap2D::kMergeObstaclesOverUnknown);
    }
    if (!kivo::reportProgress(_buildProgress, uint64_t(end), uint64_t(merged->sizeY()))) {
      _buildStopped = true;
      return nullptr;
    }
  }
  return merged;
}

void RouterAtlas::setBuildProgress(kivo::WorkProgress* progress) {
  _buildProgress = progress;
  _buildStopped = false;
}

std::string* RouterAtlas::_refusal(Product product) {
  std::string& refusal = _refusals[size_t(product)];
  refusal.clear();
  return &refusal;
}

void RouterAtlas::_markStaticChain() {
  _staticMap.dirty = true;
  _staticCostmap.dirty = true;
  _inflatedStaticCostmap.dirty = true;
  _combinedCostmap.dirty = true;
  _alignedObstacleCostmap.dirty = true;
}

void RouterAtlas::_markLowResProducts() {
  _lowResObstacleCostmap.dirty = true;
  _combinedCostmap.dirty = true;
  _alignedObstacleCostmap.dirty = true;
}
