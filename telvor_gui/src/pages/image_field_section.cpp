#include "pages/image_field_section.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QTreeWidgetItem>
#include <algorithm>
#include <utility>

#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>

#include "core/repainted_call.h"
#include "image/jpeg_header.h"
#include "image/png_chunk_overrun.h"
#include "image/png_codec.h"
#include "image/rgba_shrinker.h"
#include "pages/field_tree_rows.h"
#include "tools/time_text.h"

using namespace field_tree;

namespace {

// Depth images above this many pixels get no picture. A pixel costs the
// step about 8 ns and 4 bytes for its picture, held while the frame is
// shown (16384 x 16000, an image as large as a bag holds: 2 s and 1 GB
// besides reading the message); depth cameras give about a megapixel.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 22;

// Camera pictures above this many pixels are not decoded: the time a
// picture takes grows with its pixels, whatever its bytes (a PNG of one
// colour claims any size in a few kilobytes). A side is bound only by what
// the decoder Qt reads the picture with takes at all (a PNG's by libpng's
// million pixels, a JPEG's by libjpeg's 65,500): within those a picture
// shows however long and thin, and one that claims a longer side is too
// large as surely as one of too many pixels.
constexpr qint64 kMaxCameraPixels = qint64(64) * 1024 * 1024;
// Camera pictures up to this many pixels (4096 x 4096) are decoded whole.
// A larger one, whole, would take gigabytes of fresh memory for a picture
// shown at kCameraPictureSide pixels.
constexpr qint64 kMaxWholeCameraPixels = qint64(16) * 1024 * 1024;

const QString kImageDataError = QStringLiteral("Error in loading image data.");

// The format QImage::scaled brings a picture to before it scales it
// smoothly, when that format keeps the picture's memory (premultiplied
// alpha); Format_Invalid when it needs no conversion or another memory.
QImage::Format premultipliedInPlace(QImage::Format format) {
  switch (format) {
    case QImage::Format_ARGB32:
      return QImage::Format_ARGB32_Premultiplied;
    case QImage::Format_RGBA64:
      return QImage::Format_RGBA64_Premultiplied;
    default:
      return QImage::Format_Invalid;
  }
}

// A picture decoded whole, scaled as the field tree always scaled it. The
// conversion to premultiplied alpha that smooth scaling needs is made in
// the decoded picture's own memory, and gives the same pixels.
QImage wholeCameraPicture(QImageReader& reader) {
  QImage image = reader.read();
  if (image.width() <= kCameraPictureSide && image.height() <= kCameraPictureSide)
    return image;
  const QImage::Format premultiplied = premultipliedInPlace(image.format());
  if (premultiplied != QImage::Format_Invalid)
    image.convertTo(premultiplied);
  return image.scaled(kCameraPictureSide, kCameraPictureSide, Qt::KeepAspectRatio,
                      Qt::SmoothTransformation);
}

// A PNG of width x height pixels shrunk to `shown` while it is decoded;
// null when it does not decode.
QImage shrunkPng(const QByteArray& bytes, int width, int height, const QSize& shown) {
  kivo::RgbaShrinker shrinker(width, height, shown.width(), shown.height());
  if (shrinker.isEmpty())
    return QImage();
  const kivo::PngRowSink sink = [&shrinker](const kivo::PngRowPlace& place, const uint8_t* rgba) {
    shrinker.addPixels(place.y, place.firstX, place.xStep, rgba, place.count);
  };
  if (!kivo::readPngRgbaRows(bytes.constData(), size_t(bytes.size()), &width, &height, sink))
    return QImage();
  QImage image(shown, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
    return image;
  shrinker.writePremultipliedArgb(reinterpret_cast<uint32_t*>(image.bits()),
                                  size_t(image.bytesPerLine()) / sizeof(uint32_t));
  return image;
}

// A Qt reader over a compressed image's bytes, which it reads in place.
struct CompressedImageReader {
  explicit CompressedImageReader(const sensor_msgs::CompressedImage& message)
      : bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(message.data.data()),
                                      int(message.data.size()))),
        buffer(&bytes),
        reader(&buffer, QByteArray::fromStdString(message.format)) {
    buffer.open(QIODevice::ReadOnly);
  }

  QByteArray bytes;
  QBuffer buffer;
  QImageReader reader;
};

// The size a picture claims before any of it is decoded; no side is 0 but
// for a picture that claims none or that Qt does not read, and none is
// above `maxSide`, the longest its decoder takes, but for one refused for
// its size. A PNG or a JPEG that claims a side above its decoder's limit
// (libpng's, libjpeg's), or more pixels than the bound, claims its
// header's size as written: Qt's reader would refuse to read that header
// and give no size, yet the picture is too large, not damaged, whatever
// else its bytes hold. Within those bounds a PNG with a chunk whose data
// runs past its bytes claims no size; otherwise Qt's reader gives the size
// or refuses the header, as the field tree always took it. Qt reads a PNG
// only where the message names PNG or a format Qt does not know (it then
// goes by the content), and a JPEG likewise, so one whose message names
// another format is not read at any size. Qt's reader gives the size of
// the other formats.
struct ClaimedSize {
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t maxSide = UINT64_MAX;
  bool png = false;
};

ClaimedSize claimedSize(CompressedImageReader& input) {
  const char* bytes = input.bytes.constData();
  const size_t byteCount = size_t(input.bytes.size());
  uint32_t width = 0;
  uint32_t height = 0;
  const bool png = kivo::readPngHeaderClaim(bytes, byteCount, &width, &height);
  if (png || kivo::readJpegHeaderClaim(bytes, byteCount, &width, &height)) {
    // Only Qt's reader of the format can read its bytes.
    if (!input.reader.canRead())
      return {};
    const uint64_t maxSide = uint64_t(png ? kivo::kMaxPngRowsSide : kivo::kMaxJpegSide);
    if (width > maxSide || height > maxSide ||
        uint64_t(width) * height > uint64_t(kMaxCameraPixels))
      return {width, height, maxSide, png};
    // Qt's reader takes and clears the memory a text chunk claims before
    // it finds the data short (its libpng only warns of the length), and
    // already while it reads the size: a chunk whose data runs past the
    // bytes, which no reader reads past, is damage found from the chunk
    // headers.
    if (png && kivo::pngChunkOverrun(bytes, byteCount) != kivo::PngChunkOverrun::None)
      return {};
  }
  const QSize size = input.reader.size();
  if (!size.isValid() || size.isEmpty())
    return {};
  return {uint64_t(size.width()), uint64_t(size.height()), UINT64_MAX, png};
}

// What becomes of a picture of a claimed size: one set of words for each
// refusal, and one bound for both ways of decoding it. A side longer than
// its decoder takes is too large whatever the other side, 0 included.
enum class PictureWay { Damaged, TooLarge, Whole, Shrunk };

PictureWay pictureWay(const ClaimedSize& size) {
  if (size.width > size.maxSide || size.height > size.maxSide)
    return PictureWay::TooLarge;
  if (size.width == 0 || size.height == 0)
    return PictureWay::Damaged;
  if (size.width * size.height > uint64_t(kMaxCameraPixels))
    return PictureWay::TooLarge;
  return size.width * size.height <= uint64_t(kMaxWholeCameraPixels) ? PictureWay::Whole
                                                                     : PictureWay::Shrunk;
}

// A picture too large to decode whole, decoded at the size it is shown.
// A side of the shown size is at least a pixel, as QImage::scaled makes
// it: a picture of 1,000,000 x 17 shows as 320 x 1.
QImage shrunkCameraPicture(CompressedImageReader& input, const ClaimedSize& size) {
  const QSize fitted = QSize(int(size.width), int(size.height))
                           .scaled(kCameraPictureSide, kCameraPictureSide, Qt::KeepAspectRatio);
  const QSize shown(std::max(fitted.width(), 1), std::max(fitted.height(), 1));
  if (size.png)
    return shrunkPng(input.bytes, int(size.width), int(size.height), shown);
  input.reader.setScaledSize(shown);
  return input.reader.read();
}

// The pixmap of a decoded picture; made on the window's thread.
CameraPicture shownPicture(CameraImage&& decoded) {
  CameraPicture picture;
  picture.error = std::move(decoded.error);
  if (!decoded.image.isNull())
    picture.pixmap = QPixmap::fromImage(std::move(decoded.image));
  return picture;
}

}  // namespace

QString imageTooLargeText() {
  return QStringLiteral("Error: image too large.");
}

CameraImage cameraImageToImage(const sensor_msgs::CompressedImage& message) {
  CameraImage picture;
  // The size comes from the header first, so a picture that claims a huge
  // size is refused before anything is decoded.
  CompressedImageReader input(message);
  const ClaimedSize size = claimedSize(input);
  switch (pictureWay(size)) {
    case PictureWay::Damaged:
      picture.error = kImageDataError;
      return picture;
    case PictureWay::TooLarge:
      picture.error = imageTooLargeText();
      return picture;
    case PictureWay::Whole:
      picture.image = wholeCameraPicture(input.reader);
      break;
    case PictureWay::Shrunk:
      picture.image = shrunkCameraPicture(input, size);
      break;
  }
  if (picture.image.isNull())
    picture.error = kImageDataError;
  return picture;
}

CameraPicture cameraImageToPixmap(const sensor_msgs::CompressedImage& message) {
  return shownPicture(cameraImageToImage(message));
}

bool isLargeCameraImage(const sensor_msgs::CompressedImage& message) {
  if (message.data.size() >= kLargeCameraImageBytes)
    return true;
  CompressedImageReader input(message);
  return pictureWay(claimedSize(input)) == PictureWay::Shrunk;
}

CameraPicture cameraImageToPixmapRepainted(
    const boost::shared_ptr<const sensor_msgs::CompressedImage>& message) {
  if (!isLargeCameraImage(*message))
    return cameraImageToPixmap(*message);
  CameraImage decoded;
  quor::callWhileRepainting([&decoded, held = message] { decoded = cameraImageToImage(*held); });
  return shownPicture(std::move(decoded));
}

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
    picture.error = imageTooLargeText();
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
