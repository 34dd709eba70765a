/*
 * Checks the debug view that compares a footprint at its exact pose with the one snapped to a
 * costmap's resolution. The chosen kind selects the resolution and thereby the costmap; footprint,
 * costmaps, kind and pose may change in any order shown here, and polygon, position and cell image
 * have to follow. The cell image is a separate scene item with one pixel per costmap cell, and the
 * tests sort its pixels by colour to see which footprint covers them.
 */
#include "graphics/pre_placed_footprint_debug_item.h"

#include <gtest/gtest.h>

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <map>

#include "collision/pre_placed_footprint.h"
#include "costmap/costmap_2d.h"

namespace {

const std::vector<kivo::Point2> kFootprint = {
    {0.25f, 0.3f}, {-0.25f, 0.3f}, {-0.25f, -0.3f}, {0.25f, -0.3f}};

const QRgb kPreciseOnly = qRgba(241, 108, 35, 192);
const QRgb kPrePlacedOnly = qRgba(43, 106, 153, 192);
const QRgb kBoth = qRgba(128, 128, 128, 64);

// The scene owns the item and deletes it, so the fixture holds a plain pointer. Both costmaps
// cover the same 5 x 5 m around the origin: 100 cells of 0.05 m and 250 of 0.02 m. No kind is set,
// so an item starts without a snapped footprint.
struct Fixture {
  QGraphicsScene scene;
  PrePlacedFootprintDebugItem* item = new PrePlacedFootprintDebugItem;
  std::shared_ptr<quor::Costmap2D> lowRes =
      std::make_shared<quor::Costmap2D>(100, 100, 0.05f, -2.5f, -2.5f, 0);
  std::shared_ptr<quor::Costmap2D> highRes =
      std::make_shared<quor::Costmap2D>(250, 250, 0.02f, -2.5f, -2.5f, 0);

  Fixture() {
    scene.addItem(item);
    item->setFootprint(kFootprint);
    item->setCostmaps(lowRes, highRes);
  }
  // Pixel counts of the cell-difference image by the cell colour they
  // show (the pixmap may hold them premultiplied, so compared within a
  // rounding step); other colours count under 1.
  std::map<QRgb, int> cellColours() const {
    std::map<QRgb, int> counts;
    const QImage image =
        item->cellDifferenceItem()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    auto near = [](QRgb a, QRgb b) {
      return qAlpha(a) == qAlpha(b) && std::abs(qRed(a) - qRed(b)) <= 3 &&
             std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
    };
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        // The keys 0 and 1 both have alpha 0, so they cannot clash with the three known colours.
        // Fully transparent pixels go to 0 whatever their colour channels hold.
        QRgb key = 1;
        for (QRgb known : {kPreciseOnly, kPrePlacedOnly, kBoth})
          key = near(c, known) ? known : key;
        if (qAlpha(c) == 0)
          key = 0;
        ++counts[key];
      }
    }
    return counts;
  }
};

// The position lies off the multiples of both 0.05 and 0.02, so that snapping visibly moves it.
const Some<kivo::Pose2> kPose(kivo::Pose2{0.013f, 0.021f, 0.3f});

TEST(PrePlacedFootprintDebugItem, KindNoneShowsNoPolygonAndAnEmptyCellImage) {
  Fixture f;
  f.item->setShowCellDifference(true);
  f.item->setPose(kPose);
  EXPECT_TRUE(f.item->polygon().isEmpty());
  ASSERT_NE(f.item->cellDifferenceItem(), nullptr);
  EXPECT_TRUE(f.item->cellDifferenceItem()->pixmap().isNull());
  // Without a pre-placer the item stands at the precise pose.
  EXPECT_EQ(f.item->pos(), QPointF(qreal(0.013f), qreal(0.021f)));
}

TEST(PrePlacedFootprintDebugItem, StandsAtTheSnappedPoseOfTheKindsResolution) {
  struct Case {
    PrePlacedFootprintKind kind;
    float resolution;
  };
  const Case cases[] = {{PrePlacedFootprintKind::lowRes, 0.05f},
                        {PrePlacedFootprintKind::highRes, 0.02f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    Fixture f;
    // The pose comes before the kind, so setKind itself has to move the item to the snapped pose.
    f.item->setPose(kPose);
    f.item->setKind(c.kind);
    const kivo::Pose2 snapped =
        quor::PrePlacedFootprint(kFootprint, c.resolution).toPrePlacedPose(kPose.value);
    EXPECT_EQ(f.item->pos(), QPointF(qreal(snapped.x), qreal(snapped.y)));
    // 57.295776 turns radians into degrees. The 90 degrees are taken off because the item's own
    // heading is +y, whereas a yaw of 0 points along +x.
    EXPECT_EQ(f.item->rotation(), qreal(snapped.theta * 57.295776f - 90.0f));
    EXPECT_NE(f.item->pos(), QPointF(qreal(0.013f), qreal(0.021f)));
    ASSERT_EQ(f.item->polygon().size(), 4);
    EXPECT_EQ(f.item->polygon()[0], QPointF(0.25, qreal(0.3f)));
    EXPECT_EQ(f.item->pen().color(), QColor(Qt::blue).lighter(150));

    // Moves go to the snapped pose too; the kind none clears the polygon.
    f.item->setPose(Some<kivo::Pose2>(kivo::Pose2{1.0f, 1.0f, 0.0f}));
    const kivo::Pose2 moved = quor::PrePlacedFootprint(kFootprint, c.resolution)
                                  .toPrePlacedPose(kivo::Pose2{1.0f, 1.0f, 0.0f});
    EXPECT_EQ(f.item->pos(), QPointF(qreal(moved.x), qreal(moved.y)));
    f.item->setKind(PrePlacedFootprintKind::none);
    EXPECT_TRUE(f.item->polygon().isEmpty());
  }
}

TEST(PrePlacedFootprintDebugItem, CellDifferenceMarksPreciseSnappedAndSharedCells) {
  Fixture f;
  f.item->setKind(PrePlacedFootprintKind::lowRes);
  f.item->setPose(kPose);
  QGraphicsPixmapItem* cells = f.item->cellDifferenceItem();
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->scene(), &f.scene);
  // Without a parent the image does not turn with the footprint and stays aligned with the
  // costmap's cells.
  EXPECT_EQ(cells->parentItem(), nullptr);
  EXPECT_FALSE(cells->isVisible());
  f.item->setShowCellDifference(true);
  EXPECT_TRUE(cells->isVisible());

  // About 0.5 x 0.6 m of 5 cm cells (turned by a little), around the pose.
  const QPixmap pixmap = cells->pixmap();
  EXPECT_GE(pixmap.width(), 10);
  EXPECT_LE(pixmap.width(), 18);
  EXPECT_GE(pixmap.height(), 12);
  EXPECT_LE(pixmap.height(), 18);
  // A pixel stands for one cell, so the scale is the cell size in metres.
  EXPECT_EQ(cells->scale(), qreal(0.05f));
  const QRectF covered = cells->sceneBoundingRect();
  EXPECT_TRUE(covered.contains(QPointF(0.013, 0.021)));
  EXPECT_LT(covered.left(), -0.25);
  EXPECT_GT(covered.right(), 0.25);
  // Cell corners of the costmap.
  EXPECT_NEAR(std::fmod(cells->pos().x() + 2.5, 0.05), 0.0, 1e-5);

  const std::map<QRgb, int> colours = f.cellColours();
  // The footprint's 0.5 x 0.6 m make 0.3 / 0.0025 = 120 cells. Snapping shifts it only a little,
  // so more than 100 of them are shared.
  EXPECT_GT(colours.count(kBoth) ? colours.at(kBoth) : 0, 100);
  EXPECT_EQ(colours.count(1), 0u);
}

TEST(PrePlacedFootprintDebugItem, CellImageNeedsACostmapOfTheKindsResolution) {
  Fixture f;
  f.item->setKind(PrePlacedFootprintKind::highRes);
  f.item->setPose(kPose);
  // The image is filled although showing it was never switched on; the switch affects visibility
  // alone.
  EXPECT_FALSE(f.item->cellDifferenceItem()->pixmap().isNull());
  EXPECT_EQ(f.item->cellDifferenceItem()->scale(), qreal(0.02f));

  // The low resolution costmap is still there but must not stand in for the missing one.
  f.item->setCostmaps(f.lowRes, nullptr);
  EXPECT_TRUE(f.item->cellDifferenceItem()->pixmap().isNull());

  // A 10 cm costmap under the 5 cm kind: the snapped footprint has no spans
  // there, so only precise cells show.
  f.item->setKind(PrePlacedFootprintKind::lowRes);
  f.item->setCostmaps(std::make_shared<quor::Costmap2D>(50, 50, 0.1f, -2.5f, -2.5f, 0), nullptr);
  const std::map<QRgb, int> colours = f.cellColours();
  EXPECT_GT(colours.count(kPreciseOnly) ? colours.at(kPreciseOnly) : 0, 0);
  // count() gives 0 or 1 for a key, so a sum of 0 means that neither colour occurs.
  EXPECT_EQ(colours.count(kBoth) + colours.count(kPrePlacedOnly), 0u);

  // Outside the costmap nothing is covered.
  f.item->setCostmaps(f.lowRes, f.highRes);
  f.item->setPose(Some<kivo::Pose2>(kivo::Pose2{40.0f, 40.0f, 0.0f}));
  // The costmap ends at 2.5 m, far from a footprint at (40, 40).
  EXPECT_TRUE(f.item->cellDifferenceItem()->pixmap().isNull());
  f.item->setPose(Some<kivo::Pose2>());
  EXPECT_TRUE(f.item->polygon().isEmpty());
  EXPECT_TRUE(f.item->cellDifferenceItem()->pixmap().isNull());
}

TEST(PrePlacedFootprintDebugItem, CellImageGoesWithTheItem) {
  Fixture f;
  f.item->setKind(PrePlacedFootprintKind::lowRes);
  f.item->setPose(kPose);
  EXPECT_EQ(f.scene.items().size(), 2);
  // The cell image has no parent that would delete it, so the item's destructor has to. Deleting
  // the item also takes it out of the scene, which therefore does not delete it again.
  delete f.item;
  EXPECT_TRUE(f.scene.items().isEmpty());
}

}  // namespace
