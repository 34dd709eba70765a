#include "dialogs/narrow_passage_finder_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

#include <quor_msgs/costmap_msg.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "graphics/narrow_passage_mark_item.h"
#include "support/map_grids.h"
#include "support/qt/qt_printers.h"

namespace {

constexpr int kSide = 40;
constexpr int kLeftWall = 10;
constexpr int kRightWall = 20;

// Low-resolution obstacles of 40 x 40 cells of 0.05 m at (1, 2) m: two
// lethal walls along columns 10 and 20, a corridor of 9 free cells
// (0.45 m) between them whose middle column 15 is 0.25 m from either wall.
quor_msgs::CostmapMsgConstPtr corridor() {
  auto costmap = telvor_test::freeCostmapMsg(kSide, kSide, 0.05f, 1.0, 2.0);
  for (int y = 0; y < kSide; ++y) {
    costmap->data[size_t(y * kSide + kLeftWall)] = 254;
    costmap->data[size_t(y * kSide + kRightWall)] = 254;
  }
  return costmap;
}

struct Fixture : testing::Test {
  Fixture() {
    model.routerAtlas->setLowResCostmap(corridor());
    // As after "Show narrow passage mark": the overlay draws each result.
    item.setVisible(true);
  }

  // Fills the dialog, presses Ok (or Cancel) and returns once its accepted
  // work has run.
  void run(int mapKind, const QString& width, bool showValues = true, bool showResult = true,
           bool ok = true) {
    NarrowPassageFinderDialog dialog(&model, &item, nullptr);
    auto* kinds = dialog.findChild<QComboBox*>("mapKindComboBox");
    kinds->setCurrentIndex(kinds->findData(mapKind));
    dialog.findChild<QLineEdit*>("maxWidthEdit")->setText(width);
    dialog.findChild<QCheckBox*>("showOccupancyValuesCheckBox")->setChecked(showValues);
    dialog.findChild<QCheckBox*>("showResultCheckBox")->setChecked(showResult);
    dialog.findChild<QDialogButtonBox*>("buttonBox")
        ->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
        ->click();
  }

  // Columns with a marked cell in the middle row of the overlay.
  std::vector<int> markedColumns() const {
    std::vector<int> columns;
    const QImage image = item.pixmap().toImage();
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, kSide / 2)) > 0) {
        columns.push_back(x);
      }
    }
    return columns;
  }

  DataCenter model;
  NarrowPassageMarkItem item;
};

using NarrowPassageFinderDialogTest = Fixture;

TEST_F(NarrowPassageFinderDialogTest, FormAndDefaults) {
  NarrowPassageFinderDialog dialog(&model, &item, nullptr);
  EXPECT_EQ(dialog.objectName(), "NarrowPassageFinderDialog");
  EXPECT_EQ(dialog.windowTitle(), "Narrow Passage Finder");
  EXPECT_EQ(dialog.size(), QSize(259, 172));
  auto* kinds = dialog.findChild<QComboBox*>("mapKindComboBox");
  ASSERT_EQ(kinds->count(), 4);
  const char* texts[] = {"Static Map", "Low-res Obstacle Map", "Reroute Map", "Secondary Map"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(kinds->itemText(i), texts[i]);
    EXPECT_EQ(kinds->itemData(i).toInt(), i + 1);
  }
  EXPECT_EQ(kinds->currentIndex(), 0);
  EXPECT_EQ(dialog.findChild<QLineEdit*>("maxWidthEdit")->text(), "1");
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("showOccupancyValuesCheckBox")->isChecked());
  EXPECT_TRUE(dialog.findChild<QCheckBox*>("showResultCheckBox")->isChecked());
  EXPECT_EQ(dialog.findChild<QCheckBox*>("showResultCheckBox")->text(), "Show result");
  EXPECT_EQ(dialog.findChild<QCheckBox*>("showOccupancyValuesCheckBox")->text(),
            "Show occupancy values");
  EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), "Map Kind:");
  EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), "Max width:");
}

TEST_F(NarrowPassageFinderDialogTest, MarksTheCorridorUpToTheGivenWidth) {
  run(NarrowPassageFinderDialog::LowResObstacleMap, "1");
  ASSERT_FALSE(item.pixmap().isNull());
  EXPECT_EQ(item.pixmap().size(), QSize(kSide, kSide));
  EXPECT_EQ(item.pos(), QPointF(1.0, 2.0));
  EXPECT_FLOAT_EQ(float(item.scale()), 0.05f);
  const std::vector<int> columns = markedColumns();
  ASSERT_FALSE(columns.empty());
  // Only corridor cells are marked, its middle among them.
  EXPECT_GT(columns.front(), kLeftWall);
  EXPECT_LT(columns.back(), kRightWall);
  EXPECT_NE(std::find(columns.begin(), columns.end(), 15), columns.end());
  EXPECT_TRUE(item.showOccupancyValues());
  // The values written in the cells: the ramp of 1 m at 0.05 m cells with
  // the 0.2 m margin (walls grown by 4 cells hold 7, falling by one a
  // cell), read from the searched costmap.
  QStringList row;
  QStringList expectedRow;
  for (int x = 0; x < kSide; ++x) {
    row << item.occupancyValueText(x, kSide / 2);
    const int fromGrown = std::min({std::abs(x - kLeftWall), std::abs(x - kRightWall)}) - 4;
    expectedRow << QString::number(std::max(0, 7 - std::max(fromGrown, 0)));
  }
  EXPECT_EQ(row, expectedRow);

  // Passages up to 0.3 m: the 0.45 m corridor is wider, nothing is marked.
  run(NarrowPassageFinderDialog::LowResObstacleMap, "0.3");
  EXPECT_TRUE(markedColumns().empty());

  // Without the values.
  run(NarrowPassageFinderDialog::LowResObstacleMap, "1", false);
  EXPECT_FALSE(markedColumns().empty());
  EXPECT_FALSE(item.showOccupancyValues());
}

TEST_F(NarrowPassageFinderDialogTest, SearchesThatCannotRunClearTheOverlay) {
  const struct {
    const char* name;
    int kind;
    const char* width;
    bool showResult;
  } cases[] = {
      {"zero width", NarrowPassageFinderDialog::LowResObstacleMap, "0", true},
      {"negative width", NarrowPassageFinderDialog::LowResObstacleMap, "-1", true},
      {"width not a number", NarrowPassageFinderDialog::LowResObstacleMap, "wide", true},
      {"no static map", NarrowPassageFinderDialog::StaticMap, "1", true},
      {"result not shown", NarrowPassageFinderDialog::LowResObstacleMap, "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run(NarrowPassageFinderDialog::LowResObstacleMap, "1");
    ASSERT_FALSE(markedColumns().empty());
    run(c.kind, c.width, true, c.showResult);
    EXPECT_TRUE(item.pixmap().isNull());
  }
}

TEST_F(NarrowPassageFinderDialogTest, CancelLeavesTheOverlay) {
  run(NarrowPassageFinderDialog::LowResObstacleMap, "1");
  const std::vector<int> before = markedColumns();
  run(NarrowPassageFinderDialog::LowResObstacleMap, "0", true, false, false);
  EXPECT_EQ(markedColumns(), before);
}

// Each map kind searches its own costmap of the atlas: the walls of a
// corridor lie either in the static map (40 x 40 cells) or in the
// low-resolution obstacles (30 x 40 cells at the same origin), the other
// map being free. The overlay's size tells the static map's window from
// the obstacles' and its marks tell which maps hold the walls.
TEST_F(NarrowPassageFinderDialogTest, EachMapKindSearchesItsOwnCostmap) {
  const double originX = 1.25;
  const double originY = -2.1;
  const auto staticMap = [](bool walls) {
    telvor_test::GridRows rows(kSide, std::vector<uint8_t>(kSide, 255));
    for (auto& row : rows) {
      if (walls) {
        row[kLeftWall] = 0;
        row[kRightWall] = 0;
      }
    }
    return telvor_test::greyMapMsg(rows, 0.05f);
  };
  const auto obstacles = [&](bool walls) {
    auto costmap = telvor_test::freeCostmapMsg(30, kSide, 0.05f, originX, originY);
    for (int y = 0; walls && y < kSide; ++y) {
      costmap->data[size_t(y * 30 + kLeftWall)] = 254;
      costmap->data[size_t(y * 30 + kRightWall)] = 254;
    }
    return costmap;
  };
  const struct {
    const char* name;
    bool wallsInStaticMap;
    int kind;
    int width;
    bool marked;
  } cases[] = {
      {"static map, walls in it", true, NarrowPassageFinderDialog::StaticMap, kSide, true},
      {"static map, walls elsewhere", false, NarrowPassageFinderDialog::StaticMap, kSide, false},
      {"obstacles, walls in them", false, NarrowPassageFinderDialog::LowResObstacleMap, 30, true},
      {"obstacles, walls elsewhere", true, NarrowPassageFinderDialog::LowResObstacleMap, 30, false},
      {"reroute, walls in the static map", true, NarrowPassageFinderDialog::RerouteMap, kSide,
       true},
      {"reroute, walls in the obstacles", false, NarrowPassageFinderDialog::RerouteMap, kSide,
       true},
      {"secondary, walls in the static map", true, NarrowPassageFinderDialog::SecondaryMap, 30,
       true},
      {"secondary, walls in the obstacles", false, NarrowPassageFinderDialog::SecondaryMap, 30,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.setStaticMap(staticMap(c.wallsInStaticMap), nullptr, nullptr);
    model.routerAtlas->setLowResCostmap(obstacles(!c.wallsInStaticMap));
    run(c.kind, "1");
    ASSERT_FALSE(item.pixmap().isNull());
    EXPECT_EQ(item.pixmap().size(), QSize(c.width, kSide));
    EXPECT_EQ(!markedColumns().empty(), c.marked);
  }
}

}  // namespace
