#pragma once
// The field-tree rows of one depth image ("Downward", "Forward", "Upward")
// and the conversion of a depth image to a greyscale picture.

#include <QPixmap>
#include <QString>
#include <cstdint>

#include <ros/time.h>

#include "messages/message_fwd.h"

class QTreeWidgetItem;

// The picture of a little-endian "16UC1" depth image: each value v becomes
// the grey (v - min) * 256 / (max - min + 1). `error` is empty when the
// image converted; any other encoding, a big-endian image or an empty one
// gives no picture and no error. An image whose row step is below two bytes
// per pixel, or whose data is shorter than step x height, gives no picture
// and an error text, and nothing is read past the data; so does an image of
// more than 4,194,304 pixels ("Error: image too large.").
struct DepthImagePicture {
  QPixmap pixmap;
  uint16_t min = 0;
  uint16_t max = 0;
  QString error;
};
DepthImagePicture depthImageToPixmap(const sensor_msgs::Image& image);

struct ImageFieldSection {
  void build(QTreeWidgetItem* sectionItem);
  // `stamp` is the stamp of the frame shown.
  void update(const ros::Time& stamp, const sensor_msgs::Image* image);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* msgStamp = nullptr;
  QTreeWidgetItem* headerStamp = nullptr;
  QTreeWidgetItem* width = nullptr;
  QTreeWidgetItem* height = nullptr;
  QTreeWidgetItem* pixelRange = nullptr;
  QTreeWidgetItem* image = nullptr;
};
