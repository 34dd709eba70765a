/*
 * Drives GraphicsView with synthetic mouse, wheel and drop events and checks what it shows and
 * what it asks of its model. RecordedModel answers the view's queries from plain fields and logs
 * its commands as text, so a test sets the fields, sends input and compares the log, the status
 * text or the menu entries. Lidar frames come from a small bag written and read back, while
 * costmaps and voxel grids are built as messages. Menus are either built directly with
 * buildContextMenu and triggered by path, or caught by the fixture's menu runner when a rubber
 * band ends.
 */
#include "graphics/graphics_view.h"

#include <cmath>

#include <geometry_msgs/Point.h>
#include <gtest/gtest.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <QAction>
#include <QApplication>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QWheelEvent>
#include <boost/make_shared.hpp>

#include "core/polyline_pick_index.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "graphics/file_drop_target.h"
#include "graphics/graphics_view_model.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/lidar_point_square.h"
#include "graphics/map_view_setup.h"
#include "graphics/obstacle_source_text.h"
#include "support/qt/mouse_events.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/test_bag.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_frame_list.h"
#include "tools/navi_frame.h"

namespace {

using telvor_test::sendMouse;

// Fixed digits keep the expected strings stable: a heading of pi / 2 held as a float prints as
// 1.5708.
QString poseText(const kivo::Pose2& pose) {
  return QStringLiteral("(%1, %2, %3)")
      .arg(double(pose.x), 0, 'f', 2)
      .arg(double(pose.y), 0, 'f', 2)
      .arg(double(pose.theta), 0, 'f', 4);
}

// An absent pose prints as "none", so removing a pose can be told from setting one in the call
// log.
QString poseText(const Some<kivo::Pose2>& pose) {
  return pose ? poseText(pose.value) : QStringLiteral("none");
}

// A model that records every call the view makes, in order, and holds real
// planning maps, fog marks and a pick index.
class RecordedModel : public GraphicsViewModel {
 public:
  Some<kivo::Pose2> startPose() const override { return start; }
  Some<kivo::Pose2> endPose() const override { return end; }
  Some<kivo::Pose2> secondaryStartPose() const override { return secondary; }
  // The setters store the pose as well as logging it, so the next menu or double click sees the
  // new state. Without that, "Remove secondary start" would not appear after "Set secondary
  // start".
  void setStartPose(Some<kivo::Pose2> pose) override {
    start = pose;
    calls << "setStartPose " + poseText(pose);
  }
  void setEndPose(Some<kivo::Pose2> pose) override {
    end = pose;
    calls << "setEndPose " + poseText(pose);
  }
  void setSecondaryStartPose(Some<kivo::Pose2> pose) override {
    secondary = pose;
    calls << "setSecondaryStartPose " + poseText(pose);
  }
  // Only logs the request; no route is computed, so the tests need no static map.
  bool planRoute() override {
    calls << "planRoute";
    return true;
  }
  RouterAtlas* routerAtlas() override { return atlas.get(); }
  // Null leaves the KeepSideCostmap part out of the status text altogether, whereas the other maps
  // read N/A when missing.
  std::shared_ptr<quor::Costmap2D> keepSideCostmap() override { return keepSide; }
  void addCustomRobot(const kivo::Pose2& pose, const QColor& colour) override {
    calls << "addCustomRobot " + poseText(pose) + " " + colour.name();
  }
  // Null frames stand for "no bag open", in which case the view offers no lidar entries.
  LidarAuxiliaryData* lidarAuxiliaryData() override {
    return lidarFrames ? &lidarFrames->auxiliaryData() : nullptr;
  }
  const quor::NaviFrame* currentNaviFrame() override { return frame; }
  bool playing() override { return isPlaying; }
  QList<QTreeWidgetItem*> dwaPathsAt(kivo::Point2 point, float distance) override {
    return pickIndex.query(point, distance);
  }

  Some<kivo::Pose2> start;
  Some<kivo::Pose2> end;
  Some<kivo::Pose2> secondary;
  // A real atlas, which builds its maps on request and counts the builds, so a test can prove that
  // moving the mouse triggers none.
  sp<RouterAtlas> atlas = RouterAtlas::create();
  std::shared_ptr<quor::Costmap2D> keepSide;
  // Borrowed from the test that sets it, as is `frame`; the model frees neither.
  LidarFrameList* lidarFrames = nullptr;
  const quor::NaviFrame* frame = nullptr;
  bool isPlaying = false;
  PolylinePickIndex pickIndex;
  QStringList calls;
};

class RecordedDropTarget : public FileDropTarget {
 public:
  void loadFile(const QString& path) override { loaded << path; }
  QStringList loaded;
};

// Lidar frames of one scan each (seq, point count), as a bag gives them.
void fillLidarFrames(LidarFrameList& list,
                     const std::vector<std::pair<uint32_t, uint16_t>>& scans) {
  {
    // The inner block ends the writer's life before the reader below opens the same file name.
    telvor_test::TestBagWriter writer("lidar.bag");
    for (const auto& scan : scans) {
      telvor_test::ScanLists lists;
      // Every list gets one entry per point, so {7, 4} gives a scan with seq 7 and four points.
      // The values are filler: the tests address points by frame and index, not by range or angle.
      lists.ranges.assign(scan.second, 1000);
      lists.angles.assign(scan.second, 0);
      lists.times.assign(scan.second, 0);
      lists.intensities.assign(scan.second, 0);
      writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                   telvor_test::scanBody(scan.first, 1, 0, "laser", lists));
    }
  }
  telvor_test::TestBagReader reader("lidar.bag");
  // Records are added in bag order, and that position is the frame number in a fog mark key: for
  // scans {7, 4} and {8, 3}, frame 1 is the scan with seq 8.
  for (const rosbag::MessageInstance& record : reader.records()) {
    list.addMessage(record);
  }
}

// A high-resolution costmap message: `width` x `height` cells of 0.5 m at
// (1, 1), every cell free; `cells` gives (x, y, cost | aux << 8).
quor_msgs::CostmapMsgConstPtr costmapMsg(int width, int height,
                                         const std::vector<std::array<int, 3>>& cells) {
  auto msg = boost::make_shared<quor_msgs::CostmapMsg>();
  msg->metadata.width = width;
  msg->metadata.height = height;
  msg->metadata.resolution = 0.5f;
  msg->metadata.origin.position.x = 1.0;
  msg->metadata.origin.position.y = 1.0;
  // The other quaternion parts stay 0, so w = 1 makes this the identity rotation.
  msg->metadata.origin.orientation.w = 1.0;
  msg->data.assign(size_t(width * height), 0);
  for (const auto& cell : cells) {
    // Cells lie row by row. The low byte holds the cost and the high byte the source bits, so 254
    // | (17 << 8) is cost 254 with source bits 16 and 1.
    msg->data[size_t(cell[0] + cell[1] * width)] = uint16_t(cell[2]);
  }
  return msg;
}

// A voxel grid of 10 x 10 columns of 1 m at the origin, layers of 0.1 m,
// all empty but column (5, 3) (world x 5..6, y 3..4).
quor_msgs::VoxelGridMsgConstPtr voxelGrid(uint16_t column) {
  auto grid = boost::make_shared<quor_msgs::VoxelGridMsg>();
  grid->resolution = 1.0f;
  grid->z_resolution = 0.1f;
  grid->width = 10;
  grid->height = 10;
  grid->data.assign(100, 0);
  // Bit i of the value stands for layer i, counted from the bottom, so 0b1101 fills layers 0, 2
  // and 3. Index 35 is x = 5 in row y = 3.
  grid->data[5 + 3 * 10] = column;
  return grid;
}

// "Submenu/Entry" paths of every action, depth first, in menu order.
QStringList menuPaths(const QMenu& menu, const QString& prefix = QString()) {
  QStringList paths;
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      // The prefix grows by one menu name per level, and a submenu without entries adds nothing to
      // the list.
      paths << menuPaths(*action->menu(), prefix + action->text() + "/");
    } else {
      paths << prefix + action->text();
    }
  }
  return paths;
}

QAction* findAction(const QMenu& menu, const QString& path) {
  // Splits at the first slash and looks for the rest inside the submenu of that name, so
  // "Planning/Set end" finds "Set end" under "Planning". Names must therefore hold no slash
  // themselves. The first submenu with a matching name decides the result, and null means that
  // nothing matched.
  const int slash = path.indexOf('/');
  for (QAction* action : menu.actions()) {
    if (slash < 0 && action->menu() == nullptr && action->text() == path) {
      return action;
    }
    if (slash >= 0 && action->menu() != nullptr && action->text() == path.left(slash)) {
      return findAction(*action->menu(), path.mid(slash + 1));
    }
  }
  return nullptr;
}

void sendWheel(QWidget* target, QPoint pos, int delta) {
  // Qt counts wheel angles in eighths of a degree, so a delta of 120 is one notch of a usual mouse
  // wheel, positive when turned away from the user. The pixel delta is left empty.
  QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

// The view of setUpMapView (viewport (x, y) at world (x / 20, 15 - y / 20))
// over a recorded model; menus shown are recorded and one entry triggered.
class GraphicsViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // Sets the scale and the scene first; the model, drop target and status bar are then plugged
    // into that view.
    telvor_test::setUpMapView(view, scene);
    view.setModel(&model);
    view.setFileDropTarget(&dropTarget);
    view.setStatusBar(&statusBar);
    // Takes the place of showing a menu, so no test blocks on a popup. It records the entries
    // before triggering one, because the action may change the state they were built from.
    // buildContextMenu called directly does not add to shownMenus.
    view.setMenuRunner([this](QMenu& menu, const QPoint&) {
      shownMenus << menuPaths(menu).join(" | ");
      if (QAction* action = findAction(menu, actionToTrigger)) {
        action->trigger();
      }
    });
  }

  QWidget* viewport() { return view.viewport(); }

  // A small lidar point square at world (x, y) naming `row` and, unless
  // `frame` is negative, carrying its key: point `index` of the message of
  // lidar frame `frame`.
  LidarPointSquare* addLidarPoint(double x, double y, int frame, int index,
                                  QTreeWidgetItem* row = nullptr) {
    // The square is 0.1 m wide, about 2 px at this scale. Without a pen no outline widens it, so
    // points 1 m apart stay separate for clicks and rubber bands.
    auto* square = new LidarPointSquare(QRectF(x - 0.05, y - 0.05, 0.1, 0.1));
    square->setPen(Qt::NoPen);
    square->setRow(row);
    // Without a key the point can still lead to its row but cannot be marked as fog.
    if (frame >= 0) {
      square->setFogMarkKey(frame, index);
    }
    // The scene takes ownership, so callers must not delete the returned square.
    scene.addItem(square);
    return square;
  }

  // Declared before the view that shows it, so it is destroyed after the view.
  QGraphicsScene scene;
  GraphicsView view;
  RecordedModel model;
  RecordedDropTarget dropTarget;
  QStatusBar statusBar;
  QStringList shownMenus;
  // Looked up with findAction each time a menu is shown, and kept until a test changes it. If the
  // menu has no such entry, the menu is recorded and nothing is triggered.
  QString actionToTrigger;
};

TEST_F(GraphicsViewTest, WheelZoomKeepsTheScenePointUnderTheCursor) {
  // The view scrolls only within the scene rectangle, so a large one leaves room to bring the
  // point back under the cursor on every side.
  scene.setSceneRect(-1000, -1000, 2000, 2000);
  view.centerOn(10, 7.5);
  const QPoint cursor(120, 200);
  const QPointF under = view.mapToScene(cursor);
  const double before = view.transform().m11();

  sendWheel(viewport(), cursor, 120);
  // One notch scales both axes by about 1.197. The vertical factor is negative because world y
  // points up while pixel rows count down.
  EXPECT_NEAR(view.transform().m11() / before, 1.197, 0.001);
  EXPECT_NEAR(view.transform().m22() / before, -1.197, 0.001);
  const QPoint after = view.mapFromScene(under);
  // Scroll positions are whole pixels, so the point may land one pixel away.
  EXPECT_LE((after - cursor).manhattanLength(), 1);

  sendWheel(viewport(), cursor, -120);
  // Opposite notches must cancel out, or repeated zooming in and out would drift in scale.
  EXPECT_NEAR(view.transform().m11(), before, 1e-9);
  EXPECT_LE((view.mapFromScene(under) - cursor).manhattanLength(), 1);
}

TEST_F(GraphicsViewTest, WheelZoomKeepsTheTargetPointUntilALeftDrag) {
  scene.setSceneRect(-1000, -1000, 2000, 2000);
  view.centerOn(10, 7.5);
  const QPointF robot(12.0, 6.0);
  view.zoomer()->setTargetPoint(robot);
  const QPoint robotOnScreen = view.mapFromScene(robot);

  // The wheel turns far from the target, so zooming about the cursor would move the robot on
  // screen. Each step is compared with the position before the first one, so errors must not add
  // up either.
  for (int delta : {120, 120, -120, 240}) {
    SCOPED_TRACE(delta);
    sendWheel(viewport(), QPoint(30, 40), delta);
    EXPECT_LE((view.mapFromScene(robot) - robotOnScreen).manhattanLength(), 1);
  }

  // A move with the left button held ends zooming about the target.
  sendMouse(viewport(), QEvent::MouseMove, QPoint(31, 41), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(view.zoomer()->targetPoint());
  const QPoint cursor(300, 250);
  const QPointF under = view.mapToScene(cursor);
  sendWheel(viewport(), cursor, 120);
  EXPECT_LE((view.mapFromScene(under) - cursor).manhattanLength(), 1);

  // A move without buttons keeps a target.
  view.zoomer()->setTargetPoint(robot);
  sendMouse(viewport(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(view.zoomer()->targetPoint());
}

// Covers the rule that status text reads maps but never builds them, since it is refreshed on each
// mouse move.
TEST_F(GraphicsViewTest, StatusTextShowsCellsOfBuiltCostmapsOnly) {
  // World (5, 3) is cell (8, 4); lethal there, reported by lidar and robot.
  model.atlas->setHighResCostmap(costmapMsg(10, 10, {{8, 4, 254 | (17 << 8)}, {2, 2, 254}}));
  const QPoint cursor(100, 240);

  // Not built yet: the move does not build it.
  sendMouse(viewport(), QEvent::MouseMove, cursor, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(statusBar.currentMessage(),
            "Screen: (100, 240); World: (5.0000, 3.0000); StaticMap: N/A; LoResObsMap: N/A; "
            "HiResObsMap: N/A");
  EXPECT_EQ(model.atlas->buildCount(RouterAtlas::Product::highResObstacleCostmap), 0);
  EXPECT_EQ(model.atlas->buildCount(RouterAtlas::Product::inflatedStaticCostmap), 0);

  // Requesting the map builds it once; from here on the status text may show its values.
  model.atlas->highResObstacleCostmap();
  // Cells of 2 m at the origin, all with cost 7: world (5, 3) falls into cell (2, 1), as 5 / 2 and
  // 3 / 2 round down.
  model.keepSide = std::make_shared<quor::Costmap2D>(4, 4, 2.0f, 0.0f, 0.0f, 7);
  sendMouse(viewport(), QEvent::MouseMove, cursor, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(statusBar.currentMessage(),
            "Screen: (100, 240); World: (5.0000, 3.0000); StaticMap: N/A; LoResObsMap: N/A; "
            "HiResObsMap: (8, 4), 254, lidar+robot; KeepSideCostmap: (2, 1), 7");

  // A lethal cell with no source bit; a free cell; outside the costmap.
  EXPECT_EQ(view.statusText(QPoint(50, 200)),
            "Screen: (50, 200); World: (2.5000, 5.0000); StaticMap: N/A; LoResObsMap: N/A; "
            "HiResObsMap: (3, 8), 0; KeepSideCostmap: (1, 2), 7");
  // Viewport (45, 255) is world (2.25, 2.25), and (2.25 - 1) / 0.5 = 2.5 gives cell 2 on both
  // axes. That cell is lethal but has no source bits, hence "none".
  EXPECT_TRUE(view.statusText(QPoint(45, 255)).contains("HiResObsMap: (2, 2), 254, none;"));
  // World (0.5, 0.5) lies below the costmap's origin at (1, 1), so there is no cell to show.
  EXPECT_TRUE(view.statusText(QPoint(10, 290)).contains("HiResObsMap: N/A;"));
  // Still one build, after all the lookups above.
  EXPECT_EQ(model.atlas->buildCount(RouterAtlas::Product::highResObstacleCostmap), 1);
}

TEST(GraphicsViewTexts, CellValueTextOfMissingOrInvalidCostmaps) {
  // Finding a cell divides by the resolution, so a costmap with resolution 0 must be treated like
  // a missing one.
  const quor::Costmap2D zeroResolution(4, 4, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(GraphicsView::cellValueText("StaticMap", nullptr, QPointF(1, 1)), "StaticMap: N/A");
  EXPECT_EQ(GraphicsView::cellValueText("LoResObsMap", &zeroResolution, QPointF(1, 1)),
            "LoResObsMap: N/A");
}

TEST(GraphicsViewTexts, ObstacleSourcesInBitOrder) {
  struct Case {
    int aux;
    const char* text;
  };
  // Names are joined from the lowest bit up: 17 is 16 + 1 and reads "lidar+robot", with lidar
  // first. Only the low eight bits count, so 0x100 reads "none" just like 0.
  const Case cases[] = {
      {0, "none"},
      {1, "lidar"},
      {17, "lidar+robot"},
      {2 | 4 | 8, "depthCamera+ultrasonic+virtualWall"},
      {32 | 64 | 128, "occupiedExclusiveZone+visionDetectedObject+other"},
      {0x100, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aux);
    EXPECT_EQ(obstacleSourceText(c.aux), c.text);
  }
}

TEST(GraphicsViewTexts, VoxelColumnListsRunsOfSetBits) {
  quor_msgs::VoxelGridMsg grid;
  grid.resolution = 0.5f;
  grid.z_resolution = 0.25f;
  grid.origin.position.x = 1.0;
  grid.origin.position.y = 2.0;
  grid.origin.position.z = -0.5;
  // The centre of column (2, 3) is 1 + 2.5 * 0.5 = 2.25 and 2 + 3.5 * 0.5 = 3.75. Heights start at
  // -0.5 + 0.25 = -0.25 above ground, so bit 0 spans -0.25 to 0, and bits 2 and 3 merge into one
  // run from 0.25 to 0.75. The column value is an argument, so the grid needs no data.
  EXPECT_EQ(GraphicsView::voxelGridColumnText(QPointF(2.2, 3.9), grid, 2, 3, 0b1101),
            "Right click position: (2.2, 3.9)\n"
            "VoxelGrid z origin: -0.5\n"
            "VoxelGrid z resolution: 0.25\n"
            "Column center: (2.25, 3.75)\n"
            "Column value: 13 (0b1101)\n"
            "Obstacle voxel heights (above ground, assuming base_link_height=0.25):\n"
            "    [-0.25, 0]\n"
            "    [0.25, 0.75]");
  // Only the top bit, 15, is set: the run starts at -0.25 + 15 * 0.25 = 3.5 and must still be
  // closed at the end of the column.
  EXPECT_TRUE(GraphicsView::voxelGridColumnText(QPointF(0, 0), grid, 0, 0, 0x8000)
                  .endsWith("\n    [3.5, 3.75]"));
}

TEST_F(GraphicsViewTest, ContextMenuEntriesFollowTheStateUnderTheCursor) {
  LidarFrameList lidar;
  fillLidarFrames(lidar, {{7, 4}});
  QTreeWidgetItem featureRow(QStringList{"Zone", "charging"});
  QTreeWidgetItem lidarRow(QStringList{"seq 7"});
  QTreeWidgetItem labelledLidarRow(QStringList{"seq 8"});
  // Text stored under this role replaces the row's own text in the lidar and DWA entries; rows
  // without it fall back to their first column.
  labelledLidarRow.setData(0, Qt::UserRole + 5, "Lidar message 8");
  QTreeWidgetItem pathRow(QStringList{"path 0"});
  QTreeWidgetItem labelledPathRow(QStringList{"path 1"});
  labelledPathRow.setData(0, Qt::UserRole + 5, "Candidate 1");

  // Under viewport (100, 240) = world (5, 3): a feature and two lidar
  // points.
  QGraphicsItem* feature = scene.addRect(4, 2, 2, 2);
  // The item carries the address of its tree row as an integer under key 1; that is how a click on
  // a feature finds the row. The entry then joins the row's two columns as "Zone: charging".
  feature->setData(1, qulonglong(quintptr(&featureRow)));
  addLidarPoint(5, 3, 0, 2, &labelledLidarRow);
  // A point of a message whose seq repeats in its topic: a row, no key.
  addLidarPoint(5, 3, -1, 0, &lidarRow);
  // A DWA path in each list through world (5, 3).
  std::vector<geometry_msgs::Point> path(2);
  path[0].x = 4;
  path[0].y = 3;
  path[1].x = 6;
  path[1].y = 3;
  // List 1 is added before list 0, yet the menu is expected to show "path 0" first.
  model.pickIndex.add(1, &labelledPathRow, path);
  model.pickIndex.add(0, &pathRow, path);
  quor::NaviFrame frame;
  frame.voxelGrid1cm = voxelGrid(0b1101);

  // These entries appear in every case. The order matters, because menuPaths returns the entries
  // in menu order and the lists are compared whole.
  const QStringList base = {"Planning/Set start", "Planning/Set end",
                            "Planning/Set secondary start", "V2X/Add nearby robot",
                            "Show costmap gradients"};
  const QString features = "MapInfo features/Zone: charging";
  // "Mark as fog" appears once, for the one point with a key. "seq 7" precedes "Lidar message 8"
  // although its square was added later: Qt returns the topmost item first, and of equal items the
  // later one lies on top.
  const QString lidarEntries =
      "Lidar points/Mark as fog | Lidar points/seq 7 | Lidar points/Lidar message 8";
  const QString dwa = "DWA paths/path 0 | DWA paths/Candidate 1";
  const QString voxel = "Show voxel grid column";

  // Each case switches parts of the model on or off and names the entries expected beyond the base
  // list. One string in `extra` may hold several entries joined by " | ".
  struct Case {
    const char* why;
    bool bag;
    bool playing;
    bool secondary;
    bool hasFrame;
    QPoint pos;
    QStringList extra;
  };
  const QString remove = "Planning/Remove secondary start";
  const Case cases[] = {
      {"no bag, nothing drawn here", false, false, false, false, QPoint(350, 20), {}},
      {"secondary start set", false, false, true, false, QPoint(350, 20), {remove}},
      {"without a bag no lidar entries",
       false,
       false,
       false,
       false,
       QPoint(100, 240),
       {features, dwa}},
      {"bag and frame",
       true,
       false,
       false,
       true,
       QPoint(100, 240),
       {features, lidarEntries, dwa, voxel}},
      {"playing: no paths, no voxels",
       true,
       true,
       false,
       true,
       QPoint(100, 240),
       {features, lidarEntries}},
      {"empty voxel column elsewhere", true, false, false, true, QPoint(20, 260), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    model.lidarFrames = c.bag ? &lidar : nullptr;
    model.isPlaying = c.playing;
    model.secondary = c.secondary ? Some<kivo::Pose2>(kivo::Pose2{1, 2, 3}) : Some<kivo::Pose2>();
    model.frame = c.hasFrame ? &frame : nullptr;
    std::unique_ptr<QMenu> menu = view.buildContextMenu(c.pos);
    ASSERT_TRUE(menu);
    QStringList expected = base;
    if (c.secondary) {
      // Index 3 follows the three other Planning entries and precedes V2X, where the menu shows
      // it.
      expected.insert(3, remove);
    }
    for (const QString& entry : c.extra) {
      // The removal entry is already in its place, so appending it here would list it twice.
      if (entry != remove) {
        expected << entry.split(" | ");
      }
    }
    EXPECT_EQ(menuPaths(*menu), expected);
  }

  // Rubber-band mode opens no context menu.
  view.setMode(GraphicsView::kRubberBandMode);
  EXPECT_FALSE(view.buildContextMenu(QPoint(100, 240)));
}

TEST_F(GraphicsViewTest, ContextMenuActionsCallTheModelAndSelectRows) {
  LidarFrameList lidar;
  fillLidarFrames(lidar, {{7, 4}});
  model.lidarFrames = &lidar;
  QTreeWidgetItem featureRow(QStringList{"Zone", "charging"});
  QTreeWidgetItem lidarRow(QStringList{"seq 7"});
  QGraphicsItem* feature = scene.addRect(4, 2, 2, 2);
  feature->setData(1, qulonglong(quintptr(&featureRow)));
  addLidarPoint(5, 3, 0, 2, &lidarRow);
  const QPoint here(100, 240);  // world (5, 3)

  QList<QTreeWidgetItem*> featureRows;
  QList<QTreeWidgetItem*> lidarRows;
  QObject::connect(&view, &GraphicsView::mapInfoTreeWidgetItemSelected,
                   [&](QTreeWidgetItem* row) { featureRows << row; });
  QObject::connect(&view, &GraphicsView::lidarTreeWidgetItemSelected,
                   [&](QTreeWidgetItem* row) { lidarRows << row; });
  // Only the end pose has a heading beforehand. "Set end" must keep its 1.5 and change the
  // position alone, while the start poses, unset so far, get pi / 2.
  model.end = kivo::Pose2{0, 0, 1.5f};
  for (const char* path :
       {"Planning/Set start", "Planning/Set end", "Planning/Set secondary start",
        "Planning/Remove secondary start", "V2X/Add nearby robot",
        "MapInfo features/Zone: charging", "Lidar points/Mark as fog", "Lidar points/seq 7"}) {
    SCOPED_TRACE(path);
    // The menu is rebuilt for each entry because earlier actions change it: "Remove secondary
    // start" exists only once "Set secondary start" has run, so the order of the paths matters.
    std::unique_ptr<QMenu> menu = view.buildContextMenu(here);
    QAction* action = findAction(*menu, path);
    ASSERT_NE(action, nullptr);
    action->trigger();
  }
  // Each pose change is followed by its own planning run, and removing the secondary start replans
  // too. Adding a robot does not. Fog marks and row selections leave no trace in this log.
  EXPECT_EQ(model.calls, QStringList({"setStartPose (5.00, 3.00, 1.5708)", "planRoute",
                                      "setEndPose (5.00, 3.00, 1.5000)", "planRoute",
                                      "setSecondaryStartPose (5.00, 3.00, 1.5708)", "planRoute",
                                      "setSecondaryStartPose none", "planRoute",
                                      "addCustomRobot (5.00, 3.00, 1.5708) #000000"}));
  EXPECT_EQ(featureRows, QList<QTreeWidgetItem*>({&featureRow}));
  EXPECT_EQ(lidarRows, QList<QTreeWidgetItem*>({&lidarRow}));
  // The key of the clicked point was frame 0, index 2, and the mark must land on exactly that
  // pair.
  EXPECT_TRUE(lidar.auxiliaryData().fogMark(0, 2));

  // Now marked: the point's entry offers clearing only.
  std::unique_ptr<QMenu> menu = view.buildContextMenu(here);
  EXPECT_TRUE(menuPaths(*menu).contains("Lidar points/Clear fog mark"));
  EXPECT_FALSE(menuPaths(*menu).contains("Lidar points/Mark as fog"));
  findAction(*menu, "Lidar points/Clear fog mark")->trigger();
  EXPECT_FALSE(lidar.auxiliaryData().fogMark(0, 2));
}

TEST_F(GraphicsViewTest, ContextMenuShowsGradientsAndVoxelColumn) {
  telvor_test::ScriptedPrompter prompter;
  // A slope of costs along x: the gradient points towards lower x costs.
  auto msg = costmapMsg(10, 10, {});
  // costmapMsg returns a pointer to const, so the costs are filled into a copy.
  auto slope = boost::make_shared<quor_msgs::CostmapMsg>(*msg);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The highest cost is 90, which fits the low byte, so no source bits are set by accident.
      slope->data[size_t(x + y * 10)] = uint16_t(10 * x);
    }
  }
  model.atlas->setHighResCostmap(slope);
  quor::NaviFrame frame;
  // Layers 0 and 1 are set, which is 0 to 0.2 m above the grid's origin, or 0.25 to 0.45 with the
  // assumed base height of 0.25 added.
  frame.voxelGrid1cm = voxelGrid(0b11);
  model.frame = &frame;

  std::unique_ptr<QMenu> menu = view.buildContextMenu(QPoint(100, 240));
  findAction(*menu, "Show costmap gradients")->trigger();
  findAction(*menu, "Show voxel grid column")->trigger();
  // Both entries report through a dialog; the prompter records title and text in the order asked,
  // so nothing waits for a user.
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[0].title, "Costmap Gradients");
  // World (5, 3) is cell (8, 4). Costs rise along x and are equal along y, so the x part is
  // negative and the y part 0. The two maps that were never supplied read N/A.
  EXPECT_EQ(prompter.asked()[0].text, "StaticMap: N/A\nLoResObsMap: N/A\nHiResObsMap: (-40, 0)");
  EXPECT_EQ(prompter.asked()[1].title, "VoxelGrid column");
  EXPECT_TRUE(prompter.asked()[1].text.startsWith("Right click position: (5, 3)\n"));
  EXPECT_TRUE(prompter.asked()[1].text.endsWith("\n    [0.25, 0.45]"));
}

TEST_F(GraphicsViewTest, RightPressEndsRubberBandMode) {
  QSignalSpy modes(&view, &GraphicsView::modeChanged);
  view.setMode(GraphicsView::kRubberBandMode);
  // Setting the current mode again must not emit modeChanged, so the count below stays at 1.
  view.setMode(GraphicsView::kRubberBandMode);
  EXPECT_EQ(view.dragMode(), QGraphicsView::RubberBandDrag);
  EXPECT_EQ(modes.count(), 1);
  sendMouse(viewport(), QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(view.mode(), GraphicsView::kHandDragMode);
  EXPECT_EQ(view.dragMode(), QGraphicsView::ScrollHandDrag);
  EXPECT_EQ(modes.count(), 2);
  // Back in hand-drag mode the context menu is available again, which it is not in rubber-band
  // mode.
  EXPECT_TRUE(view.buildContextMenu(QPoint(10, 10)));
}

TEST_F(GraphicsViewTest, RubberBandOffersFogMarkingOfThePointsInside) {
  LidarFrameList lidar;
  fillLidarFrames(lidar, {{7, 4}, {8, 3}});
  model.lidarFrames = &lidar;
  // World (5, 3), (6, 3) and (7, 3) are viewport (100, 240), (120, 240) and
  // (140, 240); a plain item sits at (15, 10).
  addLidarPoint(5, 3, 0, 0);
  addLidarPoint(6, 3, 0, 1);
  addLidarPoint(7, 3, 1, 2);
  scene.addRect(14.5, 9.5, 1, 1);
  // Marks the point at x = 7 beforehand, so the second, wider band meets a mix of marked and
  // unmarked points.
  lidar.auxiliaryData().setFogMark(1, 2, true);
  view.setMode(GraphicsView::kRubberBandMode);

  const auto drag = [this](QPoint from, QPoint to) {
    // Passes through the midpoint, so the view gets a move with the button held before the drag
    // reaches its end.
    telvor_test::dragWithLeftButton(viewport(), from, (from + to) / 2, to);
  };

  // Two unmarked points: marking only.
  actionToTrigger = "Mark all 2 points as fog";
  // This band covers world x 4.5 to 6.5 and y 2.5 to 3.5, which takes in the points at x = 5 and 6
  // but not the one at 7.
  drag(QPoint(90, 230), QPoint(130, 250));
  ASSERT_EQ(shownMenus.size(), 1);
  EXPECT_EQ(shownMenus[0], "Mark all 2 points as fog");
  EXPECT_TRUE(lidar.auxiliaryData().fogMark(0, 0));
  EXPECT_TRUE(lidar.auxiliaryData().fogMark(0, 1));

  // A mix of marked and unmarked points: both.
  lidar.auxiliaryData().setFogMark(0, 1, false);
  actionToTrigger = "Clear all 3 fog marks";
  // Ending at pixel 150, or x = 7.5, the band now includes the third point, which belongs to
  // another lidar frame. One action must therefore work across frames.
  drag(QPoint(90, 230), QPoint(150, 250));
  ASSERT_EQ(shownMenus.size(), 2);
  EXPECT_EQ(shownMenus[1], "Mark all 3 points as fog | Clear all 3 fog marks");
  EXPECT_FALSE(lidar.auxiliaryData().fogMark(0, 0));
  EXPECT_FALSE(lidar.auxiliaryData().fogMark(1, 2));

  // Items without lidar keys: no menu.
  drag(QPoint(290, 90), QPoint(310, 110));
  EXPECT_EQ(shownMenus.size(), 2);

  // A click without dragging after a band over points: no menu either.
  drag(QPoint(90, 230), QPoint(130, 250));
  // All marks were cleared above, so this menu offers marking only. The action still named there
  // is not in it, and the points stay unmarked.
  ASSERT_EQ(shownMenus.size(), 3);
  // Press and release at one spot select nothing, and the points of the previous band must not be
  // offered again.
  sendMouse(viewport(), QEvent::MouseButtonPress, QPoint(200, 20), Qt::LeftButton, Qt::LeftButton);
  sendMouse(viewport(), QEvent::MouseButtonRelease, QPoint(200, 20), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(shownMenus.size(), 3);
  EXPECT_EQ(view.mode(), GraphicsView::kRubberBandMode);
}

TEST_F(GraphicsViewTest, DoubleClickSetsTheEndPoseAndPlans) {
  sendMouse(viewport(), QEvent::MouseButtonDblClick, QPoint(100, 240), Qt::LeftButton,
            Qt::LeftButton);
  // The second double click must take over this heading of 3.0 and replace only the position:
  // viewport (120, 200) is world (6, 5).
  model.end = kivo::Pose2{0, 0, 3.0f};
  sendMouse(viewport(), QEvent::MouseButtonDblClick, QPoint(120, 200), Qt::LeftButton,
            Qt::LeftButton);
  EXPECT_EQ(model.calls, QStringList({"setEndPose (5.00, 3.00, 1.5708)", "planRoute",
                                      "setEndPose (6.00, 5.00, 3.0000)", "planRoute"}));
}

TEST_F(GraphicsViewTest, DropLoadsOnlyTheFirstLocalFile) {
  const auto drop = [this](const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    // A drop is preceded by a drag-enter event, which has to be accepted for the drop to follow.
    // It is accepted for any URLs here, even when the drop will load nothing.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &event);
  };
  drop({QUrl::fromLocalFile("/data/a.bag"), QUrl::fromLocalFile("/data/b.json")});
  // Only the first URL is considered. It is not a local file here, so nothing is loaded, although
  // a local file comes second.
  drop({QUrl("http://127.0.0.1/c.bag"), QUrl::fromLocalFile("/data/d.bag")});
  EXPECT_EQ(dropTarget.loaded, QStringList({"/data/a.bag"}));

  // Text without URLs is left to the scene.
  QMimeData text;
  text.setText("/data/e.bag");
  QDropEvent event(QPointF(50, 50), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport(), &event);
  // The count is still 1 from the first drop: plain text is not taken for a path, even if it looks
  // like one.
  EXPECT_EQ(dropTarget.loaded.size(), 1);
}

}  // namespace
