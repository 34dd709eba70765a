/*
 * Checks how a costmap becomes a black and white image: the colour on either side of the lethal
 * cost, the row order, and the null results. The stop test repeats one conversion, stopping it a
 * report later each time, until a run finishes unstopped.
 */
#include "tools/black_white_map_image.h"

#include <gtest/gtest.h>

#include <QImage>

#include "costmap/costmap_2d.h"

namespace {

TEST(BlackWhiteMapImage, WhiteBelowLethalBlackOnLethalAndUnknownNorthUp) {
  // Row 0 (southern edge): 0, 1, 253; row 1: 254, 255, 0.
  quor::Costmap2D costmap(3, 2, 0.05f, 0.0f, 0.0f, 0);
  costmap.setCost(1, 0, 1);
  costmap.setCost(2, 0, 253);
  costmap.setCost(0, 1, 254);
  costmap.setCost(1, 1, 255);
  const QImage image = blackWhiteMapImage(&costmap);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
  // The top image row is the costmap's last row.
  const int expected[2][3] = {{0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // Image row y shows costmap row 1 - y: pixel (2, 1) is cell (2, 0), whose cost 253 is the
      // highest still white.
      EXPECT_EQ(qGray(image.pixel(x, y)), expected[y][x]);
    }
}

TEST(BlackWhiteMapImage, NullForNoCostmapOrNoCells) {
  EXPECT_TRUE(blackWhiteMapImage(nullptr).isNull());
  const quor::Costmap2D empty;
  EXPECT_TRUE(blackWhiteMapImage(&empty).isNull());
}

// A progress that asks the work to stop at its `stopAt`-th report only.
class StopAtReport : public kivo::WorkProgress {
 public:
  explicit StopAtReport(int stopAt) : _stopAt(stopAt) {}
  // Counts before comparing, so the first report is number 1.
  bool onWorkProgress(uint64_t, uint64_t) override { return ++reports != _stopAt; }
  int reports = 0;

 private:
  int _stopAt;
};

TEST(BlackWhiteMapImage, NullWhenStoppedAtAnyReport) {
  // Rows enough for a few reports.
  const quor::Costmap2D costmap(2, 1024, 0.05f, 0.0f, 0.0f, 0);
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE(testing::Message() << "stopped at report " << stopAt);
    // Keeps the loop finite if the reports never run out.
    ASSERT_LT(stopAt, 100);
    StopAtReport stop(stopAt);
    const QImage image = blackWhiteMapImage(&costmap, &stop);
    // The stop never came: with two reports this is first so at stopAt 3, after stops at 1 and 2.
    if (stop.reports < stopAt) {
      EXPECT_EQ(image.size(), QSize(2, 1024));
      EXPECT_GT(stopAt, 2);
      break;
    }
    EXPECT_TRUE(image.isNull());
  }
}

}  // namespace
