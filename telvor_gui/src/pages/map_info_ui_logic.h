#pragma once
// MapInfoUiLogic: the map feature tree of the map page and the features it
// draws. From a map-info message it lists the map's basic properties and,
// parsed from its overlays text, the chargers, elevators, IoT areas, rack
// areas, polylines, polygons and points of interest, and draws each feature
// into a group of its section inside the scene's map-feature group. Rows
// linked to a drawn item or group carry a check box that shows or hides it;
// a feature's pose can start a planning run; polylines, polygons and points
// can be shown or hidden by type.
//
// Links: a linked row holds the item's address (qulonglong) under
// Qt::UserRole + 1 in column 0; a drawn item that is not a group holds the
// row's address under graphics data key 1, which the map view reads to list
// the features under the cursor.
//
// The reachable rows of "Basic Properties" measure the largest free region
// of the inflated static costmap; the count is kept per costmap object, so
// a new message over the same costmap does not measure again. The ratio is
// taken over the cells of that costmap and says so when the message
// describes a grid of another size.
//
// At most kMaxMapFeatures features are parsed, listed and drawn, the first
// of the document; a map with more says so in the "Map Info" row and in
// the window's status bar. A document the parser refuses shows the
// parser's reason in the "Map Info" row and no feature. Texts are shown cut when long
// (dialogs/cell_text.h), copied whole.
//
// Positions are map metres; the scene is the map view's. GUI thread only.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "object/some.h"
#include "object/sp.h"

class DataCenter;
class GraphicsView;
struct ShownCellText;
struct SharedText;
class KivoPolyline;
class LabelColumnFitter;
class QColor;
class QGraphicsItem;
class QGraphicsItemGroup;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class StringSlice;

namespace quor {
class Costmap2D;
class MapInfo;
}  // namespace quor

// Tree role of the linked item's address, and the graphics data key of the
// linked row's address.
constexpr int LinkedItemRole = Qt::UserRole + 1;
constexpr int MapFeatureRowDataKey = 1;

class MapInfoUiLogic : public QObject {
  Q_OBJECT

 public:
  // A feature costs a rebuild about 35 us and 6 KB, most of it in its rows
  // and its drawn item (80,000 virtual walls: 2.9 s, 500 MB; 4.7M did not
  // fit in 6 GB): this many keep the page answering within about 0.6 s.
  // A site's map holds some hundreds to a few thousand features.
  static constexpr size_t kMaxMapFeatures = 16384;

  MapInfoUiLogic(QObject* parent, DataCenter* dataCenter, QTreeWidget* treeWidget,
                 QGraphicsItemGroup* mapInfoGroup, GraphicsView* view);
  ~MapInfoUiLogic() override;

  // Rebuilds the tree and the drawn features, unless `message` and
  // `costmap` are the very objects of the last call. Without a message the
  // tree stays empty.
  void rebuild(const quor_msgs::MapInfoConstPtr& message, telvor_gui::MessageFormat format,
               const std::shared_ptr<quor::Costmap2D>& costmap);
  // Empties the tree and deletes every drawn feature.
  void clear();
  // Lets the user pick the types of the features of a "Polylines",
  // "Polygons" or "Points" section row to show; the others are hidden.
  void showHideByTypes(QTreeWidgetItem* sectionRow);
  void setVisible(bool visible);

  // The context menu of the row at `position` (viewport coordinates); null
  // when no row is there. Empty when nothing fits.
  std::unique_ptr<QMenu> contextMenu(const QPoint& position);

  // The number of cells of the largest region of cells below cost 253
  // connected through their four edge neighbours, not counting the cells of
  // the outer rows and columns (they neither count nor connect). Empty for
  // no costmap or a resolution not above 0. One pass over the rows, holding
  // the free stretches of two rows at a time (map_info_free_region.cpp).
  static Some<int64_t> largestFreeRegion(const quor::Costmap2D* costmap);
  // How many times a rebuild measured the largest free region since
  // creation: once per costmap object, so a rebuild for another message over
  // the same costmap does not flood the map again.
  int freeRegionMeasurements() const { return _freeRegionMeasurements; }

  // "Dist. to exclusive zone" of a point: 0 inside an exclusive zone, else
  // the distance to the nearest zone outline; empty without such a zone.
  static Some<float> distanceToExclusiveZone(const quor::MapInfo& mapInfo, kivo::Point2 point);

  // The "Map Info" row's words for a document the parser refuses, `reason`
  // being the parser's (quor::MapInfoReading::error).
  static QString notParsedText(const std::string& reason);

 public slots:
  void onTreeWidgetItemChanged(QTreeWidgetItem* item, int column);
  void onTreeWidgetCustomContextMenuRequested(const QPoint& position);
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);

 private:
  // The sections of the current message; nothing without one.
  void _buildSections();
  // `overlaysCell` is what the overlays' cell shows of `overlays`.
  void buildBasicPropertiesSection(const SharedText& overlays, const ShownCellText& overlaysCell);
  void buildMapInfoSection(const quor::MapInfo& mapInfo);
  void buildChargersSection(const quor::MapInfo& mapInfo);
  void buildElevatorsSection(const quor::MapInfo& mapInfo);
  void buildIotAreasSection(const quor::MapInfo& mapInfo);
  void buildRackAreasSection(const quor::MapInfo& mapInfo);
  void buildPolylinesSection(const quor::MapInfo& mapInfo);
  void buildPolygonsSection(const quor::MapInfo& mapInfo);
  void buildPointsSection(const quor::MapInfo& mapInfo);

  void linkTreeItem(QTreeWidgetItem* row, int column, QGraphicsItem* item);
  void addPoseItem(QTreeWidgetItem* row, float x, float y, float yaw, QGraphicsItemGroup* group);
  void addShapeItem(QTreeWidgetItem* row, const sp<KivoPolyline>& polyline, const QColor& colour,
                    QGraphicsItemGroup* group);

  // A section row linked to a new group, which _showSection then adds to
  // the map-feature group once the section's features are in it.
  QTreeWidgetItem* _addSectionRow(const QString& title, QGraphicsItemGroup** group);
  void _showSection(QGraphicsItemGroup* sectionGroup);
  // A row whose value is a text of the parsed map.
  QTreeWidgetItem* _addTextRow(QTreeWidgetItem* parent, const QString& field,
                               const StringSlice& text);
  // The "Map Info" section row, empty.
  QTreeWidgetItem* _addMapInfoSection();
  // Says in the "Map Info" row and the status bar that only the first
  // `shown` of `total` features are shown.
  void _noteLeftOutFeatures(size_t shown, size_t total);
  QGraphicsItemGroup* _newGroup(QGraphicsItemGroup* parent);
  static QGraphicsItem* _linkedItem(const QTreeWidgetItem* row, int column);
  void _zoomTo(QGraphicsItem* item);
  void _planFromOrTo(const kivo::Pose2& pose, bool isStart);

  DataCenter* dataCenter = nullptr;
  QTreeWidget* treeWidget = nullptr;
  GraphicsView* view = nullptr;
  QGraphicsItemGroup* mapInfoGroup = nullptr;
  quor_msgs::MapInfoConstPtr mapInfoMessage;
  telvor_gui::MessageFormat mapInfoFormat = telvor_gui::kMessageFormatNone;
  std::shared_ptr<quor::Costmap2D> costmap;
  std::set<QGraphicsItemGroup*> sectionGroups;
  QTreeWidgetItem* polylinesItem = nullptr;
  QTreeWidgetItem* polygonsItem = nullptr;
  QTreeWidgetItem* pointsItem = nullptr;
  // The parsed map the rows show, kept for the texts they hold, and its
  // "Map Info" row.
  sp<quor::MapInfo> _shownMapInfo;
  QTreeWidgetItem* _mapInfoSection = nullptr;
  LabelColumnFitter* labelColumnFitter = nullptr;  // a child of the tree
  // The measured costmap and its count, kept while the object stays.
  std::shared_ptr<quor::Costmap2D> _measuredCostmap;
  Some<int64_t> _largestFreeRegion;
  int _freeRegionMeasurements = 0;
  // Counts the tree's clears: a build that waited sees whether another
  // build replaced its tree meanwhile.
  uint64_t _clears = 0;
};
