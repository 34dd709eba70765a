#include "graphics/narrow_passage_mark_item.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/narrow_passage_occupancy_grid_map.h"
#include "graphics/item_render.h"
#include "narrow_passage/narrow_passage_finder.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

bool hasDarkPixel(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(image.pixel(x, y)) < 100)
        return true;
  return false;
}

TEST(NarrowPassageMarkItem, MarksPassageAndRidgeCellsAndWritesValuesWhenZoomedIn) {
  const quor::Costmap2D searched(4, 1, 0.5f, 0.0f, 0.0f, 0);
  const GridGeometry geometry = GridGeometry::of(&searched);
  quor::NarrowPassageDetails details;
  details.occupancyValues = {5, 6, 7, 8};
  details.ridgeCells = {false, true, false, true};
  // Three result bits for four cells: the fourth cell stays unmarked even
  // though its ridge bit is set.
  NarrowPassageMarkItem item;
  item.setVisible(true);
  item.setResult(&geometry, {true, true, false}, std::move(details));

  // 20 px per metre: 10 px per cell, no values.
  QImage image = renderItem(&item, yUpView(20, QPointF(0, 0.5)), QSize(40, 10));
  const QRgb passage = image.pixel(5, 5);
  EXPECT_NEAR(qRed(passage), 191, 1);
  EXPECT_NEAR(qGreen(passage), 191, 1);
  EXPECT_NEAR(qBlue(passage), 127, 1);
  EXPECT_EQ(image.pixel(15, 5), qRgb(128, 128, 0));
  EXPECT_EQ(image.pixel(25, 5), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(35, 5), qRgb(255, 255, 255));
  EXPECT_FALSE(hasDarkPixel(image, QRect(20, 0, 20, 10)));

  // 80 px per metre: 40 px per cell, the values appear in black.
  image = renderItem(&item, yUpView(80, QPointF(0, 0.5)), QSize(160, 40));
  EXPECT_TRUE(hasDarkPixel(image, QRect(80, 0, 40, 40)));
  item.setShowOccupancyValues(false);
  image = renderItem(&item, yUpView(80, QPointF(0, 0.5)), QSize(160, 40));
  EXPECT_FALSE(hasDarkPixel(image, QRect(80, 0, 40, 40)));

  item.clear();
  EXPECT_TRUE(item.pixmap().isNull());
  item.setResult(nullptr, {true}, quor::NarrowPassageDetails());
  EXPECT_TRUE(item.pixmap().isNull());
}

// The values written in the cells, kept a byte a cell when they all fit
// one and as they came otherwise.
TEST(NarrowPassageMarkItem, EachCellShowsItsRampValue) {
  const quor::Costmap2D searched(3, 2, 0.5f, 0.0f, 0.0f, 0);
  const GridGeometry geometry = GridGeometry::of(&searched);
  struct Case {
    const char* why;
    std::vector<int32_t> values;
    QStringList texts;  // cells (0, 0), (2, 0), (1, 1), (2, 1), (3, 0)
  };
  const Case cases[] = {
      {"bytes", {0, 1, 255, 7, 8, 9}, {"0", "255", "8", "9", ""}},
      {"just past a byte", {0, 1, 256, 7, 8, 9}, {"0", "256", "8", "9", ""}},
      {"far past a byte", {0, 1, 255, 7, 8, 70000}, {"0", "255", "8", "70000", ""}},
      {"below zero", {-1, 1, 255, 7, 8, 9}, {"-1", "255", "8", "9", ""}},
      {"fewer than the cells", {4, 5, 6, 7}, {"4", "6", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor::NarrowPassageDetails details;
    details.occupancyValues = c.values;
    NarrowPassageMarkItem item;
    item.setResult(&geometry, std::vector<bool>(6, false), std::move(details));
    EXPECT_EQ(QStringList({item.occupancyValueText(0, 0), item.occupancyValueText(2, 0),
                           item.occupancyValueText(1, 1), item.occupancyValueText(2, 1),
                           item.occupancyValueText(3, 0)}),
              c.texts);
  }
}

TEST(NarrowPassageMarkItem, HiddenItemDrawsItsResultWhenShown) {
  const quor::Costmap2D searched(3, 2, 0.5f, 0.0f, 0.0f, 0);
  const GridGeometry geometry = GridGeometry::of(&searched);
  quor::NarrowPassageDetails details;
  details.occupancyValues = {1, 2, 3, 4, 5, 6};
  details.ridgeCells = {false, false, false, false, true, false};
  std::vector<bool> result = {false, true, false, false, false, true};
  NarrowPassageMarkItem item;
  ASSERT_FALSE(item.isVisible());
  item.setResult(&geometry, std::move(result), std::move(details));
  // Taken over, not copied.
  EXPECT_TRUE(details.occupancyValues.empty());
  EXPECT_TRUE(item.pixmap().isNull());
  EXPECT_TRUE(item.hasPendingResult());
  EXPECT_EQ(item.conversionCount(), 0);

  item.setVisible(true);
  EXPECT_FALSE(item.hasPendingResult());
  EXPECT_EQ(item.conversionCount(), 1);
  const QImage image = item.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(3, 2));
  // Row 0 first: passage at (1, 0) and (2, 1), ridge at (1, 1).
  const int alphas[2][3] = {{0, 128, 0}, {0, 255, 128}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
      EXPECT_NEAR(qAlpha(image.pixel(x, y)), alphas[y][x], 1);
    }

  // Hiding and showing again draws nothing anew.
  item.setVisible(false);
  item.setVisible(true);
  EXPECT_EQ(item.conversionCount(), 1);

  // A result cleared before it was shown leaves nothing to draw.
  item.setVisible(false);
  item.setResult(&geometry, {true, true, true, true, true, true}, quor::NarrowPassageDetails());
  item.clear();
  item.setVisible(true);
  EXPECT_TRUE(item.pixmap().isNull());
  EXPECT_EQ(item.conversionCount(), 1);
}

// A result of more cells than a picture may hold is drawn from its bits, as
// the picture would show it: ridge over passage, nothing past the bits,
// close up (a cell over many pixels) and from afar (many cells a pixel).
TEST(NarrowPassageMarkItem, AResultTooLargeForAPictureIsDrawnFromItsBits) {
  // 24 x 12 cells of 0.5 m in blocks of 3 x 3: empty, passage and ridge in
  // turn, and the last two block rows past the bits.
  const int width = 24;
  const quor::Costmap2D searched(width, 12, 0.5f, 0.0f, 0.0f, 0);
  const GridGeometry geometry = GridGeometry::of(&searched);
  const auto kind = [&](int i) { return (i % width / 3 + i / width / 3) % 3; };
  const int marked = width * 6;
  const auto show = [&](NarrowPassageMarkItem* item) {
    std::vector<bool> result(marked);
    quor::NarrowPassageDetails details;
    details.ridgeCells.resize(marked);
    for (int i = 0; i < marked; ++i) {
      result[size_t(i)] = kind(i) != 0;
      details.ridgeCells[size_t(i)] = kind(i) == 2;
    }
    item->setResult(&geometry, std::move(result), std::move(details));
    item->setShowOccupancyValues(false);
    item->setVisible(true);
  };
  NarrowPassageMarkItem picture;
  show(&picture);
  NarrowPassageMarkItem fromBits;
  fromBits.setMaxPixmapCells(width * 12 - 1);
  show(&fromBits);
  EXPECT_FALSE(picture.drawsFromCells());
  ASSERT_TRUE(fromBits.drawsFromCells());
  EXPECT_TRUE(fromBits.pixmap().isNull());

  struct View {
    const char* why;
    double pixelsPerMetre;
    QSize size;
  };
  for (const View& view : {View{"close up", 20, QSize(240, 120)},
                           View{"from afar", 2.0 / 3.0, QSize(8, 4)}}) {
    SCOPED_TRACE(view.why);
    const QTransform transform = yUpView(view.pixelsPerMetre, QPointF(0, 6));
    const QImage expected = renderItem(&picture, transform, view.size);
    EXPECT_EQ(renderItem(&fromBits, transform, view.size), expected);
    // Every kind of cell is in the picture: the bottom block row holds the
    // first cells, the top ones none.
    const int bottom = view.size.height() - 1;
    const int block = view.size.width() / 8;
    EXPECT_EQ(expected.pixel(block / 2, bottom), qRgb(255, 255, 255)) << "empty";
    EXPECT_EQ(expected.pixel(block + block / 2, bottom), qRgb(191, 191, 127)) << "passage";
    EXPECT_EQ(expected.pixel(2 * block + block / 2, bottom), qRgb(128, 128, 0)) << "ridge";
    EXPECT_EQ(expected.pixel(block + block / 2, 0), qRgb(255, 255, 255)) << "past the bits";
  }

  fromBits.clear();
  EXPECT_FALSE(fromBits.drawsFromCells());
}

// Without values in the result, the item reads those of the cells asked
// for from the searched costmap, a block at a time: the whole ramp's.
TEST(NarrowPassageMarkItem, ValuesComeFromTheSearchedCostmapWhenTheResultHasNone) {
  auto searched = std::make_shared<quor::Costmap2D>(150, 70, 0.05f, 0.0f, 0.0f, 0);
  for (int i = 0; i < 20; ++i)
    searched->setCost((i * 37) % 150, (i * 23) % 70, 254);
  const quor::NarrowPassageOccupancyGridMap whole(*searched, 4, 6);
  const GridGeometry geometry = GridGeometry::of(searched.get());
  NarrowPassageMarkItem item;
  item.setResult(&geometry, std::vector<bool>(150 * 70, false), quor::NarrowPassageDetails());
  EXPECT_EQ(item.occupancyValueText(3, 3), "") << "no values and no costmap";
  item.setRampSource(searched, 4, 6);
  int wrong = 0;
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 150; ++x)
      wrong += item.occupancyValueText(x, y) != QString::number(whole.values()[y * 150 + x]);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(item.occupancyValueText(150, 0), "");

  // A new result forgets the costmap, as does clearing.
  item.setResult(&geometry, std::vector<bool>(150 * 70, false), quor::NarrowPassageDetails());
  EXPECT_EQ(item.occupancyValueText(3, 3), "");
  item.setRampSource(searched, 4, 6);
  item.clear();
  EXPECT_EQ(item.occupancyValueText(3, 3), "");
}

}  // namespace
