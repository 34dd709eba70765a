#include "graphics/potential_map_item.h"

#include <gtest/gtest.h>

#include "graphics/item_render.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

constexpr float kUnreached = 1e10f;

TEST(PotentialMapItem, ColoursRunFromBlueAtTheMinimumToRedAtTheMaximum) {
  struct Case {
    float value;
    float minimum;
    float maximum;
    QRgb color;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 3.0f, qRgb(0, 0, 255)},
      {2.0f, 1.0f, 3.0f, qRgb(127, 0, 128)},
      {3.0f, 1.0f, 3.0f, qRgb(255, 0, 0)},
      {5.0f, 5.0f, 5.0f, qRgb(128, 0, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PotentialMapItem::colorOf(c.value, c.minimum, c.maximum), c.color);
  }
}

TEST(PotentialMapItem, UnreachedCellsAreClearAndValuesReplaceThePictureWhenZoomedIn) {
  PotentialMapItem item;
  item.setPotentials({1.0f, kUnreached, 3.0f}, GridGeometry{3, 1, 0.0f, 0.0f, 1.0f});
  QImage image = renderItem(&item, yUpView(10, QPointF(0, 1)), QSize(30, 10));
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(15, 5), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(25, 5), qRgb(255, 0, 0));

  // 100 px per cell: the cell shows its value in blue on the background.
  image = renderItem(&item, yUpView(100, QPointF(0, 1)), QSize(300, 100));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  bool blueText = false;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      blueText = blueText || image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_TRUE(blueText);
}

TEST(PotentialMapItem, NothingToShow) {
  struct Case {
    const char* why;
    std::vector<float> values;
    GridGeometry geometry;
  };
  const Case cases[] = {
      {"all unreached", {kUnreached, kUnreached}, {2, 1, 0.0f, 0.0f, 1.0f}},
      {"short grid", {1.0f}, {2, 1, 0.0f, 0.0f, 1.0f}},
      {"no resolution", {1.0f, 2.0f}, {2, 1, 0.0f, 0.0f, 0.0f}},
      {"negative width", {1.0f, 2.0f}, {-2, 1, 0.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PotentialMapItem item;
    item.setPotentials({1.0f, 2.0f}, GridGeometry{2, 1, 0.0f, 0.0f, 1.0f});
    item.setPotentials(c.values, c.geometry);
    EXPECT_TRUE(item.pixmap().isNull());
    const QImage image = renderItem(&item, yUpView(100, QPointF(0, 1)), QSize(200, 100));
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
  }

  PotentialMapItem single;
  single.setPotentials({kUnreached, 4.0f}, GridGeometry{2, 1, 0.0f, 0.0f, 1.0f});
  const QImage image = renderItem(&single, yUpView(10, QPointF(0, 1)), QSize(20, 10));
  EXPECT_EQ(image.pixel(15, 5), qRgb(128, 0, 128));
}

}  // namespace
