// Draws the program's tool-bar and button icons (24 x 24 PNG, transparent
// background) into telvor_gui/src/dialogs/icons/. Every icon is a few plain
// shapes, so the set stays small and reads well at tool-bar size.
//
// Build and run from the repository root:
//   g++ -std=c++17 -fPIC scripts/make_icons.cpp -o /tmp/make_icons \
//     $(pkg-config --cflags --libs Qt5Gui) && \
//   QT_QPA_PLATFORM=offscreen /tmp/make_icons telvor_gui/src/dialogs/icons

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// The shapes below use fixed coordinates for a 24-pixel canvas, so changing this value alone would
// crop them or leave a margin instead of scaling them.
constexpr int kSize = 24;

const QColor kInk(40, 40, 48);
const QColor kBlue(40, 100, 200);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 50, 40);
const QColor kOrange(230, 140, 20);
const QColor kGrey(150, 150, 150);
const QColor kMagenta(190, 40, 170);
const QColor kYellow(220, 190, 30);
const QColor kCyan(20, 160, 170);
const QColor kPaper(250, 250, 245);

// Round caps extend a line by half its width beyond both end points, which matters for shapes
// drawn close to the border.
QPen pen(const QColor& c, double w = 1.5) {
  return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws the frame and cells - 1 lines each way. With an 18-pixel square from 3 and 4 cells the
// inner lines fall at 7.5, 12 and 16.5. Without a brush, whatever was painted underneath stays
// visible.
void grid(QPainter& p, const QRectF& r, int cells, const QColor& c) {
  p.setPen(pen(c, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
  for (int i = 1; i < cells; ++i) {
    const double x = r.left() + r.width() * i / cells;
    const double y = r.top() + r.height() * i / cells;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
}

// Squares whose column and row add up to an odd number get a, the others b, so the top left one is
// b. The painter is left without a pen, and callers that want a frame set one afterwards.
void checker(QPainter& p, const QRectF& r, int cells, const QColor& a, const QColor& b) {
  p.setPen(Qt::NoPen);
  const double w = r.width() / cells, h = r.height() / cells;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j) {
      p.setBrush((i + j) % 2 ? a : b);
      p.drawRect(QRectF(r.left() + i * w, r.top() + j * h, w, h));
    }
}

// The angle is in radians and y grows downwards, so 0 points right and negative angles point up.
// The rear corners lie size away from the tip, 0.5 rad to either side; for size 6 that is about
// 5.3 back and 2.9 across. Pen and brush are changed, so later outlines need their own pen.
void arrowHead(QPainter& p, QPointF tip, double angle, double size, const QColor& c) {
  QPolygonF head;
  head << tip << tip - QPointF(size * std::cos(angle - 0.5), size * std::sin(angle - 0.5))
       << tip - QPointF(size * std::cos(angle + 0.5), size * std::sin(angle + 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(head);
}

void wavyPath(QPainter& p, const QColor& c, double width, bool dashed = false) {
  QPainterPath path(QPointF(3, 20));
  path.cubicTo(QPointF(8, 4), QPointF(14, 22), QPointF(20, 5));
  QPen pn = pen(c, width);
  if (dashed)
    pn.setStyle(Qt::DashLine);
  p.setPen(pn);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  // The curve leaves its last control point in direction (6, -17), about -1.23 rad, so the head at
  // -1.2 continues it.
  arrowHead(p, QPointF(20.5, 4), -1.2, 6, c);
}

// Draws a square of side 2 * r around c with a white triangle pointing up. For r = 8 at (12, 12)
// the square runs from 4 to 20 and the triangle from y = 5.5 down to y = 12.5.
void robot(QPainter& p, QPointF c, double r, const QColor& fill) {
  p.setPen(pen(kInk, 1.2));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 2, 2);
  QPolygonF nose;
  nose << QPointF(c.x(), c.y() - r + 1.5) << QPointF(c.x() - r * 0.5, c.y() + 0.5)
       << QPointF(c.x() + r * 0.5, c.y() + 0.5);
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawPolygon(nose);
}

// The kind has to match one of the names below exactly; any other draws nothing and would give an
// empty icon.
void media(QPainter& p, const QString& kind) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // x is the left edge of the triangle in both directions, which is 8 wide and 14 high, so tri(7,
  // true) covers 7 to 15.
  auto tri = [&](double x, bool right) {
    QPolygonF t;
    if (right)
      t << QPointF(x, 5) << QPointF(x + 8, 12) << QPointF(x, 19);
    else
      t << QPointF(x + 8, 5) << QPointF(x, 12) << QPointF(x + 8, 19);
    p.drawPolygon(t);
  };
  if (kind == "play") {
    QPolygonF t;
    t << QPointF(7, 4) << QPointF(19, 12) << QPointF(7, 20);
    p.setBrush(kGreen);
    p.drawPolygon(t);
  } else if (kind == "pause") {
    p.drawRect(QRectF(6, 5, 4, 14));
    p.drawRect(QRectF(14, 5, 4, 14));
  } else if (kind == "next") {
    tri(7, true);
    p.drawRect(QRectF(16, 5, 2.5, 14));
  } else if (kind == "previous") {
    // Mirror image of "next" about x = 12: its triangle at 7 to 15 becomes 9 to 17 and its bar at
    // 16 to 18.5 becomes 5.5 to 8. A change to one side should be repeated on the other.
    tri(9, false);
    p.drawRect(QRectF(5.5, 5, 2.5, 14));
  } else if (kind == "go_to_end") {
    tri(3, true);
    tri(10, true);
    p.drawRect(QRectF(18.5, 5, 2.5, 14));
  } else if (kind == "go_to_begin") {
    tri(13, false);
    tri(6, false);
    p.drawRect(QRectF(3, 5, 2.5, 14));
  } else if (kind == "fast_forward") {
    tri(4, true);
    tri(12, true);
  } else if (kind == "fast_rewind") {
    tri(12, false);
    tri(4, false);
  }
}

using Draw = std::function<void(QPainter&)>;

// Maps each icon's path below the output folder, without its extension, to the function that draws
// it. Using a key twice would silently replace the earlier drawing. Each function gets a new
// painter, with a thin black pen and no brush, and can't rely on settings from another icon.
std::map<QString, Draw> icons() {
  std::map<QString, Draw> m;
  m["open"] = [](QPainter& p) {
    p.setPen(pen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(240, 200, 90));
    QPolygonF back;
    back << QPointF(2, 6) << QPointF(9, 6) << QPointF(11, 8) << QPointF(20, 8) << QPointF(20, 19)
         << QPointF(2, 19);
    p.drawPolygon(back);
    // The front is painted after the back so that it covers the lower part of it.
    p.setBrush(QColor(250, 220, 120));
    QPolygonF front;
    front << QPointF(2, 19) << QPointF(6, 11) << QPointF(23, 11) << QPointF(20, 19);
    p.drawPolygon(front);
  };
  m["layer_grid"] = [](QPainter& p) {
    // The paper goes first because grid fills nothing itself.
    p.fillRect(QRectF(3, 3, 18, 18), kPaper);
    grid(p, QRectF(3, 3, 18, 18), 4, kInk);
  };
  m["low_obs_map"] = [](QPainter& p) {
    checker(p, QRectF(3, 3, 18, 18), 3, QColor(90, 90, 200), kPaper);
    p.setPen(pen(kInk, 1));
    // The brush must be cleared here, or the frame would fill over the squares just drawn.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 18, 18));
  };
  m["high_obs_map"] = [](QPainter& p) {
    checker(p, QRectF(3, 3, 18, 18), 6, QColor(200, 60, 60), kPaper);
    p.setPen(pen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 18, 18));
  };
  m["low_grid"] = [](QPainter& p) { grid(p, QRectF(3, 3, 18, 18), 3, QColor(60, 60, 190)); };
  // Six cells against three in low_grid halve the spacing from 6 to 3 pixels, which tells the two
  // apart along with the colour.
  m["high_grid"] = [](QPainter& p) { grid(p, QRectF(3, 3, 18, 18), 6, QColor(190, 50, 50)); };
  m["polyline"] = [](QPainter& p) {
    QPolygonF line;
    line << QPointF(3, 19) << QPointF(8, 8) << QPointF(14, 15) << QPointF(21, 4);
    p.setPen(pen(kGrey, 2));
    p.drawPolyline(line);
    // The dots come after the line so that they cover its corners.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (const QPointF& pt : line)
      p.drawEllipse(pt, 1.8, 1.8);
  };
  m["map"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2, 3, 20, 18));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(2, 3, 20, 2.5));
    p.drawRect(QRectF(2, 3, 2.5, 18));
    p.drawRect(QRectF(10, 3, 2.5, 10));
    // This wall starts at y = 16 while the one above ends at 13, leaving an opening of 3 pixels.
    p.drawRect(QRectF(10, 16, 12, 2.5));
  };
  m["tunnel_costmap"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 60, 160, 200));
    // One closed outline: up and over the outer arch, along the right foot, back under the inner
    // arch and across the left foot. That keeps the inside of the arch empty without a second
    // shape.
    QPainterPath path(QPointF(2, 22));
    path.cubicTo(QPointF(6, 2), QPointF(18, 2), QPointF(22, 22));
    path.lineTo(QPointF(17, 22));
    path.cubicTo(QPointF(15, 9), QPointF(9, 9), QPointF(7, 22));
    path.closeSubpath();
    p.drawPath(path);
  };
  m["point_cloud"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    const double pts[][2] = {{4, 18},  {6, 14},  {8, 11}, {11, 9},  {14, 8},  {17, 9},
                             {19, 12}, {20, 16}, {7, 19}, {12, 13}, {16, 14}, {10, 17}};
    for (const auto& pt : pts)
      p.drawEllipse(QPointF(pt[0], pt[1]), 1.3, 1.3);
  };
  m["peacock"] = [](QPainter& p) {
    const QColor colours[] = {kGreen, kCyan, kBlue, kMagenta, kOrange};
    // All five curves start at (12, 21) and spread out to x = 3, 7.5, 12, 16.5 and 21. The
    // distance from the middle one lowers the outer ends, giving y = 7, 5.5, 4, 5.5 and 7.
    for (int i = 0; i < 5; ++i) {
      QPainterPath path(QPointF(12, 21));
      const double endX = 3 + i * 4.5;
      path.quadTo(QPointF(12, 12), QPointF(endX, 4 + std::abs(i - 2) * 1.5));
      p.setPen(pen(colours[i], 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    }
  };
  m["robo_to"] = [](QPainter& p) { robot(p, QPointF(12, 12), 8, kOrange); };
  m["path"] = [](QPainter& p) { wavyPath(p, kMagenta, 2.2); };
  m["primary_path"] = [](QPainter& p) { wavyPath(p, QColor(160, 140, 0), 2.2); };
  m["local_path"] = [](QPainter& p) {
    QPainterPath path(QPointF(4, 18));
    path.quadTo(QPointF(8, 8), QPointF(18, 7));
    p.setPen(pen(kInk, 2.2));
    // The curve isn't filled because a new painter has no brush. Setting one before this line
    // would close and fill the shape.
    p.drawPath(path);
    arrowHead(p, QPointF(20, 7), 0, 6, kInk);
    p.setBrush(kOrange);
    p.setPen(pen(kInk, 1));
    p.drawEllipse(QPointF(4, 18), 2.5, 2.5);
  };
  m["given_route"] = [](QPainter& p) { wavyPath(p, kBlue, 2.0, true); };
  m["hlocchart"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2, 3, 20, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 80, 170));
    p.drawRect(QRectF(4, 5, 7, 6));
    p.setBrush(QColor(230, 150, 30, 170));
    p.drawRect(QRectF(13, 12, 7, 7));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(8, 16), 2, 2);
    p.drawEllipse(QPointF(17, 7), 2, 2);
  };
  m["radar"] = [](QPainter& p) {
    p.setPen(pen(kGreen, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawEllipse(QPointF(12, 12), 5, 5);
    p.setBrush(QColor(40, 150, 60, 110));
    p.setPen(Qt::NoPen);
    // drawPie counts in sixteenths of a degree, counter-clockwise from three o'clock, so this
    // wedge goes from 30 to 90 degrees.
    p.drawPie(QRectF(2.5, 2.5, 19, 19), 30 * 16, 60 * 16);
    p.setPen(pen(kGreen, 1.6));
    // 0.52 rad is about 30 degrees, so the line lies on the wedge's first edge. The sine is
    // subtracted because y grows downwards; the end is near (20.2, 7.3).
    p.drawLine(QPointF(12, 12), QPointF(12 + 9.5 * std::cos(0.52), 12 - 9.5 * std::sin(0.52)));
  };
  m["pathway_costmap"] = [](QPainter& p) {
    // A translucent band 8 pixels wide goes down first and the thin line follows on top along the
    // same points.
    p.setPen(QPen(QColor(40, 120, 200, 110), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 19), QPointF(19, 5));
    p.setPen(pen(kInk, 1.4));
    p.drawLine(QPointF(5, 19), QPointF(19, 5));
  };
  m["zero_static_cost"] = [](QPainter& p) {
    p.fillRect(QRectF(3, 3, 18, 18), QColor(200, 230, 255));
    grid(p, QRectF(3, 3, 18, 18), 3, kGrey);
    p.setPen(pen(kBlue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 4, 5.5);
  };
  m["narrow_bridge_48"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(2, 3, 7, 18));
    p.drawRect(QRectF(15, 3, 7, 18));
    p.setPen(pen(kRed, 1.6));
    p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
    // The two heads point away from each other, towards the blocks whose inner edges are at x = 9
    // and x = 15.
    arrowHead(p, QPointF(9.5, 12), M_PI, 3.5, kRed);
    arrowHead(p, QPointF(14.5, 12), 0, 3.5, kRed);
  };
  m["target"] = [](QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kRed, 2));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawEllipse(QPointF(12, 12), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
  };
  m["table"] = [](QPainter& p) {
    p.setPen(pen(QColor(150, 120, 20), 1.4));
    p.setBrush(QColor(240, 215, 120));
    p.drawRect(QRectF(3, 5, 18, 14));
    p.setPen(pen(QColor(150, 120, 20), 1.0));
    p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
    p.drawLine(QPointF(3, 14), QPointF(21, 14));
    p.drawLine(QPointF(9, 5), QPointF(9, 19));
    p.drawLine(QPointF(15, 5), QPointF(15, 19));
  };
  m["voxel"] = [](QPainter& p) {
    p.setPen(pen(QColor(20, 110, 40), 1.2));
    // The three faces meet at (12, 12) and share their edges, so moving a corner means changing it
    // in each polygon that uses it. The fills darken from top to left to right to suggest depth.
    QPolygonF top, left, right;
    top << QPointF(12, 3) << QPointF(21, 7.5) << QPointF(12, 12) << QPointF(3, 7.5);
    left << QPointF(3, 7.5) << QPointF(12, 12) << QPointF(12, 22) << QPointF(3, 17.5);
    right << QPointF(12, 12) << QPointF(21, 7.5) << QPointF(21, 17.5) << QPointF(12, 22);
    p.setBrush(QColor(140, 220, 140));
    p.drawPolygon(top);
    p.setBrush(QColor(80, 180, 90));
    p.drawPolygon(left);
    p.setBrush(QColor(50, 140, 60));
    p.drawPolygon(right);
  };
  m["zoom_to_robot"] = [](QPainter& p) {
    robot(p, QPointF(10, 10), 4.5, kOrange);
    p.setPen(pen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
    p.setPen(pen(kInk, 3));
    // The circle's rim at 45 degrees is near (15.3, 15.3), so the handle starts right on it.
    p.drawLine(QPointF(15.5, 15.5), QPointF(21, 21));
  };
  m["shipping_pallet"] = [](QPainter& p) {
    p.setPen(pen(QColor(120, 80, 30), 1.0));
    p.setBrush(QColor(200, 150, 80));
    p.drawRect(QRectF(2, 9, 20, 3));
    p.drawRect(QRectF(2, 17, 20, 3));
    p.drawRect(QRectF(3, 12, 3, 5));
    p.drawRect(QRectF(10.5, 12, 3, 5));
    p.drawRect(QRectF(18, 12, 3, 5));
    p.setBrush(QColor(170, 120, 60));
    p.drawRect(QRectF(5, 3, 14, 6));
  };
  m["start_planning"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(5, 19));
    path.cubicTo(QPointF(5, 10), QPointF(19, 14), QPointF(19, 5));
    QPen dashed = pen(kBlue, 1.8);
    dashed.setStyle(Qt::DotLine);
    p.setPen(dashed);
    p.drawPath(path);
    // The end dots are drawn last and cover the ends of the dotted curve.
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(5, 19), 3, 3);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(19, 5), 3, 3);
  };
  m["text_align_left"] = [](QPainter& p) {
    p.setPen(pen(kInk, 2));
    const double widths[] = {16, 11, 16, 8, 13};
    // Five rows, 4 pixels apart from y = 4 to y = 20, each starting at x = 4 with its own length.
    for (int i = 0; i < 5; ++i)
      p.drawLine(QPointF(4, 4 + i * 4), QPointF(4 + widths[i], 4 + i * 4));
  };
  // These names must be the ones media knows. The prefix sends the files to a subfolder, which
  // main creates before saving.
  for (const char* kind : {"go_to_begin", "previous", "play", "pause", "next", "go_to_end",
                           "fast_rewind", "fast_forward"}) {
    const QString name = QString::fromLatin1(kind);
    // The name is captured by value because the function is called after this loop, when the
    // loop's variable is gone.
    m["browse/" + name] = [name](QPainter& p) { media(p, name); };
  }
  m["timeline_marker"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.drawLine(QPointF(2, 18), QPointF(22, 18));
    // Ticks at 4, 8, 12, 16 and 20; the flag's pole below stands over the middle one.
    for (int x = 4; x <= 20; x += 4)
      p.drawLine(QPointF(x, 16), QPointF(x, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    QPolygonF flag;
    flag << QPointF(12, 3) << QPointF(18, 6) << QPointF(12, 9);
    p.drawPolygon(flag);
    p.setPen(pen(kRed, 1.6));
    p.drawLine(QPointF(12, 3), QPointF(12, 17));
  };
  m["snapshot"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(90, 90, 100));
    p.drawRoundedRect(QRectF(2, 7, 20, 13), 2, 2);
    p.drawRect(QRectF(8, 4, 8, 3));
    p.setBrush(QColor(170, 210, 240));
    p.drawEllipse(QPointF(12, 13.5), 4.5, 4.5);
  };
  m["information"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 7), 1.8, 1.8);
    p.drawRect(QRectF(10.5, 10, 3, 9));
  };
  m["file_extension_log"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.1));
    p.setBrush(Qt::white);
    QPolygonF page;
    page << QPointF(5, 2) << QPointF(15, 2) << QPointF(20, 7) << QPointF(20, 22) << QPointF(5, 22);
    p.drawPolygon(page);
    p.setPen(pen(kGrey, 1.2));
    for (int y = 9; y <= 19; y += 3)
      p.drawLine(QPointF(8, y), QPointF(17, y));
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // Drawn last so that the label covers the left ends of the text lines at y = 15 and y = 18.
    p.drawRect(QRectF(2, 13, 12, 7));
  };
  m["select"] = [](QPainter& p) {
    QPolygonF cursor;
    cursor << QPointF(6, 3) << QPointF(6, 19) << QPointF(10, 15) << QPointF(13, 21)
           << QPointF(15.5, 20) << QPointF(12.5, 14) << QPointF(18, 14);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(cursor);
  };
  m["to_do_list_checked_all"] = [](QPainter& p) {
    for (int i = 0; i < 3; ++i) {
      // The rows start at y = 4, 10.5 and 17. Each tick reaches half a pixel past the top right
      // corner of its box.
      const double y = 4 + i * 6.5;
      p.setPen(pen(kInk, 1.0));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3, y, 5, 5));
      p.setPen(pen(kGreen, 1.6));
      p.drawLine(QPointF(3.8, y + 2.5), QPointF(5.3, y + 4));
      p.drawLine(QPointF(5.3, y + 4), QPointF(8.5, y - 0.5));
      p.setPen(pen(kGrey, 1.6));
      p.drawLine(QPointF(11, y + 2.5), QPointF(21, y + 2.5));
    }
  };
  m["disk"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.1));
    p.setBrush(kBlue);
    QPolygonF body;
    body << QPointF(3, 3) << QPointF(18, 3) << QPointF(21, 6) << QPointF(21, 21) << QPointF(3, 21);
    p.drawPolygon(body);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.drawRect(QRectF(6, 13, 12, 8));
  };
  m["table_export"] = [](QPainter& p) {
    grid(p, QRectF(2, 4, 14, 14), 3, kGreen);
    p.setPen(pen(kBlue, 2));
    // The line stops 2 pixels short of the arrow's tip so that its round end doesn't blunt the
    // point.
    p.drawLine(QPointF(12, 15), QPointF(20, 15));
    arrowHead(p, QPointF(22, 15), 0, 5, kBlue);
  };
  m["add"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10.5, 6, 3, 12));
    p.drawRect(QRectF(6, 10.5, 12, 3));
  };
  m["delete"] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
  };
  // Four 9-pixel squares filled diagonally in turn, so each blue one borders white ones along its
  // sides.
  m["invert_selection"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kBlue);
    p.drawRect(QRectF(3, 3, 9, 9));
    p.drawRect(QRectF(12, 12, 9, 9));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12, 3, 9, 9));
    p.drawRect(QRectF(3, 12, 9, 9));
  };
  m["page_copy"] = [](QPainter& p) {
    p.setPen(pen(kInk, 1.1));
    p.setBrush(QColor(230, 230, 230));
    // The rear sheet has to come first; the white one then hides the area where they overlap.
    p.drawRect(QRectF(3, 3, 12, 15));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 7, 12, 15));
    p.setPen(pen(kGrey, 1.1));
    for (int y = 11; y <= 19; y += 3)
      p.drawLine(QPointF(11.5, y), QPointF(18.5, y));
  };
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // Created before the argument check because Qt removes the options it recognises from argc and
  // argv, leaving the program's own.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <output folder>\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Creates the output folder and its parents as well when they don't exist. The result isn't
  // looked at; a folder that couldn't be made shows up as a failed save below.
  out.mkpath(QStringLiteral("browse"));
  for (const auto& [name, draw] : icons()) {
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so without this the background would be random
    // instead of transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // Drawing has to be finished before the image is saved.
    painter.end();
    const QString path = out.filePath(name + QStringLiteral(".png"));
    // The first failure ends the run with code 1, while a wrong argument count gives 2. Icons
    // written before the failure stay on disk, and a rerun overwrites them.
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
