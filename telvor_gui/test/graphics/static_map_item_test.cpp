#include "graphics/static_map_item.h"

#include <gtest/gtest.h>

#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include "core/router_atlas.h"
#include "graphics/item_render.h"
#include "support/map_grids.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

constexpr int kSide = 40;

// A white 40 x 40 map of 0.05 m cells at (1.25, -2.1) with the given grey
// cells.
boost::shared_ptr<quor_msgs::MapMsg> whiteMap(std::vector<std::pair<QPoint, uint8_t>> cells) {
  auto map = telvor_test::greyMapMsg(telvor_test::GridRows(kSide, std::vector<uint8_t>(kSide, 255)),
                                     0.05f);
  for (const auto& cell : cells)
    map->data[size_t(cell.first.y() * kSide + cell.first.x())] = cell.second;
  return map;
}

// 200 px per metre (10 px per cell), the map's top-left corner at pixel
// (0, 0).
QTransform mapView() {
  return yUpView(200, QPointF(1.25, -2.1 + kSide * 0.05));
}

QRgb cellPixel(const StaticMapItem& item, const QImage& image, int x, int y) {
  const QPointF scene = item.mapToScene(QPointF(x + 0.5, y + 0.5));
  return image.pixel(mapView().map(scene).toPoint());
}

class StaticMapItemTest : public testing::Test {
 protected:
  void SetUp() override {
    atlas = RouterAtlas::create();
    // Black at (0, 0), the unknown grey at (2, 0); the raw map instead has
    // black at (39, 39).
    atlas->setStaticMap(whiteMap({{QPoint(0, 0), 0}, {QPoint(2, 0), 128}}));
    atlas->setRawStaticMap(whiteMap({{QPoint(kSide - 1, kSide - 1), 0}}));
  }

  QImage render(StaticMapItem* item) {
    return renderItem(item, mapView(), QSize(kSide * 10, kSide * 10));
  }

  sp<RouterAtlas> atlas;
};

TEST_F(StaticMapItemTest, EachStyleDrawsItsSource) {
  struct Case {
    StaticMapStyle style;
    QPoint cell;
    QRgb color;
  };
  const QPoint origin(0, 0);
  const QPoint grey(2, 0);
  const QPoint far(kSide - 1, kSide - 1);
  const Case cases[] = {
      {StaticMapStyle::grayscale, origin, qRgb(0, 0, 0)},
      {StaticMapStyle::grayscale, grey, qRgb(128, 128, 128)},
      {StaticMapStyle::grayscale, far, qRgb(255, 255, 255)},
      {StaticMapStyle::webColor, grey, qRgb(82, 133, 255)},
      {StaticMapStyle::webColor, far, qRgb(254, 255, 255)},
      {StaticMapStyle::webColorRaw, origin, qRgb(254, 255, 255)},
      {StaticMapStyle::webColorRaw, far, qRgb(0, 0, 0)},
      {StaticMapStyle::inflated, origin, qRgb(255, 0, 0)},
      {StaticMapStyle::inflated, far, qRgb(255, 255, 255)},
      {StaticMapStyle::inflatedCombined, origin, qRgb(255, 0, 0)},
      {StaticMapStyle::inflatedRaw, origin, qRgb(255, 255, 255)},
      {StaticMapStyle::inflatedRaw, far, qRgb(255, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "style " << int(c.style) << " cell " << c.cell.x() << "," << c.cell.y());
    StaticMapItem item;
    item.setStyle(c.style);
    item.setRouterAtlas(atlas);
    // The item keeps the origin to a float's precision; an optimising build
    // may place it at the message's double itself.
    EXPECT_FLOAT_EQ(item.pos().x(), 1.25);
    EXPECT_FLOAT_EQ(item.pos().y(), -2.1);
    const QImage image = render(&item);
    EXPECT_EQ(cellPixel(item, image, c.cell.x(), c.cell.y()), c.color);
  }
}

TEST_F(StaticMapItemTest, ConvertsOnlyWhenTheStyleOrTheSourceObjectChanges) {
  StaticMapItem item;
  item.setStyle(StaticMapStyle::inflated);
  EXPECT_EQ(item.conversionCount(), 0) << "no atlas yet";
  item.setRouterAtlas(atlas);
  item.setRouterAtlas(atlas);
  item.updatePixmap();
  EXPECT_EQ(item.conversionCount(), 1);

  item.setStyle(StaticMapStyle::webColorRaw);
  item.setStyle(StaticMapStyle::webColorRaw);
  EXPECT_EQ(item.conversionCount(), 2);

  item.setStyle(StaticMapStyle::none);
  EXPECT_TRUE(item.pixmap().isNull());
  item.setStyle(StaticMapStyle::webColorRaw);
  EXPECT_EQ(item.conversionCount(), 3);
  EXPECT_FALSE(item.pixmap().isNull());

  // A new map message, even one with the same cells, is drawn anew; the
  // item still holds the old one, so the new one cannot reuse its address.
  atlas->setRawStaticMap(boost::make_shared<quor_msgs::MapMsg>(*atlas->rawStaticMap()));
  item.setRouterAtlas(atlas);
  EXPECT_EQ(item.conversionCount(), 4);
  atlas->setStaticMap(boost::make_shared<quor_msgs::MapMsg>(*atlas->staticMap()));
  item.setRouterAtlas(atlas);
  EXPECT_EQ(item.conversionCount(), 5) << "the static map is the other half of this style's source";

  item.setRouterAtlas(sp<RouterAtlas>());
  EXPECT_TRUE(item.pixmap().isNull());
}

TEST_F(StaticMapItemTest, MeterGridOnlyWithCellBorders) {
  StaticMapItem item;
  item.setRouterAtlas(atlas);
  const QImage plain = render(&item);
  item.setShowMeterGrid(true);
  EXPECT_EQ(render(&item), plain);
  item.setShowCellBorder(true);
  const QImage lined = render(&item);
  EXPECT_NE(lined, plain);
  // 10 px per cell, where the cell borders have just faded out: the metre
  // line x = 2 m (cell 15, pixel column 150) shows, nothing beside it.
  EXPECT_NE(lined.pixel(150, 395), plain.pixel(150, 395));
  EXPECT_EQ(lined.pixel(155, 395), plain.pixel(155, 395));
  EXPECT_EQ(lined.pixel(10, 395), plain.pixel(10, 395));
}

TEST_F(StaticMapItemTest, ShortMapShowsNothing) {
  auto map = whiteMap({});
  map->data.pop_back();
  atlas->setStaticMap(map);
  StaticMapItem item;
  item.setStyle(StaticMapStyle::grayscale);
  item.setRouterAtlas(atlas);
  EXPECT_TRUE(item.pixmap().isNull());
}

}  // namespace
