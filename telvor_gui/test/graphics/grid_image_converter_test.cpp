/*
 * Checks how grids of one-byte cells become images, from raw bytes, a costmap or a map message,
 * with the colours chosen by the converter's kind. Small grids with hand-worked pixels pin down
 * the colours, row order and clipping. Larger costmaps are converted twice, with and without a
 * progress object, and the two results compared. Input that can't make a picture must give a null
 * image, which the tests detect with isNull().
 */
#include "graphics/grid_image_converter.h"

#include <gtest/gtest.h>

#include <vector>

#include "costmap/costmap_2d.h"
#include "progress/work_progress.h"
#include "quor_msgs/map_msg.h"

namespace {

struct PaletteCase {
  int32_t kind;
  int index;
  // Kept unmultiplied so that colour under zero alpha still counts: overlay index 1 expects green
  // 255 at alpha 0, which premultiplying would turn into 0.
  QRgb color;  // non-premultiplied ARGB
};

TEST(GridImageConverter, PalettesAtTheirEndsAndThresholds) {
  // Neighbouring indices on both sides of a palette's jumps are listed, such as 252, 253 and 254,
  // so a threshold moved by one shows up.
  const PaletteCase cases[] = {
      {kImageKindCostmap, 0, qRgba(255, 255, 255, 255)},
      {kImageKindCostmap, 1, qRgba(255, 255, 255, 255)},
      {kImageKindCostmap, 100, qRgba(233, 255, 233, 255)},
      {kImageKindCostmap, 252, qRgba(167, 255, 167, 255)},
      {kImageKindCostmap, 253, qRgba(255, 192, 192, 255)},
      {kImageKindCostmap, 254, qRgba(255, 0, 0, 255)},
      {kImageKindCostmap, 255, qRgba(192, 192, 192, 255)},
      {kImageKindObstacleOverlay, 0, qRgba(0, 0, 0, 0)},
      {kImageKindObstacleOverlay, 1, qRgba(0, 255, 0, 0)},
      {kImageKindObstacleOverlay, 100, qRgba(0, 255, 0, 22)},
      {kImageKindObstacleOverlay, 252, qRgba(0, 255, 0, 88)},
      {kImageKindObstacleOverlay, 253, qRgba(255, 0, 0, 64)},
      {kImageKindObstacleOverlay, 254, qRgba(255, 0, 0, 255)},
      {kImageKindObstacleOverlay, 255, qRgba(255, 0, 255, 50)},
      {kImageKindMapColors, 0, qRgba(0, 0, 0, 255)},
      {kImageKindMapColors, 89, qRgba(89, 89, 89, 255)},
      {kImageKindMapColors, 100, qRgba(99, 100, 102, 255)},
      {kImageKindMapColors, 110, qRgba(104, 114, 139, 255)},
      {kImageKindMapColors, 120, qRgba(83, 132, 249, 255)},
      {kImageKindMapColors, 128, qRgba(82, 133, 255, 255)},
      {kImageKindMapColors, 160, qRgba(107, 150, 255, 255)},
      {kImageKindMapColors, 200, qRgba(244, 247, 255, 255)},
      {kImageKindMapColors, 249, qRgba(254, 254, 255, 255)},
      {kImageKindMapColors, 250, qRgba(254, 255, 255, 255)},
      {kImageKindMapColors, 255, qRgba(254, 255, 255, 255)},
      {kImageKindZoneMask, 0, qRgba(128, 255, 255, 128)},
      {kImageKindZoneMask, 1, qRgba(0, 0, 0, 0)},
      {kImageKindZoneMask, 255, qRgba(0, 0, 0, 0)},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index);
    const uint8_t cell = uint8_t(c.index);
    // The cell is declared before the image and so outlives it, which matters wherever an image
    // refers to its input instead of copying it.
    const QImage image = GridImageConverter(c.kind).convert(&cell, 1, 1, 1);
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.colorCount(), 256);
    // For an indexed image pixel() looks the cell up in the colour table, so this tests the table
    // entry and the stored index together.
    const QRgb color = image.pixel(0, 0);
    EXPECT_EQ(qAlpha(color), qAlpha(c.color));
    EXPECT_EQ(qRed(color), qRed(c.color));
    EXPECT_EQ(qGreen(color), qGreen(c.color));
    EXPECT_EQ(qBlue(color), qBlue(c.color));
  }
}

TEST(GridImageConverter, GreyLevelsReferToTheCallersBytesRowZeroFirst) {
  const std::vector<uint8_t> cells = {0, 10, 20, 30, 40, 50};  // 3 x 2
  const QImage image = GridImageConverter(kImageKindGrey).convert(cells.data(), cells.size(), 3, 2);
  ASSERT_EQ(image.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(image.size(), QSize(3, 2));
  // Equal pointers prove that nothing was copied, so the cells must stay alive and unmoved as long
  // as the image is used.
  EXPECT_EQ(image.constBits(), cells.data());
  EXPECT_EQ(qGray(image.pixel(2, 0)), 20);
  // Rows are packed without padding: pixel (0, 1) is cell 1 * 3 + 0 = 3, value 30. Rows padded to
  // four bytes would give cell 4, value 40.
  EXPECT_EQ(qGray(image.pixel(0, 1)), 30);

  // Flipping swaps the rows but keeps the columns: the top left pixel comes from cell 3 (30) and
  // the bottom right one from cell 2 (20).
  GridImageConverter flipped(kImageKindGrey, true);
  const QImage mirrored = flipped.convert(cells.data(), cells.size(), 3, 2);
  EXPECT_EQ(qGray(mirrored.pixel(0, 0)), 30);
  EXPECT_EQ(qGray(mirrored.pixel(2, 1)), 20);
}

// Counts the reports and asks to stop at the one numbered `stopAt` (0:
// never).
class CountingProgress : public kivo::WorkProgress {
 public:
  explicit CountingProgress(int stopAt = 0) : _stopAt(stopAt) {}
  // The count rises before the comparison, so the first report is number 1 and a stopAt of 0 never
  // matches. Only the matching report returns false; a converter that carried on would push the
  // count past it.
  bool onWorkProgress(uint64_t, uint64_t) override { return ++reports != _stopAt; }
  int reports = 0;

 private:
  int _stopAt;
};

// A costmap's picture made row by row under a progress is the picture made
// at once, for every kind and either way up; a stop at a report gives none
// and ends the rows there.
TEST(GridImageConverter, CostmapRowByRowIsThePictureAtOnceAndStopsWhenAsked) {
  // A width of 301 is not a multiple of four, so mistakes in row stride would shift the cells.
  // Each row runs through all 256 values, and neighbouring rows differ by an offset of 13.
  quor::Costmap2D costmap(301, 700, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 301; ++x)
      costmap.setCost(x, y, uint8_t((x * 7 + y * 13) % 256));
  for (int32_t kind : {kImageKindGrey, kImageKindCostmap, kImageKindZoneMask}) {
    for (bool flip : {false, true}) {
      // The last digit of the trace number is the flip, the digits before it the kind.
      SCOPED_TRACE(kind * 10 + int(flip));
      const GridImageConverter converter(kind, flip);
      CountingProgress watch;
      const QImage rowByRow = converter.convertCostmap(&costmap, &watch);
      EXPECT_EQ(rowByRow, converter.convertCostmap(&costmap));
      EXPECT_GE(watch.reports, 10);
      CountingProgress stopping(3);
      EXPECT_TRUE(converter.convertCostmap(&costmap, &stopping).isNull());
      // A count of exactly 3 shows that the conversion ended at the refused report, not merely
      // that its result was thrown away.
      EXPECT_EQ(stopping.reports, 3);
    }
  }
  EXPECT_TRUE(GridImageConverter(kImageKindGrey).convertCostmap(nullptr, nullptr).isNull());
}

TEST(GridImageConverter, ShortNegativeOrUnknownInputGivesANullImage) {
  // Six cells of value 7, just enough for a 3 x 2 grid.
  const std::vector<uint8_t> cells(6, 7);
  struct Case {
    const char* why;
    int32_t kind;
    size_t size;
    int width;
    int height;
  };
  // Each case defeats a simpler check: -3 * -2 is 6, which matches the size, and 65536 * 65536
  // wraps to 0 in 32 bits, which would seem to fit. The unknown kind comes with valid dimensions,
  // so only the kind can cause the refusal.
  const Case cases[] = {
      {"short data", kImageKindCostmap, 5, 3, 2},
      {"negative width", kImageKindCostmap, 6, -3, -2},
      {"zero height", kImageKindGrey, 6, 3, 0},
      {"product overflows 32 bits", kImageKindGrey, 6, 65536, 65536},
      {"unknown kind", 9, 6, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(
        GridImageConverter(c.kind).convert(cells.data(), c.size, c.width, c.height).isNull());
    // The window needs just the first two cells, yet short data must still fail: the size is
    // judged against the whole grid, not the window.
    EXPECT_TRUE(GridImageConverter(c.kind)
                    .convertRegion(cells.data(), c.size, c.width, c.height, QRect(0, 0, 2, 1))
                    .isNull());
  }
}

TEST(GridImageConverter, RegionCopiesTheWindowClippedToTheGrid) {
  const std::vector<uint8_t> cells = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // 4 x 3
  // The window starts at column 2, row 1 and is cut to 2 x 2 by the grid's edges. Its corners are
  // cells 1 * 4 + 2 = 6 and 2 * 4 + 3 = 11.
  const QImage image = GridImageConverter(kImageKindGrey)
                           .convertRegion(cells.data(), cells.size(), 4, 3, QRect(2, 1, 5, 5));
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(qGray(image.pixel(0, 0)), 6);
  EXPECT_EQ(qGray(image.pixel(1, 1)), 11);
}

TEST(GridImageConverter, CostmapsAndMapMessages) {
  GridImageConverter converter(kImageKindCostmap);
  EXPECT_TRUE(converter.convertCostmap(nullptr).isNull());
  quor::Costmap2D costmap(3, 2, 0.05f, 0.0f, 0.0f, 0);
  // A single lethal-red cell away from the origin exposes swapped axes or a flipped row, as the
  // other cells stay white.
  costmap.setCost(2, 1, 254);
  const QImage fromCostmap = converter.convertCostmap(&costmap);
  ASSERT_EQ(fromCostmap.size(), QSize(3, 2));
  EXPECT_EQ(fromCostmap.pixel(2, 1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(fromCostmap.pixel(0, 0), qRgba(255, 255, 255, 255));

  EXPECT_TRUE(converter.convertMapMsg(nullptr).isNull());
  quor_msgs::MapMsg map;
  map.metadata.width = 2;
  map.metadata.height = 2;
  map.data = {0, 254, 255};
  EXPECT_TRUE(converter.convertMapMsg(&map).isNull()) << "one cell short";
  // The fourth cell completes the 2 x 2 grid and lands at index 1 * 2 + 1 = 3, the pixel (1, 1)
  // checked below.
  map.data.push_back(253);
  const QImage fromMap = converter.convertMapMsg(&map);
  ASSERT_EQ(fromMap.size(), QSize(2, 2));
  EXPECT_EQ(fromMap.pixel(1, 1), qRgba(255, 192, 192, 255));
}

}  // namespace
