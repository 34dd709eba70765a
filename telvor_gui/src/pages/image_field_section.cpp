#include "pages/image_field_section.h"

#include <QImage>
#include <QTreeWidgetItem>

#include <sensor_msgs/Image.h>

#include "pages/field_tree_rows.h"
#include "tools/time_text.h"

using namespace field_tree;

namespace {

// Depth images above this many pixels get no picture. A pixel costs the
// step about 8 ns and 4 bytes for its picture, held while the frame is
// shown (16384 x 16000, an image as large as a bag holds: 2 s and 1 GB
// besides reading the message); depth cameras give about a megapixel.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 22;

}  // namespace

DepthImagePicture depthImageToPixmap(const sensor_msgs::Image& image) {
  DepthImagePicture picture;
  const uint64_t width = image.width;
  const uint64_t height = image.height;
  if (image.encoding != "16UC1" || image.is_bigendian || width * height == 0)
    return picture;
  const uint64_t step = image.step;
  if (step < width * 2) {
    picture.error = QStringLiteral("Error: row step (%1) below 2 bytes per pixel.").arg(step);
    return picture;
  }
  // The last row needs only its pixels, not the whole step.
  const uint64_t needed = step * (height - 1) + width * 2;
  if (image.data.size() < needed) {
    picture.error = QStringLiteral("Error: data length (%1) below the image size (%2).")
                        .arg(image.data.size())
                        .arg(needed);
    return picture;
  }
  if (width > 65536 || height > 65536 || width * height > kMaxPicturePixels) {
    picture.error = QStringLiteral("Error: image too large.");
    return picture;
  }
  auto valueAt = [&](uint64_t row, uint64_t column) {
    const uint8_t* p = image.data.data() + row * step + column * 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  };
  uint16_t min = 65535;
  uint16_t max = 0;
  for (uint64_t row = 0; row < height; ++row) {
    for (uint64_t column = 0; column < width; ++column) {
      const uint16_t v = valueAt(row, column);
      if (v < min)
        min = v;
      if (v > max)
        max = v;
    }
  }
  QImage grey(static_cast<int>(width), static_cast<int>(height), QImage::Format_Grayscale8);
  const uint32_t range = static_cast<uint32_t>(max) - min + 1;
  for (uint64_t row = 0; row < height; ++row) {
    uchar* line = grey.scanLine(static_cast<int>(row));
    for (uint64_t column = 0; column < width; ++column)
      line[column] =
          static_cast<uchar>((static_cast<uint32_t>(valueAt(row, column) - min) * 256) / range);
  }
  picture.pixmap = QPixmap::fromImage(grey);
  picture.min = min;
  picture.max = max;
  return picture;
}

void ImageFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  section->setExpanded(true);
  msgStamp = addRow(section, QStringLiteral("msg stamp"));
  headerStamp = addRow(section, QStringLiteral("header stamp"));
  width = addRow(section, QStringLiteral("width"));
  height = addRow(section, QStringLiteral("height"));
  pixelRange = addRow(section, QStringLiteral("pixel min/max"));
  image = addRow(section, QStringLiteral("image"));
}

void ImageFieldSection::update(const ros::Time& stamp, const sensor_msgs::Image* message) {
  if (!message) {
    for (QTreeWidgetItem* row : {msgStamp, headerStamp, width, height, pixelRange, image})
      row->setText(1, notAvailable());
    image->setData(1, Qt::DecorationRole, QPixmap());
    return;
  }
  msgStamp->setText(1, quor::formatStamp(stamp));
  headerStamp->setText(1, quor::formatStamp(message->header.stamp));
  width->setText(1, QString::number(message->width));
  height->setText(1, QString::number(message->height));
  const DepthImagePicture picture = depthImageToPixmap(*message);
  image->setData(1, Qt::DecorationRole, picture.pixmap);
  image->setText(1, picture.error);
  pixelRange->setText(1, picture.pixmap.isNull()
                             ? notAvailable()
                             : QStringLiteral("%1/%2").arg(picture.min).arg(picture.max));
}
