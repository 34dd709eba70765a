#include "tools/png_file.h"

#include <QImage>
#include <QSaveFile>
#include <QString>

bool savePngFile(const QImage& image, const QString& path) {
  if (image.isNull()) {
    return false;
  }
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}
