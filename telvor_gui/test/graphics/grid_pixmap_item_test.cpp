#include "graphics/grid_pixmap_item.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "costmap/costmap_2d.h"
#include "graphics/graphics_view.h"
#include "graphics/grid_image_converter.h"
#include "graphics/map_view_setup.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/potential_map_item.h"

namespace {

// A grid item as the map items use it: the cells handed over, placed at
// (0.3137, 0.2071) m with cells of 0.05 m. Below a pixel a cell, where a
// pixel's centre falls exactly on a cell edge the two drawings may take
// either cell: this origin puts no pixel centre of the zooms below there.
class CellsItem : public GridPixmapItem {
 public:
  using GridPixmapItem::showCells;
  CellsItem() {
    setPos(0.3137, 0.2071);
    setScale(0.05);
  }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    paintGrid(painter);
  }
};

// 97 x 61 cells taking every value from 0 to 255.
std::vector<uint8_t> everyValue() {
  std::vector<uint8_t> cells(97 * 61);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x)
      cells[size_t(y * 97 + x)] = uint8_t((x * 7 + y * 13) % 256);
  return cells;
}

// The map view showing `item` alone at `pixelsPerMetre`, centred on
// (centreX, centreY) m.
QImage viewImage(QGraphicsItem* item, double pixelsPerMetre, QPointF centre) {
  QGraphicsScene scene;
  GraphicsView view;
  telvor_test::setUpMapView(view, scene);
  scene.setSceneRect(-50, -50, 100, 100);
  scene.addItem(item);
  view.resetTransform();
  view.scale(pixelsPerMetre, -pixelsPerMetre);
  view.centerOn(centre);
  const QImage image = view.viewport()->grab().toImage();
  scene.removeItem(item);
  return image;
}

TEST(GridPixmapItem, AGridDrawnFromItsCellsLooksAsItsPixmapDoes) {
  const std::vector<uint8_t> cells = everyValue();
  // A potential field over the same cells, a few of them unreached.
  auto potentials = std::make_shared<std::vector<float>>(cells.begin(), cells.end());
  for (size_t i = 0; i < potentials->size(); i += 5)
    (*potentials)[i] = 1e10f;
  // Each grid item shown with the given bound on its pixmaps.
  using Show = std::function<std::unique_ptr<GridPixmapItem>(int64_t maxPixmapCells)>;
  std::vector<std::pair<std::string, Show>> grids;
  for (int32_t kind = kImageKindGrey; kind <= kImageKindZoneMask; ++kind) {
    grids.emplace_back("kind " + std::to_string(kind), [&cells, kind](int64_t bound) {
      auto item = std::make_unique<CellsItem>();
      item->setMaxPixmapCells(bound);
      item->showCells(cells.data(), cells.size(), 97, 61, kind);
      return item;
    });
  }
  grids.emplace_back("potentials", [&potentials](int64_t bound) {
    auto item = std::make_unique<PotentialMapItem>();
    item->setMaxPixmapCells(bound);
    item->setPotentials(potentials, GridGeometry{97, 61, 0.3137f, 0.2071f, 0.05f});
    return item;
  });
  struct Zoom {
    double pixelsPerMetre;
    QPointF centre;
  };
  // From 20 pixels a cell down to a quarter of a pixel a cell (0.05 m
  // cells), whole and fractional, the grid's edges in view.
  const Zoom zooms[] = {{400, {0.43, 0.61}}, {60, {2.0, 1.5}}, {47, {1.1, 0.9}},
                        {20, {2.7, 1.7}},    {10, {2.5, 1.7}}, {5, {2.5, 1.7}}};
  for (const auto& [name, show] : grids) {
    const std::unique_ptr<GridPixmapItem> pixmap = show(GridPixmapItem::kDefaultMaxPixmapCells);
    const std::unique_ptr<GridPixmapItem> fromCells = show(97 * 61 - 1);
    ASSERT_FALSE(pixmap->drawsFromCells()) << name;
    ASSERT_TRUE(fromCells->drawsFromCells()) << name;
    EXPECT_TRUE(fromCells->pixmap().isNull());
    EXPECT_EQ(fromCells->boundingRect(), QRectF(0, 0, 97, 61));
    for (const Zoom& zoom : zooms) {
      SCOPED_TRACE(testing::Message() << name << ", " << zoom.pixelsPerMetre << " px/m");
      const QImage expected = viewImage(pixmap.get(), zoom.pixelsPerMetre, zoom.centre);
      EXPECT_EQ(viewImage(fromCells.get(), zoom.pixelsPerMetre, zoom.centre), expected);
    }
  }
}

TEST(GridPixmapItem, OnlyGridsAboveTheBoundAreDrawnFromTheirCellsAndTheOwnersCellsAreNotCopied) {
  std::vector<uint8_t> cells = everyValue();
  struct Case {
    int64_t maxPixmapCells;
    bool fromCells;
  };
  for (const Case& c : {Case{97 * 61, false}, Case{97 * 61 - 1, true}}) {
    SCOPED_TRACE(c.maxPixmapCells);
    CellsItem item;
    item.setMaxPixmapCells(c.maxPixmapCells);
    auto owner = std::make_shared<std::vector<uint8_t>>(cells);
    item.showCells(owner->data(), owner->size(), 97, 61, kImageKindGrey, owner);
    EXPECT_EQ(item.drawsFromCells(), c.fromCells);
    EXPECT_EQ(item.pixmap().isNull(), c.fromCells);
    // The cells are shared, not copied: a change of them shows.
    (*owner)[0] = 255 - (*owner)[0];
    const QImage changed = viewImage(&item, 400, {0.31, 0.21});
    (*owner)[0] = 255 - (*owner)[0];
    EXPECT_EQ(viewImage(&item, 400, {0.31, 0.21}) != changed, c.fromCells);
  }
}

TEST(GridPixmapItem, ACostmapHandedOverWithoutOwnerIsCopiedWhenDrawnFromItsCells) {
  auto costmap = std::make_unique<quor::Costmap2D>(97, 61, 0.05f, 0.3f, 0.2f, 0);
  costmap->setCost(0, 0, 254);
  ObstacleMapItem item;
  item.setMaxPixmapCells(0);
  item.setCostmap(costmap.get());
  ASSERT_TRUE(item.drawsFromCells());
  const QImage before = viewImage(&item, 400, {0.31, 0.21});
  // The caller keeps nothing alive: the item draws its own copy.
  costmap.reset();
  EXPECT_EQ(viewImage(&item, 400, {0.31, 0.21}), before);
  EXPECT_EQ(before.pixelColor(200, 150), QColor(255, 0, 0));
}

// An item that drew a grid from its cells lets go of them when it shows
// another grid or nothing: a small grid shown after a large one is drawn
// from its own cells (as its pixmap), and the large grid's cells are freed
// once their owner lets go of them too.
TEST(GridPixmapItem, AGridShownAfterOneDrawnFromItsCellsLetsItsCellsGo) {
  const std::vector<uint8_t> small(8 * 8, 200);
  struct Case {
    const char* why;
    bool showsSmall;
  };
  for (const Case& c : {Case{"a small grid after it", true}, Case{"nothing after it", false}}) {
    SCOPED_TRACE(c.why);
    CellsItem item;
    item.setMaxPixmapCells(100);
    auto large = std::make_shared<std::vector<uint8_t>>(everyValue());
    const std::weak_ptr<std::vector<uint8_t>> largeCells = large;
    item.showCells(large->data(), large->size(), 97, 61, kImageKindGrey, large);
    large.reset();
    ASSERT_TRUE(item.drawsFromCells());
    ASSERT_FALSE(largeCells.expired()) << "the item draws from them";

    if (c.showsSmall)
      item.showCells(small.data(), small.size(), 8, 8, kImageKindGrey);
    else
      item.showCells(nullptr, 0, 0, 0, kImageKindGrey);
    EXPECT_TRUE(largeCells.expired());
    EXPECT_FALSE(item.drawsFromCells());
    EXPECT_EQ(item.boundingRect(), c.showsSmall ? QRectF(0, 0, 8, 8) : QRectF());
    CellsItem alone;
    if (c.showsSmall)
      alone.showCells(small.data(), small.size(), 8, 8, kImageKindGrey);
    EXPECT_EQ(viewImage(&item, 400, {0.43, 0.41}), viewImage(&alone, 400, {0.43, 0.41}));
  }

  // The obstacle map: a costmap of its own after a large one.
  ObstacleMapItem obstacles;
  obstacles.setMaxPixmapCells(100);
  auto largeCostmap = std::make_shared<quor::Costmap2D>(97, 61, 0.05f, 0.3f, 0.2f, 254);
  const std::weak_ptr<quor::Costmap2D> largeCosts = largeCostmap;
  obstacles.setCostmap(std::shared_ptr<const quor::Costmap2D>(largeCostmap));
  largeCostmap.reset();
  ASSERT_TRUE(obstacles.drawsFromCells());
  obstacles.setCostmap(std::make_shared<const quor::Costmap2D>(8, 8, 0.05f, 0.3f, 0.2f, 0));
  EXPECT_TRUE(largeCosts.expired());
  EXPECT_FALSE(obstacles.drawsFromCells());
}

}  // namespace
