#pragma once
// VoxelGridItem: the occupied columns of a voxel grid message, each column
// with at least one occupied voxel drawn as a filled square of the grid's
// resolution in metres (scene coordinates; the item stays at the origin,
// unscaled). The main window shows the two voxel grids of the current
// frame with two of these, in magenta and green.
//
// The message is held; the same message handed over again is not walked
// again. A grid of more than kMaxShownColumns occupied columns (a message
// can hold hundreds of millions) shows only its first kMaxShownColumns,
// row after row; occupiedColumnCount() tells the owner how many there
// were, for it to say so. A grid with a negative size, fewer column values than columns or
// a resolution that is not above 0 shows nothing.
//
// GUI thread only; owned by the scene.

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "messages/message_fwd.h"

class VoxelGridItem : public QGraphicsItem {
 public:
  // Measured on the main window stepping to a grid of 1.3M occupied
  // columns: each one costs the step about 0.8 us (mostly painting its
  // outlined square) and 32 bytes; cut at 131072 the step takes about
  // 0.2 s and 10 MB. A 4 m x 4 m grid of 1 cm columns has 160000 columns,
  // of which obstacles occupy a small part.
  static constexpr size_t kMaxShownColumns = 131072;

  explicit VoxelGridItem(QGraphicsItem* parent = nullptr);
  ~VoxelGridItem() override;

  // Null shows nothing.
  void setVoxelGrid(const quor_msgs::VoxelGridMsgConstPtr& grid);
  // The fill colour; repaints.
  void setColor(const QColor& color);

  // The squares shown, metres: one per occupied column, the first
  // kMaxShownColumns of a larger grid.
  const std::vector<QRectF>& rects() const { return _rects; }
  // The occupied columns of the grid, those left out included.
  size_t occupiedColumnCount() const { return _occupiedColumnCount; }
  // How many messages have been walked since creation.
  int conversionCount() const { return _conversionCount; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  QColor _color = Qt::green;
  QColor _lineColor = Qt::black;
  std::vector<QRectF> _rects;
  size_t _occupiedColumnCount = 0;
  QRectF _boundingRect;
  quor_msgs::VoxelGridMsgConstPtr _grid;
  int _conversionCount = 0;
};
