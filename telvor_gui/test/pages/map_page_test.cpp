// The map page and its feature tree on a real model: a static map written
// by the test with overlays of every feature type, the features listed and
// drawn into the map-feature group, shown or hidden by row and by type,
// used as planning start and end, and the largest free region measured.

#include "pages/map_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <quor_msgs/map_info.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/cell_text.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "map_info/map_info.h"
#include "messages/map_info_family.h"
#include "pages/map_info_ui_logic.h"
#include "support/built_file.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"
#include "tools/static_map_loader.h"

namespace {

using namespace std::string_literals;
using telvor_test::ScriptedPrompter;

// Built once before main runs and handed to the model of each fixture test, which takes the
// library's path as its constructor argument.
const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");

// The properties and coordinates are pasted in as raw JSON text, so callers pass complete JSON
// values. The id and the geometry type are put between quotes without escaping and must hold no
// quote or backslash. The closing braces end the geometry first and then the feature.
std::string feature(const std::string& id, const std::string& properties,
                    const std::string& geometryType, const std::string& coordinates) {
  return R"({"type":"Feature","id":")" + id + R"(","properties":)" + properties +
         R"(,"geometry":{"type":")" + geometryType + R"(","coordinates":)" + coordinates + "}}";
}
std::string point(const std::string& id, const std::string& properties, const char* xy) {
  return feature(id, properties, "Point", xy);
}
std::string polygon(const std::string& id, const std::string& properties, const char* ring) {
  return feature(id, properties, "Polygon", ring);
}
std::string line(const std::string& id, const std::string& properties, const char* points) {
  return feature(id, properties, "LineString", points);
}

// Every feature type: a charger, an elevator with its device point, two IoT
// areas, a rack area with a rack and its patrol path, a wall line, two slow
// zones, an exclusive zone listed counter-clockwise, a clockwise zone, two
// dispatch points (one inside the exclusive zone) and a plain point.
std::string overlays() {
  // Order matters to the tests. "door" comes before "gate" and so is "IOT area[0]", and d1 comes
  // before d2, so the distances read 0 and then 1. Coordinates are metres on the 10 m map. Each
  // ring repeats its first point at the end, which is why a square is listed with 5 points.
  const std::vector<std::string> features = {
      point("c1", R"({"type":"9","name":"dock A","yaw":90})", "[1,1]"),
      polygon("lift", R"({"regionType":"3"})", "[[[2,2],[3,2],[3,3],[2,3],[2,2]]]"),
      point("lift-dev", R"({"type":"6","deviceId":"lift-1","enableDoor":"0"})", "[2.5,2.5]"),
      polygon("door", R"({"regionType":"5","mac":"m1","subtype":"stay_notice"})",
              "[[[4,1],[5,1],[5,2],[4,2],[4,1]]]"),
      polygon("gate", R"({"regionType":"4","mac":"m2"})", "[[[6,1],[7,1],[7,2],[6,2],[6,1]]]"),
      polygon("racks", R"({"regionType":"17"})", "[[[1,5],[4,5],[4,8],[1,8],[1,5]]]"),
      point("r1", R"({"type":"34","yaw":90})", "[2,6]"),
      line("patrol", R"({"lineType":"4"})", "[[1.5,5.5],[3.5,5.5]]"),
      line("wall", R"({"lineType":"2"})", "[[0,9],[3,9],[3,9.5]]"),
      polygon("slow1", R"({"regionType":"2","speed":0.3})", "[[[5,4],[6,4],[6,5],[5,5],[5,4]]]"),
      polygon("slow2", R"({"regionType":"2"})", "[[[7,4],[8,4],[8,5],[7,5],[7,4]]]"),
      polygon("keepout", R"({"regionType":"10"})", "[[[6,6],[8,6],[8,8],[6,8],[6,6]]]"),
      polygon("cw", R"({"regionType":"1"})", "[[[0,3],[0,4],[1,4],[1,3],[0,3]]]"),
      point("d1", R"({"type":"29"})", "[7,7]"),
      point("d2", R"({"type":"29"})", "[9,7]"),
      point("bar", R"({"type":"1","barcodeId":"B-7"})", "[9,9]"),
  };
  std::string joined;
  for (size_t i = 0; i < features.size(); ++i) {
    // The comma goes before each feature but the first, since JSON allows none after the last.
    joined += (i ? "," : "") + features[i];
  }
  return R"({"type":"FeatureCollection","features":[)" + joined + "]}";
}

// A 10 m x 10 m map at 0.05 m with a wall 1 m thick from x = 4.5 m to
// 5.5 m across the whole height, and the overlays above.
void loadFeatureMap(DataCenter& model) {
  // 200 pixels at 0.05 m make the 10 m side. Columns 90 to 109 are the wall: 90 * 0.05 = 4.5 m is
  // its left edge and 110 * 0.05 = 5.5 m its right one.
  constexpr int kSide = 200;
  std::vector<uint8_t> pixels(size_t(kSide) * kSide, 254);
  for (int my = 0; my < kSide; ++my) {
    for (int mx = 90; mx < 110; ++mx) {
      pixels[size_t(my) * kSide + size_t(mx)] = 0;
    }
  }
  // The image goes to disk before the loader runs, because the JSON names it by its relative file
  // name. Both files land in the working directory, and a later call writes over them.
  telvor_test::writeGreyPng("features.png", kSide, kSide, pixels);
  telvor_test::writeTextFile("features.json",
                             R"({"image": "features.png", "resolution": 0.05, )"
                             R"("origin": [0.0, 0.0, 0.0], "occupied_thresh": 65, )"
                             R"("free_thresh": 196, "name": "lab", "uid": "map-1", "overlays": )" +
                                 overlays() + "}");
  quor::StaticMapLoader loader;
  // A failed load ends this function before the model is given a map. The assertion returns from
  // this function alone, which is also why it has to return void.
  ASSERT_TRUE(loader.loadFromJson("features.json"));
  model.setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
}

// Compares column 0, the field name, and gives the first match; column 1 holds the value. A
// missing row is recorded as a failure that names both the row and its parent, and the result is
// then null.
QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name) {
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(0) == name) {
      return parent->child(i);
    }
  }
  ADD_FAILURE() << "no row " << name.toStdString() << " under " << parent->text(0).toStdString();
  return nullptr;
}

// The row keeps the address of its drawing as an integer under LinkedItemRole in column 0. The
// address is that of the QGraphicsItem base, so callers reach the concrete class by dynamic_cast.
// A row without this data gives 0 and so null. The pointer holds only while the drawing lives:
// fetch it again after the tree is rebuilt.
QGraphicsItem* linkedItem(const QTreeWidgetItem* row) {
  return reinterpret_cast<QGraphicsItem*>(quintptr(row->data(0, LinkedItemRole).toULongLong()));
}

// A separator is listed as "-", so an expected list fixes the grouping of a menu as well as its
// entries.
QStringList actionTexts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions()) {
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return texts;
}

// Matches the whole text and triggers the first entry that has it. The slots run before this
// returns, so a caller can check their effect on the next line.
void trigger(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      action->trigger();
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
}

// A costmap from rows of characters, top row last in the grid order as
// written: '.' free (0), '#' lethal (254), 'i' inscribed (253), 'c' 252.
std::shared_ptr<quor::Costmap2D> costmapOf(const std::vector<std::string>& rows) {
  // The width is taken from the first row, so there must be at least one row and all should be
  // equally long. rows[0] fills y = 0. For example ".c.i.." gives the costs 0, 252, 0, 253, 0, 0;
  // a character that is not listed counts as free.
  const int height = int(rows.size());
  const int width = int(rows[0].size());
  auto costmap = std::make_shared<quor::Costmap2D>(width, height, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      costmap->setCost(x, y, c == '#' ? 254 : c == 'i' ? 253 : c == 'c' ? 252 : 0);
    }
  }
  return costmap;
}

// Members are built in the order they are declared, not in that of the initializer list, and
// destroyed in reverse. The page is given pointers to the model, the group and the view, so it has
// to stay declared after them; it is then also destroyed first. The prompter stands before the
// page is built and outlives it.
class MapPageTest : public ::testing::Test {
 protected:
  MapPageTest()
      : model(kLibraryPath), group(new QGraphicsItemGroup()), page(nullptr, &model, group, &view) {
    // From here on the scene owns the group and deletes it with itself, so the fixture never
    // deletes it.
    scene.addItem(group);
    view.setScene(&scene);
    // Found by object name; renaming the widget in the page leaves this null and breaks all the
    // tests that read the tree.
    tree = page.findChild<QTreeWidget*>("mapInfoTreeWidget");
  }

  // The counterpart of childNamed for top-level rows, which have no parent item to search.
  QTreeWidgetItem* section(const QString& title) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      if (tree->topLevelItem(i)->text(0) == title) {
        return tree->topLevelItem(i);
      }
    }
    ADD_FAILURE() << "no section " << title.toStdString();
    return nullptr;
  }
  QString value(const QString& sectionTitle, const QString& field) {
    return childNamed(section(sectionTitle), field)->text(1);
  }
  // visualItemRect is in viewport coordinates and is empty for a row that is not shown, so the row
  // is scrolled into view first. The point is what contextMenu uses to find the row, and it goes
  // stale as soon as the tree scrolls again.
  QPoint pointOf(QTreeWidgetItem* row) {
    tree->scrollToItem(row);
    return tree->visualItemRect(row).center();
  }

  ScriptedPrompter prompter;
  DataCenter model;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* group;
  MapPage page;
  QTreeWidget* tree = nullptr;
};

TEST_F(MapPageTest, StaticMapFeaturesAreListedAndDrawn) {
  EXPECT_EQ(page.windowTitle(), "Map");
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  // No event loop runs between the load and the checks, so the page has to rebuild its tree before
  // setStaticMap returns.
  loadFeatureMap(model);
  QStringList sections;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    sections << tree->topLevelItem(i)->text(0);
    EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
  }
  EXPECT_EQ(sections, QStringList({"Basic Properties", "Map Info", "Chargers", "Elevators",
                                   "IOT areas", "Rack areas", "Polylines", "Polygons", "Points"}));

  EXPECT_EQ(value("Basic Properties", "message format"), "latest");
  EXPECT_EQ(value("Basic Properties", "name"), "lab");
  EXPECT_EQ(value("Basic Properties", "resolution"), "0.05");
  EXPECT_EQ(value("Basic Properties", "origin"), "(0.000,0.000)");
  EXPECT_EQ(value("Basic Properties", "width*height"), "200*200");
  EXPECT_EQ(value("Basic Properties", "total pixels"), "40000");
  // 40000 cells of 0.05 m * 0.05 m = 0.0025 m² each make 100 m².
  EXPECT_EQ(value("Basic Properties", "total area"), "100.00 m²");
  EXPECT_EQ(value("Map Info", "name"), "lab");
  // The map file's description names no uid.
  EXPECT_EQ(value("Map Info", "uid"), "");
  EXPECT_EQ(value("Map Info", "uid md5"), "");

  // The wall splits the map in two; the larger side is measured without
  // the border cells and without what inflation took from it.
  const std::shared_ptr<quor::Costmap2D> inflated = model.routerAtlas->inflatedStaticCostmap();
  ASSERT_TRUE(inflated);
  const Some<int64_t> reachable = MapInfoUiLogic::largestFreeRegion(inflated.get());
  ASSERT_TRUE(bool(reachable));
  // Either side of the wall has 90 columns, 89 without the border one, and 198 inner rows, at most
  // 89 * 198 = 17622 cells. The bounds of 7500 and 17820 leave room for the inflation without
  // tying the test to its exact radius.
  EXPECT_GT(reachable.value, 50 * 150);
  EXPECT_LT(reachable.value, 90 * 198);
  EXPECT_EQ(value("Basic Properties", "reachable pixels"), QString::number(reachable.value));
  // The expected area is worked out in float and the ratio below in double. Both are compared as
  // text, so a difference in rounding at the second decimal would show here.
  EXPECT_EQ(value("Basic Properties", "reachable area"),
            QStringLiteral("%1 m²").arg(reachable.value * 0.05f * 0.05f, 0, 'f', 2));
  EXPECT_EQ(value("Basic Properties", "reachable ratio"),
            QStringLiteral("%1%").arg(reachable.value * 100.0 / 40000.0, 0, 'f', 2));

  QTreeWidgetItem* charger = childNamed(section("Chargers"), "Charger[0]");
  EXPECT_EQ(childNamed(charger, "name")->text(1), "dock A");
  // The overlay gives the yaw in degrees and the row shows radians: 90 degrees read 1.571.
  EXPECT_EQ(childNamed(charger, "pose")->text(1), "(1.000, 1.000, 1.571)");
  EXPECT_EQ(childNamed(charger, "areaGenerated")->text(1), "TRUE");
  auto* chargerPose = dynamic_cast<PlanPointItem*>(linkedItem(childNamed(charger, "pose")));
  ASSERT_NE(chargerPose, nullptr);
  EXPECT_EQ(chargerPose->color, QColor(Qt::darkCyan));
  // The link runs both ways: the row holds the address of its drawing and the drawing holds the
  // address of its row. A choice made in the map view needs the second one to find the row.
  EXPECT_EQ(chargerPose->data(MapFeatureRowDataKey).toULongLong(),
            qulonglong(quintptr(childNamed(charger, "pose"))));
  // Drawings are nested as pose, charger, section, map-feature group. In Qt a hidden parent item
  // hides its children, so hiding one item of this chain takes all below it off the map.
  EXPECT_EQ(chargerPose->parentItem(), linkedItem(charger));
  EXPECT_EQ(linkedItem(charger)->parentItem(), linkedItem(section("Chargers")));
  EXPECT_EQ(linkedItem(section("Chargers"))->parentItem(), group);

  QTreeWidgetItem* elevator = childNamed(section("Elevators"), "Elevator[0]");
  // Four corners and the repeated first one are the 5 points. The ring runs from (2,2) to (3,2) to
  // (3,3), counter-clockwise with y pointing up, hence the arrow.
  EXPECT_EQ(childNamed(elevator, "shape")->text(1), "5 pts, 1.00 m² ⟲");
  // The ring itself carries no device: the stand point and the deviceId come from the point
  // feature at (2.5, 2.5), which lies inside it. That point has no yaw, which is shown as nan
  // rather than as 0.
  EXPECT_EQ(childNamed(elevator, "standPoint")->text(1), "(2.500, 2.500, nan)");
  EXPECT_EQ(childNamed(elevator, "deviceId")->text(1), "lift-1");
  EXPECT_EQ(childNamed(elevator, "detectionEnabled")->text(1), "FALSE");
  auto* shape = dynamic_cast<QGraphicsPolygonItem*>(linkedItem(childNamed(elevator, "shape")));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->pen().color(), QColor(Qt::darkYellow));
  // A cosmetic pen keeps its width in screen pixels at any zoom. With a pen in scene units, one
  // unit would be a metre wide on this map.
  EXPECT_TRUE(shape->pen().isCosmetic());
  // The expected alpha is passed through a QColor too, since QColor stores its channels as
  // integers and a value read back need not equal the number put in.
  EXPECT_EQ(shape->brush().color().alphaF(), QColor::fromRgbF(0, 0, 0, 0.2).alphaF());

  QTreeWidgetItem* door = childNamed(section("IOT areas"), "IOT area[0]");
  // The region's "mac" property is what the deviceId row shows. The subtype keeps the written word
  // with its number after it.
  EXPECT_EQ(childNamed(door, "deviceId")->text(1), "m1");
  EXPECT_EQ(childNamed(door, "subtype")->text(1), "stay_notice (2)");

  QTreeWidgetItem* rackArea = childNamed(section("Rack areas"), "Rack area[0]");
  // The patrol line runs from (1.5, 5.5) to (3.5, 5.5), 2 m inside the rack ring. Unlike a ring it
  // is open, so its length is given and no area.
  EXPECT_EQ(childNamed(rackArea, "patrolPath")->text(1), "2 pts, 2.00 m");
  QTreeWidgetItem* racks = childNamed(rackArea, "racks");
  EXPECT_FALSE(racks->isExpanded());
  QTreeWidgetItem* rack = childNamed(racks, "Rack[0]");
  EXPECT_EQ(childNamed(rack, "pose")->text(1), "(2.000, 6.000, 1.571)");
  // The drawings skip levels the rows have: the rack's pose hangs directly below the rack area's
  // item, although the "racks" and "Rack[0]" rows stand between them in the tree.
  EXPECT_EQ(linkedItem(childNamed(rack, "pose"))->parentItem(), linkedItem(rackArea));

  QTreeWidgetItem* polylines = section("Polylines");
  bool wallFound = false;
  for (int i = 0; i < polylines->childCount(); ++i) {
    QTreeWidgetItem* row = polylines->child(i);
    // The wall is found by its text, 3 m along y = 9 and 0.5 m up, so the test does not depend on
    // its place among the polylines. The flag afterwards catches the case where no row matched and
    // the checks inside never ran.
    if (childNamed(row, "polyline")->text(1) == "3 pts, 3.50 m") {
      wallFound = true;
      auto* path = dynamic_cast<QGraphicsPathItem*>(linkedItem(childNamed(row, "polyline")));
      ASSERT_NE(path, nullptr);
      EXPECT_EQ(path->pen().color(), QColor(Qt::darkCyan));
      // Qt fills an open path as if its ends were joined, so a brush here would paint a triangle
      // between the wall's three points.
      EXPECT_EQ(path->brush().style(), Qt::NoBrush);
    }
  }
  EXPECT_TRUE(wallFound);

  QTreeWidgetItem* polygons = section("Polygons");
  QStringList areas;
  for (int i = 0; i < polygons->childCount(); ++i) {
    areas << childNamed(polygons->child(i), "area")->text(1);
  }
  // The clockwise arrow belongs to "cw", whose ring goes up from (0,3) to (0,4) first; the 4 m²
  // belong to the 2 m by 2 m "keepout".
  EXPECT_TRUE(areas.contains("5 pts, 1.00 m² ⟳")) << areas.join('|').toStdString();
  EXPECT_TRUE(areas.contains("5 pts, 4.00 m² ⟲")) << areas.join('|').toStdString();
  // One area is added for each child, so an index into the list is also a child index. If the text
  // is missing, indexOf gives -1 and child(-1) is null, which the assertion reports.
  QTreeWidgetItem* slow = polygons->child(areas.indexOf("5 pts, 1.00 m² ⟲"));
  ASSERT_NE(slow, nullptr);

  QTreeWidgetItem* points = section("Points");
  QStringList distances;
  QStringList barcodes;
  for (int i = 0; i < points->childCount(); ++i) {
    QTreeWidgetItem* row = points->child(i);
    // The rows of a point differ with its type, so they are searched by name here; childNamed
    // would record a failure for each point that lacks the row.
    for (int c = 0; c < row->childCount(); ++c) {
      if (row->child(c)->text(0) == "Dist. to exclusive zone") {
        distances << row->child(c)->text(1);
      } else if (row->child(c)->text(0) == "barcodeId") {
        barcodes << row->child(c)->text(1);
      }
    }
  }
  // d1 at (7,7) is inside the zone and reads 0; d2 at (9,7) is 1 m right of its edge at x = 8. Two
  // entries also mean that no other point lists a distance.
  EXPECT_EQ(distances, QStringList({"0", "1"}));
  EXPECT_EQ(barcodes, QStringList({"B-7"}));
}

TEST_F(MapPageTest, RowsShowAndHideTheirFeatures) {
  loadFeatureMap(model);
  QTreeWidgetItem* iotAreas = section("IOT areas");
  ASSERT_EQ(iotAreas->childCount(), 2);
  // Both drawings are looked up once and asked again after each change, so the test relies on
  // check changes leaving the items in place instead of drawing them anew.
  QGraphicsItem* firstShape = linkedItem(childNamed(iotAreas->child(0), "shape"));
  QGraphicsItem* secondShape = linkedItem(childNamed(iotAreas->child(1), "shape"));
  ASSERT_TRUE(firstShape->isVisible() && secondShape->isVisible());

  iotAreas->child(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_TRUE(firstShape->isVisible());
  EXPECT_FALSE(secondShape->isVisible());
  // The second row is checked again first, so that the section starts from a state where both are
  // shown. isVisible also turns false when an ancestor is hidden, so it covers either way of
  // hiding a whole section.
  iotAreas->child(1)->setCheckState(0, Qt::Checked);
  iotAreas->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(firstShape->isVisible());
  EXPECT_FALSE(secondShape->isVisible());
  iotAreas->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(secondShape->isVisible());

  // A frame change to no frame empties the tree and deletes the drawings.
  const int drawn = group->childItems().size();
  // One item for each feature section: nine sections are listed, and "Basic Properties" and "Map
  // Info" draw nothing.
  EXPECT_EQ(drawn, 7);
  model.setBagMaps(nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_TRUE(group->childItems().isEmpty());
}

TEST_F(MapPageTest, SameMessageAndCostmapKeepTheTreeAndItsChecks) {
  loadFeatureMap(model);
  const quor_msgs::MapInfoConstPtr message = model.routerAtlas->mapInfoMessage();
  const std::shared_ptr<quor::Costmap2D> costmap = model.routerAtlas->inflatedStaticCostmap();
  const int measured = page.logic()->freeRegionMeasurements();
  // Loading the map has measured once already. The later checks count from this value.
  EXPECT_EQ(measured, 1);
  QTreeWidgetItem* chargers = section("Chargers");
  // The unchecked box is the mark that tells a kept tree from a new one, since a rebuild checks
  // all rows. Comparing the row's address alone could mislead if a new row were allocated at the
  // old address.
  chargers->setCheckState(0, Qt::Unchecked);
  page.logic()->rebuild(message, telvor_gui::kMapInfoFormatLatest, costmap);
  EXPECT_EQ(section("Chargers"), chargers);
  EXPECT_EQ(chargers->checkState(0), Qt::Unchecked);

  // Another message object over the same costmap rebuilds, all checked; an
  // old layout shows no uid and no versions.
  auto copy = boost::make_shared<quor_msgs::MapInfo>(*message);
  page.logic()->rebuild(copy, telvor_gui::kMapInfoFormatV1, costmap);
  EXPECT_EQ(section("Chargers")->checkState(0), Qt::Checked);
  EXPECT_EQ(value("Basic Properties", "message format"), "old v1");
  EXPECT_EQ(value("Basic Properties", "uid"), "N/A");
  EXPECT_EQ(value("Basic Properties", "map_version"), "N/A");
  EXPECT_EQ(value("Basic Properties", "overlays_version"), "N/A");
  // Only the message changed: the free region is not measured again.
  EXPECT_EQ(page.logic()->freeRegionMeasurements(), measured);
  // Kept to compare with the count shown after the costmap has been taken away and given back.
  const QString reachable = value("Basic Properties", "reachable pixels");
  EXPECT_NE(reachable, "N/A");

  // Overlays that do not parse leave the basic properties and the parser's
  // reason; without a costmap, and on an empty grid, the reachable rows
  // have no value.
  auto broken = boost::make_shared<quor_msgs::MapInfo>(*message);
  // The parser reads '{' at column 1 and the word "not" at columns 2 to 4; the column it reports
  // is that of the last character of the bad word.
  broken->overlays = "{not json";
  broken->width = 0;
  page.logic()->rebuild(broken, telvor_gui::kMapInfoFormatLatest, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(section("Map Info")->text(1),
            "not parsed: string or '}' expected near 'not' (line 1, column 4)");
  EXPECT_EQ(section("Map Info")->childCount(), 0);
  EXPECT_EQ(value("Basic Properties", "reachable pixels"), "N/A");
  EXPECT_EQ(value("Basic Properties", "reachable area"), "N/A");
  EXPECT_EQ(value("Basic Properties", "reachable ratio"), "N/A");
  page.logic()->rebuild(copy, telvor_gui::kMapInfoFormatLatest, costmap);
  EXPECT_EQ(value("Basic Properties", "reachable pixels"), reachable);
  // The costmap changed twice, to none and back again, and each change cost a measurement. The
  // count is remembered for the last costmap alone, so returning to an earlier one measures again.
  EXPECT_EQ(page.logic()->freeRegionMeasurements(), measured + 2);
  auto emptyGrid = boost::make_shared<quor_msgs::MapInfo>(*message);
  emptyGrid->width = 0;
  // The same costmap is passed with a message of width 0. The pixel count comes from the costmap
  // and stays, while the total and the ratio go by the message's grid, and a ratio to 0 cells is
  // not formed.
  page.logic()->rebuild(emptyGrid, telvor_gui::kMapInfoFormatLatest, costmap);
  EXPECT_EQ(value("Basic Properties", "total pixels"), "0");
  EXPECT_NE(value("Basic Properties", "reachable pixels"), "N/A");
  EXPECT_EQ(value("Basic Properties", "reachable ratio"), "N/A");
}

TEST_F(MapPageTest, FeaturePosesStartPlanningRuns) {
  loadFeatureMap(model);
  QTreeWidgetItem* charger = childNamed(section("Chargers"), "Charger[0]");
  QTreeWidgetItem* pose = childNamed(charger, "pose");
  // contextMenu builds the menu and hands it over without showing it, so the test can read and
  // trigger the entries without a blocking popup.
  std::unique_ptr<QMenu> menu = page.logic()->contextMenu(pointOf(pose));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(menu.get()), QStringList({"Copy field=value", "Copy field name", "Zoom to",
                                                  "Plan from", "Plan to"}));
  QStringList planning;
  // The texts are checked straight after each trigger, so the signal has to arrive before the
  // trigger returns.
  QObject::connect(&model, &DataCenter::routePlanningEnded, &page,
                   [&planning](const QString& text) { planning << text; });
  trigger(menu.get(), "Plan from");
  ASSERT_TRUE(bool(model.startPose));
  EXPECT_FLOAT_EQ(model.startPose.value.x, 1.0f);
  // Setting a start attempts a run at once. With no end chosen yet that run ends with this
  // message, and the start stays set for the next attempt.
  EXPECT_EQ(planning, QStringList({"No end pose set."}));

  QTreeWidgetItem* points = section("Points");
  QTreeWidgetItem* dispatch = nullptr;
  for (int i = 0; i < points->childCount() && dispatch == nullptr; ++i) {
    // The distance is the third row of a dispatch point, hence the check for more than two
    // children. The first match is d1, as the end pose at x = 7 confirms below.
    if (points->child(i)->childCount() > 2 &&
        points->child(i)->child(2)->text(0) == "Dist. to exclusive zone") {
      dispatch = points->child(i);
    }
  }
  ASSERT_NE(dispatch, nullptr);
  // Assigning the new menu destroys the previous one along with its actions.
  menu = page.logic()->contextMenu(pointOf(childNamed(dispatch, "pose")));
  trigger(menu.get(), "Plan to");
  ASSERT_TRUE(bool(model.endPose));
  EXPECT_FLOAT_EQ(model.endPose.value.x, 7.0f);
  // The start at (1,1) and the end at (7,7) lie on opposite sides of a wall that crosses the whole
  // map. The test therefore asks that a run ended and left results, not that a route was found,
  // and leaves the text unread.
  ASSERT_EQ(planning.size(), 2);
  EXPECT_FALSE(model.routeResults.empty());

  // Group rows offer no zoom; the type sections offer show/hide by types.
  menu = page.logic()->contextMenu(pointOf(charger));
  EXPECT_FALSE(actionTexts(menu.get()).contains("Zoom to"));
  menu = page.logic()->contextMenu(pointOf(section("Polygons")));
  EXPECT_TRUE(actionTexts(menu.get()).contains("Show/Hide by types..."));

  menu = page.logic()->contextMenu(pointOf(pose));
  trigger(menu.get(), "Zoom to");
  QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
  EXPECT_TRUE(shown.contains(QPointF(1.0, 1.0)));
  // Containing the point proves little, since a view of the whole 10 m map would too; a width
  // below 5 m shows that the view zoomed in.
  EXPECT_LT(shown.width(), 5.0);

  // A double click on a shape row fits the view to the shape; on a group
  // row it does nothing.
  QTreeWidgetItem* rackArea = childNamed(section("Rack areas"), "Rack area[0]");
  // The signal is emitted directly in place of a simulated mouse click. The rack ring spans x from
  // 1 to 4 and y from 5 to 8, which is the rectangle of 3 m by 3 m expected below.
  emit tree->itemDoubleClicked(childNamed(rackArea, "area"), 1);
  shown = view.mapToScene(view.viewport()->rect()).boundingRect();
  EXPECT_TRUE(shown.contains(QRectF(1.0, 5.0, 3.0, 3.0)));
  emit tree->itemDoubleClicked(rackArea, 0);
  EXPECT_EQ(view.mapToScene(view.viewport()->rect()).boundingRect(), shown);

  // A feature chosen in the map view's menu becomes the current row.
  emit view.mapInfoTreeWidgetItemSelected(pose);
  EXPECT_EQ(tree->currentItem(), pose);
}

TEST_F(MapPageTest, ShowHideByTypesOffersEachTypeWithItsState) {
  loadFeatureMap(model);
  QTreeWidgetItem* polygons = section("Polygons");
  std::vector<QTreeWidgetItem*> slowZones;
  for (int i = 0; i < polygons->childCount(); ++i) {
    // The type row ends with its number in brackets. Matching the opening bracket too keeps a type
    // such as 12 from passing for 2.
    if (childNamed(polygons->child(i), "type")->text(1).endsWith("(2)")) {
      slowZones.push_back(polygons->child(i));
    }
  }
  ASSERT_EQ(slowZones.size(), 2u);
  EXPECT_EQ(childNamed(slowZones[0], "speedLimit")->text(1), "0.3");
  // One of the two slow zones is hidden through its area row, which leaves the type neither fully
  // shown nor fully hidden.
  childNamed(slowZones[1], "area")->setCheckState(0, Qt::Unchecked);
  const QString slowKey = childNamed(slowZones[0], "type")->text(1);

  QStringList entries;
  QString title;
  // Starts as Checked, so that a dialog without the slow zone entry fails the check for
  // PartiallyChecked below.
  Qt::CheckState slowState = Qt::Checked;
  // Queued before the call, because showHideByTypes opens the dialog and returns only after it is
  // answered. The handler copies what it needs into locals, which are checked once the dialog has
  // closed.
  prompter.queueDialog([&](QDialog& dialog) {
    title = dialog.windowTitle();
    QListWidget* list = dialog.findChild<QListWidget*>();
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
      entries << list->item(i)->text();
      // An entry reads as the type, a colon and the number of features. Including the colon in the
      // prefix keeps a longer type name from matching.
      if (list->item(i)->text().startsWith(slowKey + ":")) {
        slowState = list->item(i)->checkState();
      }
    }
    dialog.accept();
    return int(QDialog::Accepted);
  });
  page.logic()->showHideByTypes(polygons);
  // Shows that the dialog was really opened; without it the handler would never have run.
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_EQ(title, "Show/Hide by types");
  QStringList sorted = entries;
  sorted.sort();
  EXPECT_EQ(entries, sorted);
  EXPECT_TRUE(entries.contains(slowKey + ": 2"));
  EXPECT_EQ(slowState, Qt::PartiallyChecked);
  // Accepted as it stood: the partly checked type is hidden, the others
  // stay shown.
  for (QTreeWidgetItem* zone : slowZones) {
    EXPECT_EQ(childNamed(zone, "area")->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(linkedItem(childNamed(zone, "area"))->isVisible());
  }
  for (int i = 0; i < polygons->childCount(); ++i) {
    if (std::find(slowZones.begin(), slowZones.end(), polygons->child(i)) == slowZones.end()) {
      EXPECT_TRUE(linkedItem(childNamed(polygons->child(i), "area"))->isVisible());
    }
  }

  // A cancelled dialog changes nothing.
  prompter.queueDialog([](QDialog& dialog) {
    dialog.reject();
    return int(QDialog::Rejected);
  });
  page.logic()->showHideByTypes(polygons);
  EXPECT_EQ(childNamed(slowZones[0], "area")->checkState(0), Qt::Unchecked);
}

TEST_F(MapPageTest, CopyOverlayGeoJson) {
  QAction* copy = page.findChild<QAction*>("copyOverlayGeoJsonAction");
  // Triggered before a map is loaded. Its warning is the first prompt checked at the end of the
  // test.
  copy->trigger();
  loadFeatureMap(model);
  // Emptied so that the text read next can only come from the copy.
  QGuiApplication::clipboard()->clear();
  copy->trigger();
  const QString text = QGuiApplication::clipboard()->text();
  // Either member may come first, so the test does not fix the order in which the overlays are
  // written.
  EXPECT_TRUE(text.startsWith(R"({"type": "FeatureCollection")") ||
              text.startsWith(R"({"features": )"))
      << text.left(60).toStdString();
  EXPECT_TRUE(text.contains("dock A"));

  auto withoutOverlays = boost::make_shared<quor_msgs::MapInfo>();
  // The message field named overlays holds the whole map info document. Here that document parses
  // but has no "overlays" member of its own, which is a different case from having no message.
  withoutOverlays->overlays = R"({"name": "lab"})";
  model.routerAtlas->setMapInfo(withoutOverlays);
  copy->trigger();
  // Three copies and two prompts: the successful one in the middle raised none.
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[0].title, "Copy GeoJSON...");
  EXPECT_EQ(prompter.asked()[0].text, "No MapInfo data found.");
  EXPECT_EQ(prompter.asked()[1].title, "Copy GeoJSON...");
  EXPECT_EQ(prompter.asked()[1].text, "No overlays data found.");
}

// Ordinary overlays are copied as the parser writes them again, as they
// always were; a NUL byte the parser skips does not hide them, overlays
// that are no object or array are not found, and a document the parser
// refuses is refused in the words of the "Map Info" row.
TEST_F(MapPageTest, CopyOverlayGeoJsonWritesOrdinaryOverlaysAgainAsTheParserDoes) {
  QAction* copy = page.findChild<QAction*>("copyOverlayGeoJsonAction");
  // A refused document gives its own warning; the other failing cases leave the default. A null
  // QString marks a failing case, and is told apart from an empty text by isNull.
  struct Case {
    const char* why;
    std::string document;
    QString copied;  // null: nothing copied, a warning shown
    QString warning = QStringLiteral("No overlays data found.");
  };
  // In the first case "type" keeps its first place but takes its last value, "x", and -0 and 1e2
  // come out as 0 and 100.0. The NUL case needs the s suffix, as a plain literal would be cut at
  // its first NUL. Columns count from 1 to the last character read: in {"overlays":{"a":tru}} the
  // value starts at 18 and the u stands at 20.
  const Case cases[] = {
      {"members in their order, a name given twice once, reals with 17 digits",
       R"({"name":"n","overlays":{"type":"FeatureCollection","features":[{"id":"a",)"
       R"("c":[0.1,2,-0,1e2]}],"type":"x"}})",
       R"({"type": "x", "features": [{"id": "a", "c": [0.10000000000000001, 2, 0, 100.0]}]})"},
      {"escapes decoded, other characters kept", R"({"overlays":{"n\u0061me":"\u00e9\/\n€"}})",
       R"({"name": "é/\n€"})"},
      {"a NUL byte the parser skips", "{\"overlays\":{\"a\":[1\0,true\0]}}"s,
       R"({"a": [1, true]})"},
      {"overlays an array", R"({"overlays":[1]})", "[1]"},
      {"overlays null", R"({"overlays":null})", QString()},
      {"overlays a string", R"({"overlays":"{}"})", QString()},
      {"a document the parser refuses", R"({"overlays":{"a":tru}})", QString(),
       "not parsed: invalid token near 'tru' (line 1, column 20)"},
      {"a document cut short", R"({"overlays":{"a":[1,2)", QString(),
       "not parsed: ']' expected near end of file (line 1, column 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto message = boost::make_shared<quor_msgs::MapInfo>();
    message->overlays = c.document;
    model.routerAtlas->setMapInfo(message);
    // A known text shows whether the copy wrote to the clipboard at all: it must survive each
    // failing case.
    QGuiApplication::clipboard()->setText("before");
    // The prompter keeps the prompts of all earlier cases, so each case compares with the number
    // before it.
    const size_t asked = prompter.asked().size();
    copy->trigger();
    if (c.copied.isNull()) {
      ASSERT_EQ(prompter.asked().size(), asked + 1);
      EXPECT_EQ(prompter.asked().back().text, c.warning);
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
      page.logic()->rebuild(message, telvor_gui::kMapInfoFormatLatest, nullptr);
      // Overlays that are null or a string sit in a document that parses, so the "Map Info" row
      // has no reason to show. Just the refused documents must read the same in both places.
      if (c.warning != "No overlays data found.") {
        EXPECT_EQ(section("Map Info")->text(1), c.warning);
      }
    } else {
      EXPECT_EQ(prompter.asked().size(), asked);
      EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    }
  }
}

// Overlays past what the parser writes again within a second are copied as
// the document writes them, without the NUL bytes the parser skips, and
// only when the whole document parses.
TEST_F(MapPageTest, CopyOverlayGeoJsonCopiesLargeOverlaysAsWritten) {
  QAction* copy = page.findChild<QAction*>("copyOverlayGeoJsonAction");
  std::string features;
  // Grows the list past 5 MiB. The escaped letter in the property name would come out decoded if
  // the parser wrote the text again, so it shows that the text was copied as it stands.
  for (int i = 0; features.size() < (size_t(5) << 20); ++i) {
    features += (i ? "," : "") + point("p" + std::to_string(i), R"({"type":"25","n\u0061me":"é"})",
                                       ("[" + std::to_string(i) + ".25,1]").c_str());
  }
  // "features" is given a second time, with a NUL inside. Written again by the parser, the two
  // would become one; copied as written, both stay and just the NUL is dropped. The s suffix keeps
  // the literal whole past that NUL.
  const std::string overlays =
      R"({"type":"FeatureCollection","features":[)" + features + "],\"features\":[1\0,2]}"s;
  // Resets the clipboard along with the document, so that "before" afterwards means this document
  // was not copied.
  const auto setDocument = [this](const std::string& document) {
    auto message = boost::make_shared<quor_msgs::MapInfo>();
    message->overlays = document;
    model.routerAtlas->setMapInfo(message);
    QGuiApplication::clipboard()->setText("before");
  };
  setDocument(R"({"name":"site","overlays":)" + overlays + R"(,"uid":"u"})");
  copy->trigger();
  std::string expected = overlays;
  expected.erase(expected.find('\0'), 1);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);

  // A fault past the overlays, and the document is not copied: the warning
  // gives the parser's reason as the "Map Info" row gives it.
  const std::string refused = R"({"name":"site","overlays":)" + overlays + R"(,"uid":tru})";
  setDocument(refused);
  copy->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  // The column depends on the length of the generated text, so the fixed beginning is compared
  // here and the whole text against the row below.
  EXPECT_TRUE(
      prompter.asked()[0].text.startsWith("not parsed: invalid token near 'tru' (line 1, column "))
      << prompter.asked()[0].text.toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  page.logic()->rebuild(model.routerAtlas->mapInfoMessage(), telvor_gui::kMapInfoFormatLatest,
                        nullptr);
  EXPECT_EQ(section("Map Info")->text(1), prompter.asked()[0].text);

  // Overlays that are no object or array are not found.
  setDocument(R"({"name":"site","overlays":"x","uid":")" + std::string(size_t(5) << 20, 'u') +
              R"("})");
  copy->trigger();
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "No overlays data found.");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  // Cancelled at its first report: nothing is copied, nothing said.
  setDocument(R"({"name":"site","overlays":)" + overlays + "}");
  // The timer can fire only once events are handled, which happens inside the copy while its
  // progress dialog is up. If no dialog were found, the copy would go through and the clipboard
  // check below would fail.
  QTimer::singleShot(0, &page, [this] {
    if (auto* dialog = page.findChild<QProgressDialog*>()) {
      dialog->cancel();
    }
  });
  copy->trigger();
  EXPECT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(MapInfoUiLogic, LargestFreeRegionCountsInnerCellsOnly) {
  struct Case {
    const char* why;
    std::vector<std::string> rows;
    int64_t count;
  };
  // In the third case the inner cells are columns 1 to 4 of two rows. Column 3 is inscribed and
  // blocks, which leaves columns 1 and 2, 4 cells, on the left and column 4, 2 cells, on the
  // right. A grid two cells wide is all border.
  const Case cases[] = {
      {"open map: all but the border", {".....", ".....", ".....", "....."}, 6},
      {"a wall splits it", {".......", "...#...", "...#...", "...#...", "......."}, 6},
      {"inscribed cost blocks, 252 does not", {"......", ".c.i..", ".c.i..", "......"}, 4},
      {"free cells only on the border", {"....", ".##.", ".##.", "...."}, 0},
      {"diagonal neighbours do not join", {".....", ".#.#.", "..#..", ".#.#.", "....."}, 1},
      {"two cells wide", {"..", ".."}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Some<int64_t> count = MapInfoUiLogic::largestFreeRegion(costmapOf(c.rows).get());
    ASSERT_TRUE(bool(count));
    EXPECT_EQ(count.value, c.count);
  }
  // No costmap and a resolution of 0 give no value, while a costmap of no cells gives a count of
  // 0. The fallback of -1 keeps a missing value from passing for that 0.
  EXPECT_FALSE(bool(MapInfoUiLogic::largestFreeRegion(nullptr)));
  const quor::Costmap2D noResolution(10, 10, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_FALSE(bool(MapInfoUiLogic::largestFreeRegion(&noResolution)));
  const quor::Costmap2D empty(0, 0, 0.05f, 0.0f, 0.0f, 0);
  EXPECT_EQ(MapInfoUiLogic::largestFreeRegion(&empty).valueOr(-1), 0);
}

// The count a flood fill gives, cell by cell: what the page counted
// before it counted stretches of rows.
int64_t floodFilledLargestRegion(const quor::Costmap2D& costmap) {
  const int width = costmap.sizeX();
  const int height = costmap.sizeY();
  std::vector<bool> done(size_t(width) * size_t(height), false);
  // The border test comes first and stops the expression there, so neighbours can be asked about
  // without reading outside the grid. The border itself is never open, and costs from 253 up
  // block.
  const auto open = [&](int x, int y) {
    return x > 0 && y > 0 && x < width - 1 && y < height - 1 &&
           !done[size_t(y) * size_t(width) + size_t(x)] && costmap.getCost(x, y) < 253;
  };
  int64_t largest = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!open(x, y)) {
        continue;
      }
      int64_t count = 0;
      std::vector<std::pair<int, int>> stack = {{x, y}};
      // A cell is marked when it is pushed, not when it is popped. Otherwise two neighbours could
      // both push it and it would be counted twice.
      done[size_t(y) * size_t(width) + size_t(x)] = true;
      while (!stack.empty()) {
        // Copied out by value, because pop_back on the next line destroys the element a reference
        // would point to.
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& [nx, ny] :
             {std::pair<int, int>{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}}) {
          if (open(nx, ny)) {
            done[size_t(ny) * size_t(width) + size_t(nx)] = true;
            stack.push_back({nx, ny});
          }
        }
      }
      largest = std::max(largest, count);
    }
  }
  return largest;
}

// Regions that split and join again, meet only at corners, or reach the
// border, and widths that are not a multiple of the eight cells the count
// reads at a time.
TEST(MapInfoUiLogic, LargestFreeRegionJoinsWhatTouchesAndOnlyThat) {
  struct Case {
    const char* why;
    std::vector<std::string> rows;
    int64_t count;
  };
  // In the last case the inner cells of row 1 are cut at columns 7 and 15, and those of row 2 at
  // column 8. Columns 1 to 6 and 1 to 7 join on the left to 13 cells. On the right, 8 to 14 and 16
  // to 19 both touch 9 to 19 below them: 7 + 4 + 11 = 22.
  const Case cases[] = {
      {"a U joined at its foot", {"#######", "#.#.#.#", "#.#.#.#", "#.....#", "#######"}, 11},
      {"a U joined at its top", {"#######", "#.....#", "#.#.#.#", "#.#.#.#", "#######"}, 11},
      {"a comb whose teeth join one by one",
       {"###########", "#.#.#.#.#.#", "#.#.#.#.#.#", "#.........#", "###########"},
       19},
      {"the larger of two regions",
       {"#########", "#..#....#", "#..#....#", "#..######", "#########"},
       8},
      {"corners only", {"#####", "#.#.#", "##.##", "#.#.#", "#####"}, 1},
      {"a ring round a blocked centre",
       {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"},
       16},
      {"a spiral",
       {"#########", "#.......#", "#######.#", "#.....#.#", "#.###.#.#", "#.#...#.#", "#.#####.#",
        "#.......#", "#########"},
       31},
      {"a region reaching the border joins nothing through it",
       {"..........", ".#.####.#.", ".#.####.#.", ".#.####.#.", ".........."},
       3},
      {"nothing free", {"####", "####", "####", "####"}, 0},
      {"a single free cell", {"###", "#.#", "###"}, 1},
      {"one long row, 37 cells",
       {std::string(37, '.'), std::string(37, '.'), std::string(37, '.')},
       35},
      {"stretches across the eight-cell words",
       {std::string(21, '.'), ".......#.......#.....", "........#...........",
        std::string(21, '.')},
       22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::shared_ptr<quor::Costmap2D> costmap = costmapOf(c.rows);
    // The flood fill is held to the hand count first, since the random grids below take it as
    // their reference.
    EXPECT_EQ(floodFilledLargestRegion(*costmap), c.count);
    EXPECT_EQ(MapInfoUiLogic::largestFreeRegion(costmap.get()).valueOr(-1), c.count);
  }
}

// Random grids of every density and of widths round the eight cells read
// at a time count as the flood fill does.
TEST(MapInfoUiLogic, LargestFreeRegionCountsAsAFloodFillOnRandomGrids) {
  // The seed is fixed, and the numbers are reduced with % instead of a standard distribution,
  // whose results may differ between libraries, so the same grids come up on each run.
  std::mt19937 random(2);
  for (int round = 0; round < 400; ++round) {
    // Widths run from 3 to 42 and heights from 3 to 32, so there is at least one inner cell. The
    // share of blocked cells runs from 0 to 79 percent.
    const int width = 3 + int(random() % 40);
    const int height = 3 + int(random() % 30);
    const int blockedPercent = int(random() % 80);
    auto costmap = std::make_shared<quor::Costmap2D>(width, height, 0.05f, 0.0f, 0.0f, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool isBlocked = int(random() % 100) < blockedPercent;
        // Blocked cells take 253, 254 or 255 and free ones 0 to 252, so both sides of the limit
        // between them are drawn.
        costmap->setCost(x, y, uint8_t(isBlocked ? 253 + random() % 3 : random() % 253));
      }
    }
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", round " << round);
    EXPECT_EQ(MapInfoUiLogic::largestFreeRegion(costmap.get()).valueOr(-1),
              floodFilledLargestRegion(*costmap));
  }
}

TEST(MapInfoUiLogic, DistanceToExclusiveZone) {
  const std::string zone = R"({"type":"Feature","id":"z","properties":{"regionType":"10"},)"
                           R"("geometry":{"type":"Polygon","coordinates":)"
                           R"([[[0,0],[2,0],[2,2],[0,2],[0,0]]]}})";
  const sp<quor::MapInfo> withZone = quor::MapInfo::makeWithStringSlice(
      StringSlice(R"({"overlays":{"type":"FeatureCollection","features":[)" + zone + "]}}"));
  const sp<quor::MapInfo> withoutZone = quor::MapInfo::makeWithStringSlice(
      StringSlice(std::string(R"({"overlays":{"type":"FeatureCollection","features":[]}})")));
  ASSERT_TRUE(withZone && withoutZone);
  // The zone is the square from 0 to 2. Inside it the distance is 0, at x = 5 it is 5 - 2 = 3, and
  // at x = -1 it is 1. No distance is negative, so the fallback of -1 shows a missing value.
  // Without a zone there is no value at all, rather than 0.
  EXPECT_EQ(MapInfoUiLogic::distanceToExclusiveZone(*withZone, {1, 1}).valueOr(-1), 0.0f);
  EXPECT_FLOAT_EQ(MapInfoUiLogic::distanceToExclusiveZone(*withZone, {5, 1}).valueOr(-1), 3.0f);
  EXPECT_FLOAT_EQ(MapInfoUiLogic::distanceToExclusiveZone(*withZone, {-1, 1}).valueOr(-1), 1.0f);
  EXPECT_FALSE(bool(MapInfoUiLogic::distanceToExclusiveZone(*withoutZone, {1, 1})));
}

// The reachable cells are counted on the inflated static costmap: the
// ratio sets them against that costmap's cells, and says so when the
// message describes a grid of another size (a later "/map" of another
// size under the same "/map/info").
TEST_F(MapPageTest, ReachableRatioSetsTheCountAgainstTheGridItWasCountedOn) {
  // 5 x 4 cells, all free: the 3 x 2 inside count, the border never does.
  const std::shared_ptr<quor::Costmap2D> costmap = costmapOf({".....", ".....", ".....", "....."});
  struct Case {
    const char* why;
    int32_t width;
    int32_t height;
    const char* ratio;
  };
  // 6 of the costmap's 20 cells are 30 percent whatever size the message gives. The 4*5 case has
  // the same number of cells, so the two grids must be compared by width and height, not by their
  // product.
  const Case cases[] = {
      {"the costmap's own grid", 5, 4, "30.00%"},
      {"a larger grid", 16000, 16000, "30.00% of the costmap's 5*4 cells, not 16000*16000"},
      {"as many cells in another shape", 4, 5, "30.00% of the costmap's 5*4 cells, not 4*5"},
      {"an empty grid", 0, 4, "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new message each time makes the page rebuild, while the costmap and with it the count of 6
    // stay the same.
    page.logic()->rebuild(telvor_test::mapInfoMsg("m", "u", 0.05f, c.width, c.height, 0, 0),
                          telvor_gui::kMapInfoFormatLatest, costmap);
    EXPECT_EQ(value("Basic Properties", "reachable pixels"), "6");
    EXPECT_EQ(value("Basic Properties", "reachable ratio"), c.ratio);
  }
}

// A map of more features than the page takes: the first ones are parsed,
// listed and drawn, and the "Map Info" row says how many of all; a long
// overlays text is shown cut and copied whole. Only a cut list gives its
// rows one height (a map shown after it measures its rows again).
TEST_F(MapPageTest, AMapOfMoreFeaturesThanTheBoundListsAndDrawsItsFirst) {
  const size_t bound = MapInfoUiLogic::kMaxMapFeatures;
  struct Case {
    size_t features;
    const char* name;  // of the features member, as written
    QString leftOut;
  };
  const QString firstOfMore =
      QStringLiteral("first %1 of %2 features shown").arg(bound).arg(bound + 1);
  // Exactly the bound is not cut, one more is. The third case spells the member name with a JSON
  // escape that decodes to "features". The last case repeats the first after a cut list, to show
  // that the note and the uniform row height are taken back.
  const Case cases[] = {
      {bound, "features", QString()},
      {bound + 1, "features", firstOfMore},
      {bound + 1, "f\\u0065atures", firstOfMore},
      {bound, "features", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    SCOPED_TRACE(c.name);
    std::string features;
    for (size_t i = 0; i < c.features; ++i) {
      features += (i ? "," : "") + point("p" + std::to_string(i), R"({"type":"25"})",
                                         ("[" + std::to_string(i) + ",1]").c_str());
    }
    const std::string document =
        R"({"name":"site","overlays":{")" + std::string(c.name) + R"(":[)" + features + "]}}";
    page.logic()->rebuild(telvor_test::mapInfoMsg("m", "u", 0.05f, 4, 4, 0, 0, document),
                          telvor_gui::kMapInfoFormatLatest, nullptr);
    EXPECT_EQ(section("Map Info")->text(1), c.leftOut);
    EXPECT_EQ(tree->uniformRowHeights(), !c.leftOut.isEmpty());
    QTreeWidgetItem* points = section("Points");
    // The same number of rows in all four cases: either all features are there or just the one
    // past the bound is missing.
    ASSERT_EQ(size_t(points->childCount()), bound);
    // Each point lies at x = its index, so the last row at bound - 1 shows that the first features
    // were kept, in their order. A point of this type without a yaw reads 0.000, unlike the
    // elevator's stand point.
    EXPECT_EQ(childNamed(points->child(int(bound) - 1), "pose")->text(1),
              QStringLiteral("(%1.000, 1.000, 0.000)").arg(bound - 1));
    EXPECT_EQ(size_t(linkedItem(points)->childItems().size()), bound);

    const QTreeWidgetItem* overlaysRow = childNamed(section("Basic Properties"), "overlays");
    // The cell gives the full length and then the beginning of the text. The document is plain
    // ASCII, so its size in bytes is also its number of characters.
    EXPECT_TRUE(overlaysRow->text(1).startsWith(
        QStringLiteral("first 4096 of %1 characters shown: {\"name\":\"site\"")
            .arg(document.size())));
    EXPECT_EQ(wholeCellText(overlaysRow, 1), QString::fromStdString(document));
  }
}

// A document of many megabytes is walked while the window handles its
// events (its timers fire), and lists what it always listed: its first
// features, and how many of all.
TEST_F(MapPageTest, ALargeDocumentIsReadWhileTheWindowHandlesItsEvents) {
  const size_t bound = MapInfoUiLogic::kMaxMapFeatures;
  std::string features;
  size_t count = 0;
  // Builds 24 MiB of points and counts them on the way, as the number that fit is not known
  // beforehand and the "Map Info" row must name it.
  while (features.size() < (size_t(24) << 20)) {
    features += (count ? "," : "") + point("p" + std::to_string(count), R"({"type":"25"})",
                                           ("[" + std::to_string(count) + ",1]").c_str());
    ++count;
  }
  const std::string document = R"({"name":"site","overlays":{"features":[)" + features + "]}}";
  int ticks = 0;
  QTimer timer;
  // With an interval of 0 the timer fires whenever events are handled. Nothing in this test runs
  // an event loop, so a tick can only come from inside rebuild.
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start();
  page.logic()->rebuild(telvor_test::mapInfoMsg("m", "u", 0.05f, 4, 4, 0, 0, document),
                        telvor_gui::kMapInfoFormatLatest, nullptr);
  timer.stop();
  EXPECT_GT(ticks, 0);
  // Read straight after the call: although events are handled in between, rebuild returns only
  // when the tree is complete.
  EXPECT_EQ(section("Map Info")->text(1),
            QStringLiteral("first %1 of %2 features shown").arg(bound).arg(count));
  QTreeWidgetItem* points = section("Points");
  ASSERT_EQ(size_t(points->childCount()), bound);
  EXPECT_EQ(childNamed(points->child(int(bound) - 1), "pose")->text(1),
            QStringLiteral("(%1.000, 1.000, 0.000)").arg(bound - 1));
  EXPECT_EQ(size_t(linkedItem(points)->childItems().size()), bound);
}

// A document the parser refuses shows the parser's reason in the "Map Info"
// row and no feature, wherever the fault lies: before the features kept or
// far past them.
TEST_F(MapPageTest, AMapInfoTheParserRefusesShowsItsReasonAndNoFeature) {
  const size_t bound = MapInfoUiLogic::kMaxMapFeatures;
  // Builds a list in which the element at badAt is replaced by the bad text; a badAt equal to the
  // number of features replaces none. The elements are small arrays and no real features, which is
  // enough for cases that fail in the parser.
  const auto document = [](size_t features, size_t badAt, const char* bad) {
    std::string list;
    for (size_t i = 0; i < features; ++i) {
      list += i ? "," : "";
      list += i == badAt ? std::string(bad) : "[" + std::to_string(i) + "]";
    }
    return R"({"name":"site","overlays":{"features":[)" + list + "]}}";
  };
  const std::string whole = document(bound + 2000, bound + 2000, "");
  // Takes off the closing "]}}", so the text ends right after the last element, where the parser
  // wants a ']'. On one line the column it reports is then the length of the text.
  const std::string cutShort = whole.substr(0, whole.size() - 3);
  struct Case {
    const char* why;
    std::string document;
    QString mapInfo;
  };
  // find counts from 0 and columns from 1, and the parser names the last of the three letters, so
  // 3 is added. In the second case the text before the list takes 39 columns and the number 19
  // digits, which gives 58. That number is 2^63, one more than a signed 64-bit integer holds.
  const Case cases[] = {
      {"a bad literal past the bound", document(bound + 2000, bound + 1000, "tru"),
       QStringLiteral("not parsed: invalid token near 'tru' (line 1, column %1)")
           .arg(document(bound + 2000, bound + 1000, "tru").find("tru") + 3)},
      {"an integer too large for the parser in the first feature",
       document(bound + 2000, 0, "9223372036854775808"),
       "not parsed: too big integer near '9223372036854775808' (line 1, column 58)"},
      {"cut short past the bound", cutShort,
       QStringLiteral("not parsed: ']' expected near end of file (line 1, column %1)")
           .arg(cutShort.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    page.logic()->rebuild(telvor_test::mapInfoMsg("m", "u", 0.05f, 4, 4, 0, 0, c.document),
                          telvor_gui::kMapInfoFormatLatest, nullptr);
    QStringList sections;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      sections << tree->topLevelItem(i)->text(0);
    }
    EXPECT_EQ(sections, QStringList({"Basic Properties", "Map Info"}));
    EXPECT_EQ(section("Map Info")->text(1), c.mapInfo);
    EXPECT_TRUE(group->childItems().isEmpty());
  }

  // The last value of a name given twice is the one read: a null
  // "features" after an array shows no features and says nothing left out.
  page.logic()->rebuild(telvor_test::mapInfoMsg("m", "u", 0.05f, 4, 4, 0, 0,
                                                R"({"overlays":{"features":[)" +
                                                    point("p", R"({"type":"25"})", "[1,1]") +
                                                    R"(],"features":null}})"),
                        telvor_gui::kMapInfoFormatLatest, nullptr);
  EXPECT_EQ(section("Map Info")->text(1), "");
  // The document itself parses, so the "Points" section is still listed, just without rows; a
  // refused document has no such section.
  EXPECT_EQ(section("Points")->childCount(), 0);
}

}  // namespace
