/*
 * Checks how a LidarMessageGroup paints, finds and reuses its squares and lines, with offscreen
 * images for exact pixel colours and shown views for repainting. Small helpers make squares
 * centred on a point, and Fixture puts a filled group into a scene. The tests that start a group
 * over keep one order: restart(), makeSquare() for the new points, then dropUnusedSquares(). The
 * view tests run processEvents() after a change, because a view paints from the event loop;
 * without it they would count or sample too early.
 */
#include "graphics/lidar_message_group.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_view.h"
#include "graphics/lidar_point_square.h"
#include "scene_image.h"
#include "support/qt/paint_count.h"

namespace {

constexpr qreal kSide = 0.2;     // metres: 8 pixels at 40 pixels a metre
constexpr qreal kPixels = 40.0;  // a metre

// Width 0 and the cosmetic flag keep an outline one pixel wide at any scale, which the pixel
// counts below rely on.
QPen cosmetic(const QColor& colour) {
  QPen pen(colour, 0.0);
  pen.setCosmetic(true);
  return pen;
}

// The rectangle is centred on (x, y): x = 1 spans 0.9 to 1.1 with kSide 0.2. The tests can
// therefore sample the fill at the point itself and the outline kSide / 2 away.
LidarPointSquare* square(LidarMessageGroup* group, qreal x, qreal y, const QColor& outline,
                          const QBrush& fill) {
  LidarPointSquare* item = group->makeSquare(QRectF(x - kSide / 2, y - kSide / 2, kSide, kSide));
  item->setPen(cosmetic(outline));
  item->setBrush(fill);
  return item;
}

// A group of three points, one hollow, and a line to the last, in a scene.
struct Fixture {
  Fixture() {
    group = new LidarMessageGroup();
    red = square(group, 1, 1, Qt::darkRed, QBrush(Qt::red, Qt::SolidPattern));
    hollow = square(group, 2, 1, Qt::darkGreen, QBrush(Qt::green, Qt::NoBrush));
    yellow = square(group, 3, 1, Qt::darkYellow, QBrush(Qt::yellow, Qt::SolidPattern));
    line = group->makeLine(QLineF(0, -1, 3, -1));
    line->setPen(cosmetic(Qt::black));
    // From here the scene owns the group and, through it, the squares and the line, so Fixture
    // deletes nothing and its raw pointers are only for looking at the items.
    scene.addItem(group);
  }
  graphics_test::WorldImage render() {
    // The area spans x -0.5 to 3.5 and y -1.5 to 1.5, so the squares at y = 1 and the line at y =
    // -1 lie inside it with room for their outlines.
    return graphics_test::renderWorld(&scene, QRectF(-0.5, -1.5, 4.0, 3.0), kPixels);
  }

  QGraphicsScene scene;
  LidarMessageGroup* group;
  LidarPointSquare* red;
  LidarPointSquare* hollow;
  LidarPointSquare* yellow;
  QGraphicsLineItem* line;
};

TEST(LidarMessageGroup, PaintsEverySquareInItsOwnLookAndTheShownLines) {
  Fixture f;
  graphics_test::WorldImage image = f.render();
  EXPECT_EQ(image.at(1, 1), QColor(Qt::red));
  EXPECT_EQ(image.at(3, 1), QColor(Qt::yellow));
  // Counts exact matches in a window twice the square's side, 0.4 m or 16 pixels, so the whole
  // outline is inside while the neighbours a metre away are not.
  const auto pixelsOf = [&image](qreal x, const QColor& colour) {
    return image.count(QRectF(x - kSide, 1 - kSide, 2 * kSide, 2 * kSide),
                       [colour](const QColor& c) { return c == colour; });
  };
  // An 8 pixel square has an outline of roughly 4 x 8 = 32 pixels; asking for more than 20 leaves
  // room for how corners and edges are rounded.
  EXPECT_GT(pixelsOf(3, Qt::darkYellow), 20) << "the outline";
  EXPECT_TRUE(image.isBlank(2, 1)) << "a hollow square shows its outline only";
  EXPECT_GT(pixelsOf(2, Qt::darkGreen), 20);
  // The strip is 2 m long, so 80 pixel columns, and 0.1 m high, so 4 rows around y = -1. It stays
  // clear of the line's ends at x = 0 and 3, and 70 allows for a few missed columns.
  const QRectF alongTheLine(0.5, -1.05, 2.0, 0.1);
  EXPECT_GE(image.inkIn(alongTheLine), 70) << "the line, about a pixel a column";

  f.line->setVisible(false);
  image = f.render();
  EXPECT_EQ(image.inkIn(alongTheLine), 0) << "a hidden line";
  EXPECT_EQ(image.at(1, 1), QColor(Qt::red));

  f.group->setVisible(false);
  EXPECT_EQ(f.render().inkIn(QRectF(-0.5, -1.5, 4.0, 3.0)), 0);
}

// Squares of one outline whose fills differ (marked and unmarked points of
// one colour) are each painted with their own fill, whether the view's
// transform lets them be drawn as pixel blocks (a scale) or not (a turn).
TEST(LidarMessageGroup, SquaresOfOneOutlineKeepTheirOwnFills) {
  const QBrush solid(Qt::green, Qt::SolidPattern);
  const QBrush hollow(Qt::green, Qt::NoBrush);
  const struct {
    const char* why;
    QTransform transform;
  } cases[] = {
      {"scaled", QTransform::fromTranslate(20, 100).scale(kPixels, -kPixels)},
      {"turned", QTransform::fromTranslate(100, 20).rotate(90).scale(kPixels, -kPixels)},
  };
  // Both orders are tried, so painting all squares with the fill of the first one would fail
  // whichever kind comes first.
  const std::vector<std::vector<bool>> fills = {{true, false, true}, {false, true, false}};
  for (const auto& c : cases) {
    for (const std::vector<bool>& solidFills : fills) {
      SCOPED_TRACE(std::string(c.why) + (solidFills[0] ? ", solid first" : ", hollow first"));
      // This group is in no scene: it lives on the stack, deletes its squares with itself, and is
      // painted by a direct call.
      LidarMessageGroup group;
      for (size_t i = 0; i < solidFills.size(); ++i) {
        square(&group, qreal(i + 1), 0, Qt::darkGreen, solidFills[i] ? solid : hollow);
      }
      QImage image(200, 200, QImage::Format_ARGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      painter.setTransform(c.transform);
      QStyleOptionGraphicsItem option;
      // Exposing the whole bounds means a paint that skips what lies outside the exposed part
      // still has to draw all three squares.
      option.exposedRect = group.boundingRect();
      group.paint(&painter, &option);
      painter.end();
      for (size_t i = 0; i < solidFills.size(); ++i) {
        SCOPED_TRACE(i);
        // For i = 0 the centre (1, 0) maps to pixel (60, 100) when scaled and to (100, 60) when
        // turned, where the row of squares runs down the image.
        const QPoint centre = c.transform.map(QPointF(qreal(i + 1), 0)).toPoint();
        EXPECT_EQ(image.pixelColor(centre), solidFills[i] ? QColor(Qt::green) : QColor(Qt::white));
        // The middle of the square's left side, (0.9, 0) for i = 0, maps to (56, 100) or (100,
        // 56). The 3 x 3 block around it absorbs a pixel of rounding in where the outline falls.
        const QPoint edge = c.transform.map(QPointF(qreal(i + 1) - kSide / 2, 0)).toPoint();
        const QRect around(edge - QPoint(1, 1), QSize(3, 3));
        bool outlined = false;
        for (int y = around.top(); y <= around.bottom(); ++y) {
          for (int x = around.left(); x <= around.right(); ++x) {
            outlined = outlined || image.pixelColor(x, y) == QColor(Qt::darkGreen);
          }
        }
        EXPECT_TRUE(outlined) << "the outline at the square's edge";
      }
    }
  }
}

// A group started over for another message moves its squares to the new
// points, makes more when it needs more, drops those left over, and bounds
// the new points only.
TEST(LidarMessageGroup, StartedOverItMovesItsSquaresToTheNewPoints) {
  Fixture f;
  LidarPointSquare* first = f.red;
  f.group->restart();
  // restart() alone removes no square; the old ones stay children so that makeSquare() can hand
  // them out again.
  EXPECT_TRUE(f.group->childItems().contains(first));
  LidarPointSquare* moved = f.group->makeSquare(QRectF(10, 10, kSide, kSide));
  EXPECT_EQ(moved, first);
  EXPECT_EQ(moved->rect(), QRectF(10, 10, kSide, kSide));
  f.group->dropUnusedSquares();
  EXPECT_EQ(f.group->childItems(), QList<QGraphicsItem*>({first}))
      << "the lines and two squares go";
  EXPECT_EQ(f.group->boundingRect(), QRectF(10, 10, kSide, kSide));
  // The scene lists the topmost item first, so the child square comes before its group.
  EXPECT_EQ(f.scene.items(QPointF(10.1, 10.1)), QList<QGraphicsItem*>({first, f.group}));
  EXPECT_TRUE(f.scene.items(QPointF(1, 1)).isEmpty());

  f.group->restart();
  f.group->makeSquare(QRectF(20, 20, kSide, kSide));
  // Only one square was left to reuse, so the second call has to make a new one, already parented
  // to the group.
  LidarPointSquare* made = f.group->makeSquare(QRectF(21, 20, kSide, kSide));
  f.group->dropUnusedSquares();
  EXPECT_NE(made, first);
  EXPECT_EQ(made->parentItem(), static_cast<QGraphicsItem*>(f.group));
  // The bounds run from x = 20 to 21.2, which is the step of 1 between the squares plus one side.
  EXPECT_EQ(f.group->boundingRect(), QRectF(20, 20, 1 + kSide, kSide));
}

TEST(LidarMessageGroup, SquaresAreFoundUnderThePointAsLidarPointSquares) {
  Fixture f;
  f.hollow->setFogMarkKey(7, 2);
  const QList<QGraphicsItem*> here = f.scene.items(QPointF(2, 1));
  ASSERT_TRUE(here.contains(f.hollow));
  EXPECT_EQ(GraphicsView::lidarPointKeys(here), QList<QPoint>{QPoint(7, 2)});
  // x = 2.5 is in the gap between the squares ending at 2.1 and starting at 2.9, although it is
  // inside the group's bounds.
  EXPECT_FALSE(f.scene.items(QPointF(2.5, 1)).contains(f.hollow));
  EXPECT_TRUE(f.group->boundingRect().contains(f.yellow->rect()));
  EXPECT_TRUE(f.group->boundingRect().contains(QPointF(0, -1))) << "the line's start";
}

// A square turned hollow (a fog mark) shows so in the view at once: the
// view repaints where the group was told the square changed.
TEST(LidarMessageGroup, AViewRepaintsASquareWhoseLookChanged) {
  Fixture f;
  QGraphicsView view(&f.scene);
  view.setTransform(QTransform::fromScale(kPixels, -kPixels));
  view.resize(400, 300);
  view.centerOn(1.5, 0);
  view.show();
  QApplication::processEvents();
  // Counting starts after the first paint has been processed, so what is counted comes from the
  // change below.
  telvor_test::PaintCount count(view.viewport());

  QBrush brush = f.red->brush();
  brush.setStyle(Qt::NoBrush);
  f.red->setBrush(brush);
  f.group->updateItem(f.red);
  QApplication::processEvents();
  EXPECT_GT(count.count, 0);
}

// A group that counts its paints.
class CountedGroup : public LidarMessageGroup {
 public:
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
    ++paints;
    LidarMessageGroup::paint(painter, option, widget);
  }
  int paints = 0;
};

// A view repainted while nothing of the group changes (a long work's
// progress dialog over the window) shows what the group painted before
// without painting it again; each change of its squares or lines shows at
// once.
TEST(LidarMessageGroup, AViewRepaintsTheGroupOnlyWhereItChanged) {
  QGraphicsScene scene;
  auto* group = new CountedGroup();
  LidarPointSquare* red = square(group, 1, 1, Qt::darkRed, QBrush(Qt::red, Qt::SolidPattern));
  QGraphicsLineItem* line = group->makeLine(QLineF(0, -1, 3, -1));
  line->setPen(cosmetic(Qt::black));
  group->dropUnusedSquares();
  scene.addItem(group);
  QGraphicsView view(&scene);
  view.setTransform(QTransform::fromScale(kPixels, -kPixels));
  view.resize(400, 300);
  view.centerOn(1.5, 0);
  view.show();
  QApplication::processEvents();
  // Going through mapFromScene() makes the sample independent of how the view was scrolled or
  // aligned.
  const auto colourAt = [&view](qreal x, qreal y) {
    return view.viewport()->grab().toImage().pixelColor(view.mapFromScene(QPointF(x, y)));
  };
  ASSERT_EQ(colourAt(1, 1), QColor(Qt::red));
  // Sampled at a spot without items, so the cases need not assume a background colour.
  const QColor background = colourAt(2, 2);
  // The group's one square made again at (3, 1), filled with `fill`.
  const auto startOverAt3x1 = [group](Qt::GlobalColor fill) {
    group->restart();
    LidarPointSquare* moved =
        group->makeSquare(QRectF(3 - kSide / 2, 1 - kSide / 2, kSide, kSide));
    moved->setBrush(QBrush(fill, Qt::SolidPattern));
    group->dropUnusedSquares();
  };

  // The cases run in order on one group, each starting from what the last one left: hollow then
  // solid, hidden then shown. Starting over comes last because restarting gives up the line that
  // the earlier cases use.
  const struct {
    const char* change;
    std::function<void()> make;
    qreal x, y;
    QColor shown;
  } cases[] = {
      {"nothing", [] {}, 1, 1, Qt::red},
      {"a square turned hollow",
       [&] {
         red->setBrush(QBrush(Qt::red, Qt::NoBrush));
         group->updateItem(red);
       },
       1, 1, background},
      {"a square turned solid again among many told of (all points marked at once)",
       [&] {
         // Many notices about an unchanged item come first, so the one that matters, for the red
         // square, must not get lost among them.
         for (int i = 0; i < 200; ++i) {
           group->updateItem(line);
         }
         red->setBrush(QBrush(Qt::red, Qt::SolidPattern));
         group->updateItem(red);
       },
       1, 1, Qt::red},
      {"a line hidden", [&] { line->setVisible(false); }, 2, -1, background},
      {"a line shown", [&] { line->setVisible(true); }, 2, -1, Qt::black},
      {"the squares started over elsewhere", [&] { startOverAt3x1(Qt::blue); }, 3, 1, Qt::blue},
      {"the squares started over in the same bounds", [&] { startOverAt3x1(Qt::green); }, 3, 1,
       Qt::green},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    QApplication::processEvents();
    // The change has been painted by now, so setting the count to zero leaves only the repaint
    // asked for next. The colour is read after the check because grabbing the viewport paints too.
    group->paints = 0;
    view.viewport()->update();
    QApplication::processEvents();
    EXPECT_EQ(group->paints, 0) << "a repaint with nothing changed";
    EXPECT_EQ(colourAt(c.x, c.y), c.shown);
  }
}

}  // namespace
