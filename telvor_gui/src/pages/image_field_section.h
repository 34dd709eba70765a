#pragma once
// The field-tree rows of one depth image ("Downward", "Forward", "Upward"),
// the conversion of a depth image to a greyscale picture, and the picture
// of the front camera's compressed image.

#include <QPixmap>
#include <QString>
#include <cstdint>

#include <ros/time.h>

#include "messages/message_fwd.h"

class QTreeWidgetItem;

// The words of a picture refused for its size, depth image or camera
// picture alike: "Error: image too large.".
QString imageTooLargeText();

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

// The picture of a camera's compressed image (PNG, JPEG or any format Qt
// reads), fitted within kCameraPictureSide pixels a side. `error` is empty
// when it decoded: "Error in loading image data." for bytes that do not
// decode, imageTooLargeText() for a picture of more than 64 Mi pixels or
// more than 65,536 on a side, refused before any pixel is decoded.
//
// A picture of up to 16 Mi pixels (every camera's) is decoded whole and
// scaled smoothly, as Qt scales. A larger one is shrunk while it is
// decoded, its whole never held: a PNG by the average of the pixels that
// fall in each shown pixel (rgba_shrinker.h), 16-bit samples cut to 8 bits,
// other formats by their Qt reader at the shown size (JPEG decodes at a
// reduced scale).
constexpr int kCameraPictureSide = 320;
struct CameraPicture {
  QPixmap pixmap;
  QString error;
};
CameraPicture cameraImageToPixmap(const sensor_msgs::CompressedImage& image);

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
