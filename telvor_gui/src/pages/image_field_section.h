#pragma once
// The field-tree rows of one depth image ("Downward", "Forward", "Upward"),
// the conversion of a depth image to a greyscale picture, and the picture
// of the front camera's compressed image.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstddef>
#include <cstdint>

#include <boost/shared_ptr.hpp>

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
// with a side longer than its decoder takes at all (a PNG's above
// 1,000,000, libpng's limit; a JPEG's above 65,500, libjpeg's), however
// large the size its header claims, refused before any pixel is decoded.
// A picture within those bounds is shown however long and thin, at least a
// pixel on a side; one whose sides are within them but whose data does not
// fill them is damaged, and so is a PNG with a chunk whose length claims
// more than its bytes hold, found before any reader takes what it claims.
//
// A picture of up to 16 Mi pixels (every camera's) is decoded whole and
// scaled smoothly, as Qt scales. A larger one is shrunk while it is
// decoded, its whole never held: a PNG by the average of the pixels that
// fall in each shown pixel (rgba_shrinker.h), other formats by their Qt
// reader at the shown size (JPEG decodes at a reduced scale). Either way a
// picture is shown or refused as Qt's reader shows or refuses it, in the
// colours Qt gives it: a PNG's rows are read as Qt reads them, past the
// damage Qt reads past and not past the damage it refuses, 16-bit samples
// brought to 8 bits as Qt brings them (kivo::readPngRgbaRows).
constexpr int kCameraPictureSide = 320;
struct CameraPicture {
  QPixmap pixmap;
  QString error;
};
CameraPicture cameraImageToPixmap(const sensor_msgs::CompressedImage& image);

// The same picture as an image, made without the window system: any thread.
struct CameraImage {
  QImage image;
  QString error;
};
CameraImage cameraImageToImage(const sensor_msgs::CompressedImage& image);

// Whether a camera's picture takes the step long enough (a tenth of a
// second and more) to be decoded away from the window's thread: compressed
// data of kLargeCameraImageBytes or more, or a picture that claims more
// than 16 Mi pixels (a PNG of one colour claims any size in a few
// kilobytes), which only the header tells, and is not refused for its
// size at once. A camera's own pictures are neither.
constexpr size_t kLargeCameraImageBytes = size_t(8) << 20;
bool isLargeCameraImage(const sensor_msgs::CompressedImage& image);

// cameraImageToPixmap for the step: a large picture is decoded on a thread
// of its own while the window is repainted (quor::callWhileRepainting);
// `image` (not null) is held meanwhile, so nothing done then changes its
// bytes. Other pictures are decoded on this thread. GUI thread only.
CameraPicture cameraImageToPixmapRepainted(
    const boost::shared_ptr<const sensor_msgs::CompressedImage>& image);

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
