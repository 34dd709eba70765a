#include "tools/png_file.h"

#include <QIODevice>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdint>
#include <vector>

#include "image/png_codec.h"

namespace {

// The file the encoder writes to, with a report for every block it hands
// over: the encoder keeps no other time to tell. A write refused on a stop
// makes the encoder fail, and the file is then never committed.
class ReportingDevice : public QIODevice {
 public:
  ReportingDevice(QIODevice* target, kivo::WorkProgress* progress)
      : _target(target), _progress(progress) {}

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    if (!kivo::reportProgress(_progress, 0, 1)) {
      return -1;
    }
    return _target->write(data, length);
  }

 private:
  QIODevice* _target;
  kivo::WorkProgress* _progress;
};

constexpr qint64 kFastCompressionPixels = qint64(1) << 24;
// QImage's PNG quality that gives zlib level 1.
constexpr int kFastestCompressionQuality = 80;

// A large grey picture (a whole site's costmap) written with each row
// filtered one way only: Qt's encoder tries five filters on every row,
// which takes about half of its seconds, for a file no smaller.
bool writeFastGreyPng(const QImage& image, QSaveFile* file, kivo::WorkProgress* progress) {
  std::vector<uint8_t> png;
  if (!kivo::writeGrayPng(image.width(), image.height(), image.constBits(), &png, false, progress,
                          kivo::PngEffort::Fast, size_t(image.bytesPerLine())))
    return false;
  return file->write(reinterpret_cast<const char*>(png.data()), qint64(png.size())) ==
         qint64(png.size());
}

}  // namespace

bool savePngFile(const QImage& image, const QString& path, kivo::WorkProgress* progress,
                 PngCompression compression) {
  if (image.isNull()) {
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  ReportingDevice device(&file, progress);
  device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  const bool fast = compression == PngCompression::FastWhenLarge &&
                    qint64(image.width()) * image.height() > kFastCompressionPixels;
  if (fast && image.format() == QImage::Format_Grayscale8) {
    return writeFastGreyPng(image, &file, progress) && kivo::reportProgress(progress, 1, 1) &&
           file.commit();
  }
  const int quality = fast ? kFastestCompressionQuality : -1;
  return image.save(&device, "PNG", quality) && kivo::reportProgress(progress, 1, 1) &&
         file.commit();
}
