/*
 * Checks how a grid of potentials is shown: as a picture coloured from blue to red when zoomed
 * out, and as written values when a cell is large on screen. Grids go in through setPotentials
 * together with their geometry, and the results are read from the pixmap, the stored pointer and
 * rendered images. The item shares the vector with its owner instead of copying it, so the tests
 * also cover an owner that releases or empties the values.
 */
#include "graphics/potential_map_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/item_render.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

constexpr float kUnreached = 1e10f;

PotentialMapItem::Values shared(std::vector<float> values) {
  return std::make_shared<const std::vector<float>>(std::move(values));
}

bool anyNonWhite(const QImage& image, const QRect& area) {
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence <= in
  // both loops. The area must lie within the image.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255))
        return true;
  return false;
}

TEST(PotentialMapItem, ColoursRunFromBlueAtTheMinimumToRedAtTheMaximum) {
  struct Case {
    float value;
    float minimum;
    float maximum;
    QRgb color;
  };
  // Red grows with the value's share of the range and blue takes the rest: 2 in 1 to 3 is one
  // half, 127.5, cut to 127, leaving 128. Where minimum and maximum are equal there is no range to
  // divide by, and a fixed purple is expected.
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
  item.setPotentials(shared({1.0f, kUnreached, 3.0f}), GridGeometry{3, 1, 0.0f, 0.0f, 1.0f});
  QImage image = renderItem(&item, yUpView(10, QPointF(0, 1)), QSize(30, 10));
  // Pixels 5, 15 and 25 are the cell centres. The unreached value must not enter the range, or 3
  // would be almost as blue as 1.
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(15, 5), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(25, 5), qRgb(255, 0, 0));

  // 100 px per cell: the cell shows its value in blue on the background.
  image = renderItem(&item, yUpView(100, QPointF(0, 1)), QSize(300, 100));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_TRUE(anyNonWhite(image, QRect(0, 0, 100, 100)));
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
    // A good grid comes first, so each bad one has to clear a picture that is already there.
    item.setPotentials(shared({1.0f, 2.0f}), GridGeometry{2, 1, 0.0f, 0.0f, 1.0f});
    item.setPotentials(shared(c.values), c.geometry);
    EXPECT_EQ(item.potentials(), nullptr);
    EXPECT_TRUE(item.pixmap().isNull());
    const QImage image = renderItem(&item, yUpView(100, QPointF(0, 1)), QSize(200, 100));
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
  }

  PotentialMapItem single;
  single.setPotentials(nullptr, GridGeometry{2, 1, 0.0f, 0.0f, 1.0f});
  EXPECT_TRUE(single.pixmap().isNull());
  single.setPotentials(shared({kUnreached, 4.0f}), GridGeometry{2, 1, 0.0f, 0.0f, 1.0f});
  const QImage image = renderItem(&single, yUpView(10, QPointF(0, 1)), QSize(20, 10));
  // The only reached value is both minimum and maximum, which gives the purple of an empty range.
  EXPECT_EQ(image.pixel(15, 5), qRgb(128, 0, 128));
}

TEST(PotentialMapItem, SharesTheValuesItIsGivenAndKeepsThemAlive) {
  auto owned = std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f});
  const float* buffer = owned->data();
  PotentialMapItem item;
  item.setPotentials(owned, GridGeometry{2, 2, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(item.potentials(), nullptr);
  EXPECT_EQ(item.potentials().get(), owned.get());
  EXPECT_EQ(item.potentials()->data(), buffer);
  // One reference is the owner's and one the item's.
  EXPECT_EQ(owned.use_count(), 2);

  // The owner lets go: the item still writes the values at high zoom.
  std::weak_ptr<std::vector<float>> watch = owned;
  // A weak pointer keeps nothing alive, so from here on only the item's reference does.
  owned.reset();
  EXPECT_FALSE(watch.expired());
  const QImage texts = renderItem(&item, yUpView(100, QPointF(0, 2)), QSize(200, 200));
  EXPECT_TRUE(anyNonWhite(texts, QRect(0, 0, 200, 200)));

  // The owner empties them in place (a new run resets its record): the
  // texts stop at the end of what is there.
  watch.lock()->clear();
  // The geometry still speaks of four cells while the vector holds none, so drawing must check the
  // current size before it reads a value.
  const QImage none = renderItem(&item, yUpView(100, QPointF(0, 2)), QSize(200, 200));
  EXPECT_FALSE(anyNonWhite(none, QRect(0, 0, 200, 200)));

  // Showing nothing lets go of them.
  item.setPotentials(nullptr, GridGeometry{2, 2, 0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(watch.expired());
}

}  // namespace
