#pragma once
// RouterAtlas: the cache of the maps that planning and display work on.
// The model feeds it the map messages of the current navigation frame, or
// the three messages of an opened static map file; everything else asks it
// for derived maps: the static map as a map message, the static costmap
// plain and inflated, the obstacle costmaps, the static costmap with the
// obstacles merged in, and the parsed map overlays.
//
// Setters only store their input and mark the products that hang on it
// dirty; a getter rebuilds its product on the first call after that, so
// switching frames costs nothing until somebody looks at a map, and each
// inflation runs once per change. Inputs are compared by identity, never by
// content: the cache holds a strong reference to every input it compares,
// so a new message can never arrive at the address of one it still takes
// for current. Feeding the same frame again therefore costs nothing, except
// through the two grid setters, which always mark their products dirty.
// The obstacle costmap messages come as the frame's handles: one the bag
// can read again is held as its record and decoded only to convert it, so
// the atlas does not keep a decoded message of hundreds of megabytes beside
// the costmap made of it (the bag's recent messages may, until it gives
// them back).
//
// The static chain (static map, static costmap, inflated static costmap)
// hangs on the static map message, or on the raw static map and the map
// overlays when the frame has no static map; the merged products also hang
// on the low-resolution obstacle inputs, and the inflated and merged ones on
// the inflation parameters. When only the obstacle costmaps of a frame
// change, the static chain is kept.
//
// Every costmap of the static chain has cells of 0.05 m (maps of another
// resolution are resampled, see map_message_conversions.h). Products are
// shared with their callers: one handed out stays valid, unchanged, after
// the cache replaces it, and a product may be the very object of another
// product or of an input. Callers never change a product.
//
// A KivoObject made by create(); GUI thread only, no locking.

#include <array>
#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "costmap/costmap_hold.h"
#include "inflation/costmap_inflator_params.h"
#include "messages/map_grid_conversions.h"
#include "messages/message_fwd.h"
#include "object/kivo_object.h"
#include "progress/work_progress.h"
#include "tools/lazy_message.h"

namespace quor {
class Costmap2D;
class MapInfo;
}  // namespace quor

class RouterAtlas : public KivoObject {
 public:
  using CostmapPtr = std::shared_ptr<quor::Costmap2D>;
  using OccupancyGridConstPtr = boost::shared_ptr<const nav_msgs::OccupancyGrid>;
  // A costmap message, decoded or as its record (a decoded pointer converts).
  using CostmapMessage = quor::LazyMessage<quor_msgs::CostmapMsg>;

  // The products, for buildCount.
  enum class Product {
    rawStaticMap,
    staticMap,
    lowResObstacleCostmap,
    highResObstacleCostmap,
    staticCostmap,
    inflatedStaticCostmap,
    combinedCostmap,
    inflatedRawStaticCostmap,
    alignedObstacleCostmap,
    mapInfo,
  };

  // No inputs, every product null and clean; parameters 0.05 m, inflation
  // radius 0.6 m, inscribed radius 0.248 m, cost scaling factor 7.
  static sp<RouterAtlas> create();
  ~RouterAtlas() override;

  const quor::CostmapInflatorParams& params() const { return _params; }
  // Stores new parameters when the inflation radius, the inscribed radius
  // or the cost scaling factor differ (exact comparison; the resolution is
  // not compared: every inflation uses the resolution of its own map).
  void setParams(const quor::CostmapInflatorParams& params);

  // The input setters; each ignores the message it already holds (null
  // included), except the two grid setters.
  void setStaticMap(const quor_msgs::MapMsgConstPtr& map);
  void setMapInfo(const quor_msgs::MapInfoConstPtr& mapInfo);
  void setRawStaticMap(const quor_msgs::MapMsgConstPtr& map);
  // Ignored for the products while a raw static map is held.
  void setMapImage(const quor_msgs::MapImageMsgV2ConstPtr& image);
  // The low-resolution obstacles come either as a costmap message or as an
  // occupancy grid; setting one drops the other.
  void setLowResCostmap(const CostmapMessage& costmap);
  void setLowResObstacleGrid(const OccupancyGridConstPtr& grid);
  void setHighResCostmap(const CostmapMessage& costmap);
  void setHighResObstacleGrid(const OccupancyGridConstPtr& grid);
  // Drops every input and product and marks every product dirty (it is
  // made again when asked for): afterwards the static
  // costmaps and the combined costmap are empty costmaps, the rest null.
  void clear();

  // The raw static map message, else the map image turned into a map
  // message; null without either.
  quor_msgs::MapMsgConstPtr rawStaticMap();
  // The static map message, else a copy of the raw static map with the
  // map's no-passing zones and virtual walls painted in, else the raw
  // static map itself.
  quor_msgs::MapMsgConstPtr staticMap();
  // From the costmap message, else the occupancy grid; null without either.
  CostmapPtr lowResObstacleCostmap();
  CostmapPtr highResObstacleCostmap();
  // Never null once built: empty without a static map. The inflated one is
  // made from the static map, not from the static costmap, which is built
  // only when asked for (planning).
  CostmapPtr staticCostmap();
  CostmapPtr inflatedStaticCostmap();
  // A copy of the inflated static costmap with the low-resolution obstacles
  // merged in (known obstacle cells raise costs; a costmap of another
  // resolution changes nothing); without a static map the low-resolution
  // obstacle costmap itself, else an empty costmap.
  CostmapPtr combinedCostmap();
  CostmapPtr inflatedRawStaticCostmap();
  // The inflated static costmap cut to the low-resolution obstacle
  // costmap's cells (255 beyond the static map) with the obstacles merged
  // in; the obstacle costmap itself when the resolutions differ or there is
  // no static map; null without obstacles. A cut of `largeProductCells`
  // cells and more is held only while a caller holds it, and made again
  // when asked for after that.
  CostmapPtr alignedObstacleCostmap();
  // Lowered by tests; see alignedObstacleCostmap().
  int64_t largeProductCells = quor::CostmapHold::kLargeCells;
  // A costmap product as it was last built, without building it: null
  // while the product waits for a rebuild (an input or the parameters
  // changed since), was never built, is not a costmap, or is a large
  // aligned obstacle costmap no caller holds any more. For readers that
  // must stay cheap, such as the map view's status line on every mouse move.
  CostmapPtr builtCostmap(Product product) const;
  // Why the last build of a product made no map of the input it had (a
  // grid larger than the planning maps may be, one shorter than its size
  // says, a resolution that is no positive number): the conversion's text
  // (map_message_conversions.h). Empty when it made one or had no input to
  // convert. Only the products converted from messages have one:
  // rawStaticMap, the three static costmaps, the two obstacle costmaps and
  // mapInfo (overlays longer than kMaxMapInfoBytes). Like builtCostmap(), it
  // builds nothing: empty while the product waits for a rebuild.
  const std::string& refusal(Product product) const;
  // The longest overlays text mapInfo() parses. The parsed overlays take
  // about 13 times their text (a map's are a few megabytes); a longer text
  // is a damaged or foreign message, and parsing it would take gigabytes.
  static constexpr uint64_t kMaxMapInfoBytes = uint64_t(16) << 20;
  // The overlays of the map-info message; null without one, for an empty
  // text, a text that does not parse or one longer than kMaxMapInfoBytes
  // (see refusal()).
  sp<quor::MapInfo> mapInfo();
  // The "/map/info" message last handed to setMapInfo (the static map's or
  // the current frame's); null when none.
  const quor_msgs::MapInfoConstPtr& mapInfoMessage() const { return _mapInfoMsg; }

  // The map as a costmap inflated with these parameters (an empty costmap
  // stays empty); why it is empty in `refusal`, when given (see refusal()).
  // It does not report to the build progress.
  CostmapPtr makeInflatedCostmap(const quor_msgs::MapMsgConstPtr& map,
                                 std::string* refusal = nullptr) const;

  // How many times a product has been rebuilt since creation: what the
  // tests and the benchmark watch to see that only what changed is redone.
  int buildCount(Product product) const { return _buildCounts[size_t(product)]; }
  // The builds the atlas runs from now on (the inflations, and the merges of
  // the obstacles into the inflated static costmap) report to `progress`,
  // null for none: a tool that is the first to need such a map shows that
  // time too. When the progress asks a build to stop, the product it was
  // for and those made from it (inflated static, combined, aligned and
  // inflated raw static costmap) are not built: the getter returns null and
  // the product stays to be built when next asked for, and no such build
  // runs until the next setBuildProgress. buildStopped() tells.
  void setBuildProgress(kivo::WorkProgress* progress);
  bool buildStopped() const { return _buildStopped; }

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  RouterAtlas();

  template <class T>
  struct Slot {
    T value;
    bool dirty = false;
  };

  void _markStaticChain();
  void _markLowResProducts();
  void _countBuild(Product product) { ++_buildCounts[size_t(product)]; }
  // The slot of a costmap product; null for the others.
  const Slot<CostmapPtr>* _costmapSlot(Product product) const;
  // The product's refusal text, cleared, for a conversion to fill.
  std::string* _refusal(Product product);
  // The obstacle costmap of `slot`, converted from `message`, else `grid`,
  // when the slot is dirty.
  CostmapPtr _obstacleCostmap(Product product, Slot<CostmapPtr>* slot,
                              const CostmapMessage& message, const OccupancyGridConstPtr& grid);
  // The map inflated for `product`, reporting to the build progress; null,
  // and the product's slot left dirty, once the progress asked to stop.
  CostmapPtr _buildInflated(const quor_msgs::MapMsgConstPtr& map, Product product,
                            Slot<CostmapPtr>* slot);
  // A sizeX x sizeY window of `source` at the origin (see quor::Costmap2D's
  // window constructor) with the obstacles, when given, merged in over
  // unknown cells, reporting to the build progress; null once it asked to
  // stop.
  CostmapPtr _mergedWindow(const quor::Costmap2D& source, int sizeX, int sizeY, float originX,
                           float originY, uint8_t defaultCost, const quor::Costmap2D* obstacles);

  quor::CostmapInflatorParams _params;
  kivo::WorkProgress* _buildProgress = nullptr;
  bool _buildStopped = false;

  quor_msgs::MapMsgConstPtr _staticMapMsg;
  quor_msgs::MapInfoConstPtr _mapInfoMsg;
  quor_msgs::MapMsgConstPtr _rawStaticMapMsg;
  quor_msgs::MapImageMsgV2ConstPtr _mapImageMsg;
  OccupancyGridConstPtr _lowResGrid;
  CostmapMessage _lowResCostmapMsg;
  OccupancyGridConstPtr _highResGrid;
  CostmapMessage _highResCostmapMsg;

  Slot<quor_msgs::MapMsgConstPtr> _rawStaticMap;
  Slot<quor_msgs::MapMsgConstPtr> _staticMap;
  Slot<CostmapPtr> _lowResObstacleCostmap;
  Slot<CostmapPtr> _highResObstacleCostmap;
  Slot<CostmapPtr> _staticCostmap;
  Slot<CostmapPtr> _inflatedStaticCostmap;
  Slot<CostmapPtr> _combinedCostmap;
  Slot<CostmapPtr> _inflatedRawStaticCostmap;
  Slot<quor::CostmapHold> _alignedObstacleCostmap;
  Slot<sp<quor::MapInfo>> _mapInfo;

  std::array<int, 10> _buildCounts{};
  std::array<std::string, 10> _refusals;
};
