#include "support/qt/camera_jpegs.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace telvor_test {

QByteArray greyJpeg(int width, int height) {
  QImage grey(width, height, QImage::Format_Grayscale8);
  grey.fill(200);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  EXPECT_TRUE(writer.write(grey)) << writer.errorString().toStdString();
  return bytes;
}

QByteArray withJpegFrameSize(QByteArray jpeg, int width, int height) {
  // After the start marker, segments of 0xFF, a marker and a big-endian
  // length that counts itself; the baseline frame header (marker 0xC0)
  // holds the sample precision, then height and width.
  for (int at = 2; at + 9 < jpeg.size();
       at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]))) {
    if (uchar(jpeg[at + 1]) == 0xC0) {
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
  return jpeg;
}

}  // namespace telvor_test
