#pragma once
// PalletItem: a detected pallet seen from above at its pose: the outline of
// width (across, x) by depth (along, y), its two fork pockets over the whole
// depth and a heading arrow. Sizes in metres; the item is placed at the pose
// and turned by yaw - 90 degrees, and draws nothing without a pose. GUI
// thread only.

#include <QColor>
#include <QGraphicsPolygonItem>

#include "geometry/pose2.h"
#include "object/some.h"

// The size of a detected pallet (metres), in the order of the detection
// message.
struct PalletSize {
  float width = 0.0f;
  float depth = 0.0f;
  float height = 0.0f;
  float pocketWidth = 0.0f;
  float pocketHeight = 0.0f;
  // Distance between the inner edges of the two pockets.
  float pocketSpacing = 0.0f;
};

class PalletItem : public QGraphicsPolygonItem {
 public:
  explicit PalletItem(QGraphicsItem* parent = nullptr);
  ~PalletItem() override;

  // A present pose places and turns the item; the outline is rebuilt when
  // the pose comes or goes.
  void setPose(const Some<kivo::Pose2>& pose);
  void setSize(const PalletSize& size);
  void setColor(const QColor& color);

  const Some<kivo::Pose2>& pose() const { return _pose; }
  const PalletSize& size() const { return _size; }
  const QColor& color() const { return _color; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 private:
  void _updateOutline();

  Some<kivo::Pose2> _pose;
  PalletSize _size;
  QColor _color = Qt::darkYellow;
};
