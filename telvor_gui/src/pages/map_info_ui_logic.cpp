/*
 * Shows a map message as a tree of rows and as shapes drawn over the map, with check boxes that
 * show or hide the shapes. rebuild() drops the old rows and shapes through clear();
 * _buildSections() then lists the message's own fields, parses its overlays document and passes
 * the result to one build method per kind of feature. Those methods pair rows with graphics items
 * through linkTreeItem(), which keeps the item's address in the row. Check box changes, the
 * context menu and double clicks find the item by that address, so rows and items have to be
 * dropped together. The costmap supplies the reachable figures, which are kept until another
 * costmap comes.
 */
#include "pages/map_info_ui_logic.h"

#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <quor_msgs/map_info.h>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/repainted_call.h"
#include "core/shown_part.h"
#include "costmap/costmap_2d.h"
#include "dialogs/cell_text.h"
#include "dialogs/label_column_fitter.h"
#include "dialogs/list_select_dialog.h"
#include "dialogs/tree_helpers.h"
#include "dialogs/value_tool_tips.h"
#include "geometry/distance.h"
#include "geometry/polygon.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "graphics/status_notice.h"
#include "map_info/map_enums.h"
#include "map_info/map_info.h"
#include "map_info/map_info_reading.h"
#include "messages/map_info_family.h"
#include "messages/message_value_texts.h"
#include "polyline/kivo_polyline.h"
#include "tools/time_text.h"

namespace {

// The key of the map's features among the parts the window's note lists
// (after the frame's).
const QString kShownPartsKey = QStringLiteral("2 map features");

// Polygons of this type are the ones distanceToExclusiveZone() measures to; it skips the others.
constexpr int32_t kExclusiveZoneType = 10;
// Documents of this size or more take long to walk (seconds at hundreds of
// megabytes): they are read while the window stays painted.
constexpr size_t kLargeDocumentBytes = size_t(8) << 20;
// Points of this type get one more row, their distance to the nearest exclusive zone.
constexpr int32_t kDispatchPointType = 29;

// The length goes along with the data, so the slice needs no terminating zero.
QString utf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

// Making the item with its parent appends it as the last child and gives the parent ownership. The
// order of calls is thus the order of rows, which showHideByTypes() relies on when it asks for
// children 0 and 1.
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& field,
                        const QString& value = QString()) {
  auto* row = new QTreeWidgetItem(parent);
  row->setText(0, field);
  row->setText(1, value);
  return row;
}

// The number keeps two types apart even if their names are equal. showHideByTypes() groups
// features by this whole text, not by the number alone.
QString typeText(const QString& name, int32_t value) {
  return QStringLiteral("%1 (%2)").arg(name).arg(value);
}

QString fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

// "reachable ratio": the reachable cells against every cell of the costmap
// they were counted on. The map info gives a width and height of its own,
// which may describe another grid (a later "/map" of another size, a map of
// another resolution): the ratio then says which grid it speaks of, rather
// than set the count of one grid against the size of the other.
QString reachableRatioText(int64_t reachable, const quor::Costmap2D& costmap, uint32_t width,
                           uint32_t height) {
  // Widened before the product: 50000 * 50000 cells make 2,500,000,000, more than a signed 32-bit
  // integer holds.
  const int64_t cells = int64_t(costmap.sizeX()) * int64_t(costmap.sizeY());
  // An empty grid, the message's or the costmap's, has no ratio.
  if (cells <= 0 || uint64_t(width) * uint64_t(height) == 0) {
    return QStringLiteral("N/A");
  }
  // 2500 reachable cells of 10000 read "25.00%".
  const QString ratio =
      QStringLiteral("%1%").arg(fixed(double(reachable) * 100.0 / double(cells), 2));
  if (int64_t(costmap.sizeX()) == int64_t(width) && int64_t(costmap.sizeY()) == int64_t(height)) {
    return ratio;
  }
  // One arg() call fills in all the texts in a single pass, so the percent sign of the ratio is
  // not taken for a marker of a later call. A 100*100 costmap against a 200*200 message reads
  // "25.00% of the costmap's 100*100 cells, not 200*200".
  return MapInfoUiLogic::tr("%1 of the costmap's %2*%3 cells, not %4*%5")
      .arg(ratio, QString::number(costmap.sizeX()), QString::number(costmap.sizeY()),
           QString::number(width), QString::number(height));
}

}  // namespace

MapInfoUiLogic::MapInfoUiLogic(QObject* parent, DataCenter* dataCenter, QTreeWidget* treeWidget,
                               QGraphicsItemGroup* mapInfoGroup, GraphicsView* view)
    : QObject(parent),
      dataCenter(dataCenter),
      treeWidget(treeWidget),
      view(view),
      mapInfoGroup(mapInfoGroup),
      labelColumnFitter(new LabelColumnFitter(treeWidget)) {
  new ValueToolTips(treeWidget);
  // itemChanged also comes for changes made by code, which is why _buildSections() blocks the
  // tree's signals while it makes rows, and why showHideByTypes() needs no more than to set check
  // states.
  connect(treeWidget, &QTreeWidget::itemChanged, this, &MapInfoUiLogic::onTreeWidgetItemChanged);
  // Qt sends this signal only while the tree's context menu policy is Qt::CustomContextMenu, which
  // this constructor does not set itself.
  connect(treeWidget, &QWidget::customContextMenuRequested, this,
          &MapInfoUiLogic::onTreeWidgetCustomContextMenuRequested);
  connect(treeWidget, &QTreeWidget::itemDoubleClicked, this,
          &MapInfoUiLogic::onTreeWidgetItemDoubleClicked);
}

// The drawn features belong to the scene, which outlives the page.
MapInfoUiLogic::~MapInfoUiLogic() = default;

// The message and the costmap are compared by pointer, not by content, so being handed the same
// pair again costs nothing and keeps the user's check boxes and expanded rows. A null message
// leaves the tree empty.
void MapInfoUiLogic::rebuild(const quor_msgs::MapInfoConstPtr& message,
                             telvor_gui::MessageFormat format,
                             const std::shared_ptr<quor::Costmap2D>& newCostmap) {
  if (message == mapInfoMessage && newCostmap == costmap) {
    return;
  }
  // Besides emptying the tree this counts up _clears, so that a reading still under way for an
  // earlier message finds itself outdated and adds no rows.
  clear();
  mapInfoMessage = message;
  mapInfoFormat = format;
  costmap = newCostmap;
  _buildSections();
  labelColumnFitter->fit();
}

// Reads the document first and makes the rows afterwards in one go. An empty document gives the
// basic section alone; one that fails to parse adds a Map Info row with the reason; one that
// parses gets a section for each kind of feature, even a kind it has none of.
void MapInfoUiLogic::_buildSections() {
  if (!mapInfoMessage) {
    return;
  }
  // Held here: the reading below may outlast the page's hold of the message.
  const quor_msgs::MapInfoConstPtr message = mapInfoMessage;
  const std::string& overlays = message->overlays;
  const SharedText overlaysText = sharedText(message, overlays);
  // The overlays' cell counts the whole document's characters, and only
  // the first features are parsed: the whole of a document as long as a
  // message can be would take gigabytes in JSON values alone.
  ShownCellText overlaysCell;
  quor::MapInfoReading reading;
  // Works on the text held above and writes to locals of this method, without touching a widget,
  // since a long reading may run beside the window's repainting. The locals are used once the call
  // has returned.
  const auto read = [&] {
    overlaysCell = shownCellText(overlaysText);
    if (!overlays.empty()) {
      reading = quor::readMapInfo(overlays.data(), overlays.size(), kMaxMapFeatures);
    }
  };
  if (overlays.size() >= kLargeDocumentBytes) {
    // Events handled during the wait can reach clear(). The count then goes from 4 to 5, say, and
    // the tree belongs to the later call. Comparing mapInfoMessage instead would miss a plain
    // clear(), which leaves that pointer as it is.
    const uint64_t clears = _clears;
    quor::callWhileRepainting(read);
    // A rebuild made meanwhile shows what it was given.
    if (_clears != clears) {
      return;
    }
  } else {
    read();
  }
  // Rows are made checked; their items are shown as they are made.
  const QSignalBlocker blocker(treeWidget);
  // Comes before the checks of the document, because the message's own fields can be shown
  // whatever becomes of the overlays.
  buildBasicPropertiesSection(overlaysText, overlaysCell);
  if (overlays.empty()) {
    return;
  }
  if (!reading.mapInfo) {
    _addMapInfoSection()->setText(1, notParsedText(reading.error));
    return;
  }
  const sp<quor::MapInfo>& mapInfo = reading.mapInfo;
  // Set before the sections are built: _addTextRow() passes it on with each slice of the parsed
  // texts.
  _shownMapInfo = mapInfo;
  buildMapInfoSection(*mapInfo);
  // Has to follow buildMapInfoSection(), which makes the row that the note is written on.
  if (reading.kept < reading.features) {
    _noteLeftOutFeatures(reading.kept, reading.features);
  }
  buildChargersSection(*mapInfo);
  buildElevatorsSection(*mapInfo);
  buildIotAreasSection(*mapInfo);
  buildRackAreasSection(*mapInfo);
  buildPolylinesSection(*mapInfo);
  buildPolygonsSection(*mapInfo);
  buildPointsSection(*mapInfo);
}

// Drops rows, items and the pointers to them together. The rows go first, so that no row is left
// with the address of a deleted item.
void MapInfoUiLogic::clear() {
  ++_clears;
  treeWidget->clear();
  // _noteLeftOutFeatures() may have turned this on for the document before; a map shown whole
  // needs the rows' own heights.
  treeWidget->setUniformRowHeights(false);
  showShownParts(treeWidget, kShownPartsKey, {});
  _shownMapInfo = nullptr;
  // The tree has just deleted these rows. contextMenu() compares a clicked row with the three
  // section pointers below, so they must not keep old addresses.
  _mapInfoSection = nullptr;
  polylinesItem = nullptr;
  polygonsItem = nullptr;
  pointsItem = nullptr;
  // Deleting a section's group deletes its children with it, nested groups included, and takes
  // them out of the scene. A group not yet handed to _showSection() is in the set too, as it is
  // entered when made.
  for (QGraphicsItemGroup* group : sectionGroups) {
    delete group;
  }
  sectionGroups.clear();
}

// Acts on the common parent of the sections. An item hidden by its own check box stays hidden when
// the parent is shown again.
void MapInfoUiLogic::setVisible(bool visible) {
  mapInfoGroup->setVisible(visible);
}

QString MapInfoUiLogic::notParsedText(const std::string& reason) {
  return tr("not parsed: %1").arg(QString::fromStdString(reason));
}

// Gives zero for a point inside a zone and an empty result when no exclusive zone has an outline.
// With zones 3.0 and 1.2 away the answer is 1.2.
Some<float> MapInfoUiLogic::distanceToExclusiveZone(const quor::MapInfo& mapInfo,
                                                    kivo::Point2 point) {
  // FLT_MAX stands for "none found yet", both here and for each polygon, so a zone without an
  // outline leaves the minimum unchanged.
  float nearest = FLT_MAX;
  for (const quor::MapPolygon& polygon : mapInfo.polygons) {
    if (polygon.type != kExclusiveZoneType) {
      continue;
    }
    const KivoPolyline* shape = polygon.area.get();
    // A missing outline counts as one of no points, so `shape` is not dereferenced below when it
    // is null.
    const int32_t count = shape != nullptr ? shape->count() : 0;
    float distance = FLT_MAX;
    if (count == 0) {
      // No outline: no distance.
    } else if (shape->contains(point)) {
      distance = 0.0f;
    } else if (count == 1) {
      // A single point has no edge to measure to, so its own distance is taken.
      distance = std::hypot(point.x - (*shape)[0].x, point.y - (*shape)[0].y);
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const kivo::Point2& a = (*shape)[i];
        // The index wraps round to include the closing edge: of four points, i = 3 pairs point 3
        // with point 0. This holds whether or not the polyline is marked closed.
        const kivo::Point2& b = (*shape)[(i + 1) % count];
        distance = std::min(distance, kivo::distanceToSegment(point, a, b));
      }
    }
    nearest = std::min(nearest, distance);
  }
  if (nearest == FLT_MAX) {
    return Some<float>();
  }
  return Some<float>(nearest);
}

// Needs mapInfoMessage to be set. The overlays cell comes ready made from _buildSections(), as
// counting a long document's characters is part of the reading there.
void MapInfoUiLogic::buildBasicPropertiesSection(const SharedText& overlays,
                                                 const ShownCellText& overlaysCell) {
  const quor_msgs::MapInfo& message = *mapInfoMessage;
  auto* section = new QTreeWidgetItem(treeWidget);
  section->setText(0, tr("Basic Properties"));
  addRow(section, QStringLiteral("message format"),
         utf8(telvor_gui::mapInfoFormatText(mapInfoFormat)));
  addRow(section, QStringLiteral("map_load_time"), quor::formatStamp(message.map_load_time));
  setCellText(addRow(section, QStringLiteral("name")), 1, sharedText(mapInfoMessage, message.name));
  // The struct has these fields whatever the format was, so the format decides whether a value is
  // shown. Otherwise a field the format lacks would look like a real uid or version.
  const bool hasUid = telvor_gui::mapInfoHasUid(mapInfoFormat);
  const bool hasVersions = telvor_gui::mapInfoHasVersions(mapInfoFormat);
  const QString na = QStringLiteral("N/A");
  if (hasUid) {
    setCellText(addRow(section, QStringLiteral("uid")), 1, sharedText(mapInfoMessage, message.uid));
  } else {
    addRow(section, QStringLiteral("uid"), na);
  }
  addRow(section, QStringLiteral("map_version"),
         hasVersions ? QString::number(message.map_version) : na);
  addRow(section, QStringLiteral("overlays_version"),
         hasVersions ? QString::number(message.overlays_version) : na);
  addRow(section, QStringLiteral("resolution"), QString::number(message.resolution, 'g', 6));
  addRow(section, QStringLiteral("origin"),
         QStringLiteral("(%1,%2)").arg(fixed(message.origin.position.x, 3),
                                       fixed(message.origin.position.y, 3)));
  addRow(section, QStringLiteral("width*height"),
         QStringLiteral("%1*%2").arg(message.width).arg(message.height));
  // Multiplied in 64 bits: 70000 * 70000 is 4,900,000,000, past the range of 32 bits.
  const uint64_t totalPixels = uint64_t(message.width) * uint64_t(message.height);
  addRow(section, QStringLiteral("total pixels"), QString::number(totalPixels));
  const double resolution = message.resolution;
  // 1000*1000 pixels at a resolution of 0.05 give 0.0025 * 1000000, shown as "2500.00 m²".
  addRow(section, QStringLiteral("total area"),
         QStringLiteral("%1 m²").arg(fixed(resolution * resolution * double(totalPixels), 2)));

  // Counting walks the costmap's cells, so a new message with the same costmap reuses the last
  // figure. Pointers are compared: a costmap altered in place is not counted again.
  if (costmap != _measuredCostmap) {
    _measuredCostmap = costmap;
    _largestFreeRegion = largestFreeRegion(costmap.get());
    ++_freeRegionMeasurements;
  }
  const Some<int64_t>& reachable = _largestFreeRegion;
  addRow(section, QStringLiteral("reachable pixels"),
         reachable ? QString::number(reachable.value) : na);
  // The side comes from the costmap, not from the message's resolution, because the cells were
  // counted on the costmap. 40000 cells of 0.05 make "100.00 m²".
  const double cellSide = costmap ? double(costmap->resolution()) : 0.0;
  addRow(section, QStringLiteral("reachable area"),
         reachable
             ? QStringLiteral("%1 m²").arg(fixed(double(reachable.value) * cellSide * cellSide, 2))
             : na);
  // Dereferencing the costmap is covered by `reachable`: largestFreeRegion() gives an empty result
  // for a null costmap.
  addRow(section, QStringLiteral("reachable ratio"),
         reachable ? reachableRatioText(reachable.value, *costmap, message.width, message.height)
                   : na);
  setCellText(addRow(section, QStringLiteral("overlays")), 1, overlays, overlaysCell);
  section->setExpanded(true);
}

// Made once per build, either for the parsed document or for the reason it was not parsed, and
// remembered for _noteLeftOutFeatures().
QTreeWidgetItem* MapInfoUiLogic::_addMapInfoSection() {
  _mapInfoSection = new QTreeWidgetItem(treeWidget);
  _mapInfoSection->setText(0, tr("Map Info"));
  return _mapInfoSection;
}

void MapInfoUiLogic::buildMapInfoSection(const quor::MapInfo& mapInfo) {
  QTreeWidgetItem* section = _addMapInfoSection();
  _addTextRow(section, QStringLiteral("name"), mapInfo.name);
  _addTextRow(section, QStringLiteral("uid"), mapInfo.uid);
  _addTextRow(section, QStringLiteral("uid md5"), mapInfo.uidMd5);
  section->setExpanded(true);
}

// Needs the Map Info row to exist. With 100 features kept of 250 it reads "first 100 of 250
// features shown"; clear() takes the window's note back by passing an empty list under the same
// key.
void MapInfoUiLogic::_noteLeftOutFeatures(size_t shown, size_t total) {
  _mapInfoSection->setText(1, tr("first %1 of %2 features shown").arg(shown).arg(total));
  // Rows of one height: the view places a row without measuring every row
  // above it, which took half a second the first time a feature of a cut
  // document was picked from the map. A cell of several lines then shows
  // its first; ordinary maps, never cut, keep their rows' own heights.
  treeWidget->setUniformRowHeights(true);
  showShownParts(treeWidget, kShownPartsKey, {ShownPart{tr("Map features"), shown, total}});
}

// `text` has to be a slice of the map info that _shownMapInfo points at, since the two are handed
// over together.
QTreeWidgetItem* MapInfoUiLogic::_addTextRow(QTreeWidgetItem* parent, const QString& field,
                                             const StringSlice& text) {
  QTreeWidgetItem* row = addRow(parent, field);
  setCellText(row, 1, sharedText(_shownMapInfo, text.data(), size_t(text.length())));
  return row;
}

// Each charger has a group of its own within the section's, so there are three levels of check
// boxes: the section, the charger with its pose and area together, and each of these two alone.
void MapInfoUiLogic::buildChargersSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  QTreeWidgetItem* section = _addSectionRow(tr("Chargers"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.chargers.size(); ++i) {
    const quor::ChargerFeatureGeo& charger = mapInfo.chargers[i];
    QGraphicsItemGroup* group = _newGroup(sectionGroup);
    QTreeWidgetItem* row = addRow(section, QStringLiteral("Charger[%1]").arg(i));
    linkTreeItem(row, 0, group);
    _addTextRow(row, QStringLiteral("name"), charger.name);
    addPoseItem(addRow(row, QStringLiteral("pose")), charger.pose.x, charger.pose.y,
                charger.pose.theta, group);
    addShapeItem(addRow(row, QStringLiteral("area")), charger.area, Qt::darkRed, group);
    setBoolCell(addRow(row, QStringLiteral("areaGenerated")), Some<bool>(charger.areaGenerated));
    row->setExpanded(true);
  }
  section->setExpanded(true);
  _showSection(sectionGroup);
}

void MapInfoUiLogic::buildElevatorsSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  QTreeWidgetItem* section = _addSectionRow(tr("Elevators"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.elevators.size(); ++i) {
    const quor::ElevatorFeatureGeo& elevator = mapInfo.elevators[i];
    QGraphicsItemGroup* group = _newGroup(sectionGroup);
    QTreeWidgetItem* row = addRow(section, QStringLiteral("Elevator[%1]").arg(i));
    linkTreeItem(row, 0, group);
    addShapeItem(addRow(row, QStringLiteral("shape")), elevator.area, Qt::darkYellow, group);
    // Just x and y are taken from the stand point. NAN fills the place of the heading, and the
    // third number of the cell reads "nan".
    addPoseItem(addRow(row, QStringLiteral("standPoint")), elevator.standPoint.x,
                elevator.standPoint.y, NAN, group);
    _addTextRow(row, QStringLiteral("deviceId"), elevator.deviceId);
    setBoolCell(addRow(row, QStringLiteral("detectionEnabled")),
                Some<bool>(elevator.detectionEnabled));
    row->setExpanded(true);
  }
  section->setExpanded(true);
  _showSection(sectionGroup);
}

void MapInfoUiLogic::buildIotAreasSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  QTreeWidgetItem* section = _addSectionRow(tr("IOT areas"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.iotAreas.size(); ++i) {
    const quor::IotAreaFeatureGeo& area = mapInfo.iotAreas[i];
    QGraphicsItemGroup* group = _newGroup(sectionGroup);
    QTreeWidgetItem* row = addRow(section, QStringLiteral("IOT area[%1]").arg(i));
    linkTreeItem(row, 0, group);
    addShapeItem(addRow(row, QStringLiteral("shape")), area.area, Qt::darkMagenta, group);
    _addTextRow(row, QStringLiteral("deviceId"), area.deviceId);
    addRow(row, QStringLiteral("subtype"),
           typeText(QString::fromUtf8(iotAreaSubtypeName(area.subtype)), area.subtype));
    row->setExpanded(true);
  }
  section->setExpanded(true);
  _showSection(sectionGroup);
}

// The racks' poses join the area's group, so the area's check box hides them with its outline and
// path. The "racks" and "Rack" rows only hold other rows and have no check box.
void MapInfoUiLogic::buildRackAreasSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  QTreeWidgetItem* section = _addSectionRow(tr("Rack areas"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.rackAreas.size(); ++i) {
    const quor::RackAreaFeatureGeo& area = mapInfo.rackAreas[i];
    QGraphicsItemGroup* group = _newGroup(sectionGroup);
    QTreeWidgetItem* row = addRow(section, QStringLiteral("Rack area[%1]").arg(i));
    linkTreeItem(row, 0, group);
    _addTextRow(row, QStringLiteral("id"), area.id);
    addShapeItem(addRow(row, QStringLiteral("area")), area.area, Qt::darkYellow, group);
    // The colour passed here takes effect only on a closed path; addShapeItem() draws an open one
    // in dark cyan.
    addShapeItem(addRow(row, QStringLiteral("patrolPath")), area.path, Qt::darkYellow, group);
    QTreeWidgetItem* racks = addRow(row, QStringLiteral("racks"));
    for (size_t r = 0; r < area.rackPoints.size(); ++r) {
      const quor::RackPointFeatureGeo& rack = area.rackPoints[r];
      QTreeWidgetItem* rackRow = addRow(racks, QStringLiteral("Rack[%1]").arg(r));
      _addTextRow(rackRow, QStringLiteral("id"), rack.id);
      addPoseItem(addRow(rackRow, QStringLiteral("pose")), rack.pose.x, rack.pose.y,
                  rack.pose.theta, group);
      rackRow->setExpanded(true);
    }
    row->setExpanded(true);
  }
  section->setExpanded(true);
  _showSection(sectionGroup);
}

// A polyline needs no group of its own, having one shape: its check box sits on the shape's row.
// The section row is kept so that contextMenu() can offer showing and hiding by type.
void MapInfoUiLogic::buildPolylinesSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  polylinesItem = _addSectionRow(tr("Polylines"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.polylines.size(); ++i) {
    const quor::MapPolyline& polyline = mapInfo.polylines[i];
    QTreeWidgetItem* row = addRow(polylinesItem, QStringLiteral("Polyline[%1]").arg(i));
    addShapeItem(addRow(row, QStringLiteral("polyline")), polyline.polyline, Qt::darkCyan,
                 sectionGroup);
    // Has to stay the second child, after the shape: showHideByTypes() reads the type from child 1
    // and the check box from child 0.
    addRow(row, QStringLiteral("type"),
           typeText(telvor_gui::mapPolylineTypeText(polyline.type), polyline.type));
    row->setExpanded(true);
  }
  polylinesItem->setExpanded(true);
  _showSection(sectionGroup);
}

void MapInfoUiLogic::buildPolygonsSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  polygonsItem = _addSectionRow(tr("Polygons"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.polygons.size(); ++i) {
    const quor::MapPolygon& polygon = mapInfo.polygons[i];
    QTreeWidgetItem* row = addRow(polygonsItem, QStringLiteral("Polygon[%1]").arg(i));
    addShapeItem(addRow(row, QStringLiteral("area")), polygon.area, Qt::darkCyan, sectionGroup);
    addRow(row, QStringLiteral("type"),
           typeText(telvor_gui::mapPolygonTypeText(polygon.type), polygon.type));
    // Added after the type, so that an optional row does not shift the type from its place.
    if (polygon.speedLimit) {
      addRow(row, QStringLiteral("speedLimit"), QString::number(polygon.speedLimit.value, 'g', 6));
    }
    row->setExpanded(true);
  }
  polygonsItem->setExpanded(true);
  _showSection(sectionGroup);
}

// Follows the same child order as polylines and polygons, pose first and type second. The rows
// after these depend on what the point carries and are left out when there is nothing to show.
void MapInfoUiLogic::buildPointsSection(const quor::MapInfo& mapInfo) {
  QGraphicsItemGroup* sectionGroup = nullptr;
  pointsItem = _addSectionRow(tr("Points"), &sectionGroup);
  for (size_t i = 0; i < mapInfo.pois.size(); ++i) {
    const quor::MapPoi& poi = mapInfo.pois[i];
    QTreeWidgetItem* row = addRow(pointsItem, QStringLiteral("Point[%1]").arg(i));
    addPoseItem(addRow(row, QStringLiteral("pose")), poi.pose.x, poi.pose.y, poi.pose.theta,
                sectionGroup);
    addRow(row, QStringLiteral("type"), typeText(telvor_gui::mapPoiTypeText(poi.type), poi.type));
    if (poi.type == kDispatchPointType) {
      // Goes through the map's polygons again for each dispatch point, so the time grows with the
      // number of points times that of polygons.
      const Some<float> distance =
          distanceToExclusiveZone(mapInfo, kivo::Point2{poi.pose.x, poi.pose.y});
      addRow(row, QStringLiteral("Dist. to exclusive zone"),
             distance ? QString::number(distance.value, 'g', 6) : QStringLiteral("N/A"));
    }
    if (!poi.barcodeId.isEmpty()) {
      _addTextRow(row, QStringLiteral("barcodeId"), poi.barcodeId);
    }
    if (!poi.matchPoints.empty()) {
      addRow(row, QStringLiteral("matchPoints"),
             QStringLiteral("count: %1").arg(poi.matchPoints.size()));
    }
    if (!poi.rollerMac.isEmpty()) {
      _addTextRow(row, QStringLiteral("rollerMac"), poi.rollerMac);
    }
    row->setExpanded(true);
  }
  pointsItem->setExpanded(true);
  _showSection(sectionGroup);
}

// Ties a row to its item in both directions: the row keeps the item's address for _linkedItem(),
// and an item that is not a group keeps the row's. The check state makes the box appear, ticked to
// match a new item, which is visible.
void MapInfoUiLogic::linkTreeItem(QTreeWidgetItem* row, int column, QGraphicsItem* item) {
  row->setCheckState(column, Qt::Checked);
  row->setData(column, LinkedItemRole, qulonglong(reinterpret_cast<quintptr>(item)));
  if (item->type() != QGraphicsItemGroup::Type) {
    item->setData(MapFeatureRowDataKey, qulonglong(reinterpret_cast<quintptr>(row)));
  }
}

// Makes the marker and links it to `row`, which also shows the pose with three decimals.
void MapInfoUiLogic::addPoseItem(QTreeWidgetItem* row, float x, float y, float yaw,
                                 QGraphicsItemGroup* group) {
  auto* item = new PlanPointItem();
  item->pose = Some<kivo::Pose2>(kivo::Pose2{x, y, yaw});
  item->color = Qt::darkCyan;
  item->markerSize = 20.0;
  // The fields above are set directly, so the item is told of the change once they are all in
  // place.
  item->notifyPoseChanged();
  group->addToGroup(item);
  linkTreeItem(row, 0, item);
  row->setText(1, QStringLiteral("(%1, %2, %3)").arg(fixed(x, 3), fixed(y, 3), fixed(yaw, 3)));
}

// A closed polyline becomes a filled polygon described by its area, an open one a line described
// by its length. A null one gives "N/A" and no link, so its row gets no check box here.
void MapInfoUiLogic::addShapeItem(QTreeWidgetItem* row, const sp<KivoPolyline>& polyline,
                                  const QColor& colour, QGraphicsItemGroup* group) {
  if (!polyline) {
    row->setText(1, QStringLiteral("N/A"));
    return;
  }
  const int32_t count = polyline->count();
  const kivo::Point2* points = polyline->points();
  QPen pen(Qt::SolidLine);
  // A cosmetic pen of width zero is drawn one pixel wide at any zoom, where a width in scene units
  // would grow with the map.
  pen.setWidth(0);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::BevelJoin);
  QGraphicsItem* item = nullptr;
  if (polyline->isClosed()) {
    QPolygonF polygon;
    polygon.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
      polygon << QPointF(points[i].x, points[i].y);
    }
    auto* polygonItem = new QGraphicsPolygonItem(polygon);
    pen.setColor(colour);
    polygonItem->setPen(pen);
    QColor fill = colour;
    // Mostly transparent, so that the map and overlapping features show through.
    fill.setAlphaF(0.2);
    polygonItem->setBrush(QBrush(fill, Qt::SolidPattern));
    item = polygonItem;
    // The sign of the area picks the arrow for the direction of the outline, and the number is
    // written without it: four points with an area of -12.5 read "4 pts, 12.50 m² ⟳". A zero area
    // has no arrow, and an outline of no points is not measured.
    const float area = count > 0 ? kivo::polygonArea(points, size_t(count)) : 0.0f;
    const QString turn = area > 0.0f   ? QStringLiteral("⟲")
                         : area < 0.0f ? QStringLiteral("⟳")
                                       : QString();
    row->setText(
        1, QStringLiteral("%1 pts, %2 m² %3").arg(count).arg(fixed(std::fabs(area), 2), turn));
  } else {
    QPainterPath path;
    double length = 0.0;
    for (int32_t i = 0; i < count; ++i) {
      const QPointF point(points[i].x, points[i].y);
      if (i == 0) {
        path.moveTo(point);
      } else {
        path.lineTo(point);
        // Adds the segment that ends at point i, so the first point adds none. Points (0,0), (3,4)
        // and (3,10) give 5 + 6, shown as "3 pts, 11.00 m".
        length += std::hypot(double(points[i].x) - points[i - 1].x,
                             double(points[i].y) - points[i - 1].y);
      }
    }
    auto* pathItem = new QGraphicsPathItem(path);
    // Lines are drawn in one colour whatever their feature.
    pen.setColor(Qt::darkCyan);
    pathItem->setPen(pen);
    pathItem->setBrush(Qt::NoBrush);
    item = pathItem;
    row->setText(1, QStringLiteral("%1 pts, %2 m").arg(count).arg(fixed(length, 2)));
  }
  group->addToGroup(item);
  linkTreeItem(row, 0, item);
}

// Gives back the row and, through `group`, the group to fill. The caller has to end with
// _showSection(), or the section's items never reach the map.
QTreeWidgetItem* MapInfoUiLogic::_addSectionRow(const QString& title, QGraphicsItemGroup** group) {
  auto* section = new QTreeWidgetItem(treeWidget);
  section->setText(0, title);
  // Filled outside the scene: a group in a scene looks at every child it
  // has whenever one more is added, so a section of many features would
  // take time growing with the square of their number.
  *group = new QGraphicsItemGroup();
  // Entered at once rather than when shown, so that clear() owns the group from the start.
  sectionGroups.insert(*group);
  linkTreeItem(section, 0, *group);
  return section;
}

// Called after the section is filled: joining mapInfoGroup is what brings the features into its
// scene.
void MapInfoUiLogic::_showSection(QGraphicsItemGroup* sectionGroup) {
  mapInfoGroup->addToGroup(sectionGroup);
}

// The parent owns the new group and deletes it along with itself. It must not go into
// sectionGroups, or clear() would delete it twice.
QGraphicsItemGroup* MapInfoUiLogic::_newGroup(QGraphicsItemGroup* parent) {
  auto* group = new QGraphicsItemGroup();
  parent->addToGroup(group);
  return group;
}

// A row that was never linked has no number under the role, so the conversion fails and the answer
// is null; callers may therefore ask about any row. The address is good as long as clear() is the
// one place that drops rows and items.
QGraphicsItem* MapInfoUiLogic::_linkedItem(const QTreeWidgetItem* row, int column) {
  if (row == nullptr) {
    return nullptr;
  }
  bool ok = false;
  const qulonglong address = row->data(column, LinkedItemRole).toULongLong(&ok);
  if (!ok || address == 0) {
    return nullptr;
  }
  return reinterpret_cast<QGraphicsItem*>(quintptr(address));
}

// Also called when other data of a row changes, such as its text; the visibility is then set to
// what it already was.
void MapInfoUiLogic::onTreeWidgetItemChanged(QTreeWidgetItem* item, int column) {
  QGraphicsItem* linked = _linkedItem(item, column);
  if (linked != nullptr) {
    linked->setVisible(item->checkState(column) == Qt::Checked);
  }
}

// Builds the menu without showing it. The link is looked up in column 0 whichever column was
// clicked, since that is where linkTreeItem() is told to put it.
std::unique_ptr<QMenu> MapInfoUiLogic::contextMenu(const QPoint& position) {
  QTreeWidgetItem* row = nullptr;
  int column = 0;
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(treeWidget, position, &row, &column);
  if (!menu) {
    return nullptr;
  }
  QGraphicsItem* linked = _linkedItem(row, 0);
  if (linked != nullptr && linked->type() != QGraphicsItemGroup::Type) {
    menu->addAction(tr("Zoom to"), this, [this, linked] { _zoomTo(linked); });
  }
  if (linked != nullptr && linked->type() == PlanPointItem::Type) {
    // The actions take a copy of the pose, so planning works from the values at the time the menu
    // was made.
    const Some<kivo::Pose2> pose = static_cast<PlanPointItem*>(linked)->pose;
    if (pose) {
      const kivo::Pose2 value = pose.value;
      menu->addAction(tr("Plan from"), this, [this, value] { _planFromOrTo(value, true); });
      menu->addAction(tr("Plan to"), this, [this, value] { _planFromOrTo(value, false); });
    }
  }
  // The null check matters: after clear() the three pointers are null, and a click beside the rows
  // would otherwise match them.
  if (row != nullptr && (row == polylinesItem || row == polygonsItem || row == pointsItem)) {
    menu->addAction(tr("Show/Hide by types..."), this, [this, row] { showHideByTypes(row); });
  }
  return menu;
}

// The position counts from the viewport, below the header, and is mapped from there. The menu is
// destroyed when this method returns, so it must not be needed afterwards.
void MapInfoUiLogic::onTreeWidgetCustomContextMenuRequested(const QPoint& position) {
  const std::unique_ptr<QMenu> menu = contextMenu(position);
  popUpMenuIfAny(menu.get(), treeWidget->viewport()->mapToGlobal(position));
}

void MapInfoUiLogic::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int) {
  QGraphicsItem* linked = _linkedItem(item, 0);
  if (linked != nullptr && linked->type() != QGraphicsItemGroup::Type) {
    _zoomTo(linked);
  }
}

// Works on a section whose features have their shape or pose as child 0 and their type as child 1.
// It first sums up the check boxes per type for the dialog, then sets every feature's box from the
// types chosen; cancelling changes nothing.
void MapInfoUiLogic::showHideByTypes(QTreeWidgetItem* sectionRow) {
  struct TypeState {
    int count = 0;
    bool anyChecked = false;
    bool anyUnchecked = false;
  };
  // QMap keeps the keys in ascending text order.
  QMap<QString, TypeState> types;
  for (int i = 0; i < sectionRow->childCount(); ++i) {
    const QTreeWidgetItem* feature = sectionRow->child(i);
    if (feature->childCount() <= 1) {
      continue;
    }
    TypeState& state = types[feature->child(1)->text(1)];
    ++state.count;
    if (feature->child(0)->checkState(0) == Qt::Checked) {
      state.anyChecked = true;
    } else {
      state.anyUnchecked = true;
    }
  }
  ListSelectDialog dialog(treeWidget);
  dialog.setWindowTitle(tr("Show/Hide by types"));
  for (auto it = types.cbegin(); it != types.cend(); ++it) {
    // Of three polygons of one type, two ticked and one not give a partial check. A type is listed
    // only if a feature has it, so at least one of the two flags is set.
    const Qt::CheckState checkState = !it->anyUnchecked ? Qt::Checked
                                      : !it->anyChecked ? Qt::Unchecked
                                                        : Qt::PartiallyChecked;
    dialog.addItem(QStringLiteral("%1: %2").arg(it.key()).arg(it->count), checkState, it.key());
  }
  if (Prompter::instance().exec(dialog) != QDialog::Accepted) {
    return;
  }
  QStringList shown;
  for (const QVariant& data : dialog.checkedData()) {
    shown << data.toString();
  }
  for (int i = 0; i < sectionRow->childCount(); ++i) {
    QTreeWidgetItem* feature = sectionRow->child(i);
    if (feature->childCount() <= 1) {
      continue;
    }
    const bool show = shown.contains(feature->child(1)->text(1));
    // Setting the box sends itemChanged, and onTreeWidgetItemChanged() then shows or hides the
    // item. Choices made feature by feature within a type are replaced.
    feature->child(0)->setCheckState(0, show ? Qt::Checked : Qt::Unchecked);
  }
}

// Does nothing without a view. Keeping the aspect ratio fits the whole item without stretching the
// map.
void MapInfoUiLogic::_zoomTo(QGraphicsItem* item) {
  if (view != nullptr) {
    view->fitInView(item, Qt::KeepAspectRatio);
  }
}

// Sets one end and asks for a route at once; the other end stays as the data center last had it.
void MapInfoUiLogic::_planFromOrTo(const kivo::Pose2& pose, bool isStart) {
  if (isStart) {
    dataCenter->setStartPose(Some<kivo::Pose2>(pose));
  } else {
    dataCenter->setEndPose(Some<kivo::Pose2>(pose));
  }
  dataCenter->planRoute();
}
