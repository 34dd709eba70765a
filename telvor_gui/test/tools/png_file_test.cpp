/*
 * Saves grey images as PNG files and reads them back through Qt, comparing size and pixels, and
 * checks that a failed save leaves an earlier file readable.
 */
#include "tools/png_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

TEST(PngFile, WritesTheImageAndLeavesTheTargetOnFailure) {
  QImage image(2, 1, QImage::Format_Grayscale8);
  image.scanLine(0)[0] = 0;
  image.scanLine(0)[1] = 255;
  const QString path = QDir::current().filePath("map.png");
  ASSERT_TRUE(savePngFile(image, path));
  QImage read(path, "PNG");
  ASSERT_EQ(read.size(), QSize(2, 1));
  EXPECT_EQ(qGray(read.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(read.pixel(1, 0)), 255);

  // Neither an empty image nor a missing folder may succeed, and the first must not damage the
  // map.png written above.
  EXPECT_FALSE(savePngFile(QImage(), path));
  EXPECT_FALSE(savePngFile(image, QDir::current().filePath("missing/map.png")));
  EXPECT_TRUE(QImage(path, "PNG").size() == QSize(2, 1));
}

// A grey picture of more than 2^24 pixels, rows padded by QImage, is
// written quickly and reads back as the same pixels.
TEST(PngFile, ALargeGreyPictureReadsBackAsItsPixels) {
  QImage image(4099, 4097, QImage::Format_Grayscale8);
  // QImage aligns rows to four bytes, so 4099 pixels take 4100 bytes; a writer that ignored the
  // padding would shift each following row.
  ASSERT_NE(image.bytesPerLine(), image.width());
  for (int y = 0; y < image.height(); ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x)
      row[x] = uchar((x * 7 + y * 13) % 251);
  }
  const QString path = QDir::current().filePath("large.png");
  ASSERT_TRUE(savePngFile(image, path, nullptr, PngCompression::FastWhenLarge));
  QImage read(path, "PNG");
  ASSERT_EQ(read.size(), image.size());
  // The reader may choose another pixel format, so both sides are brought to the same one before
  // comparing.
  EXPECT_TRUE(read.convertToFormat(QImage::Format_Grayscale8) == image);
}

}  // namespace
