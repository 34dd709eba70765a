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

  EXPECT_FALSE(savePngFile(QImage(), path));
  EXPECT_FALSE(savePngFile(image, QDir::current().filePath("missing/map.png")));
  EXPECT_TRUE(QImage(path, "PNG").size() == QSize(2, 1));
}

}  // namespace
