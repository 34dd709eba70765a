/*
 * Tells whether writing to an output path would overwrite a bag or its side file.
 */
#include "tools/output_path_guard.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tools/bag_maps.h"
#include "tools/lidar_auxiliary_data.h"

QString localFilePath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), int(path.size())));
}

bool isSameFile(const QString& a, const QString& b) {
  struct stat statA {};
  struct stat statB {};
  // stat follows symbolic links, so a link to the bag has the bag's own device and inode numbers.
  if (::stat(QFile::encodeName(a).constData(), &statA) == 0 &&
      ::stat(QFile::encodeName(b).constData(), &statB) == 0) {
    return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
  }
  // Reached when either stat fails, as for an output not created yet. This compares text only:
  // "logs/../run.bag" equals "run.bag", but links are not resolved.
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
         QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

bool outputWouldReplaceBag(const std::string& bagPath, const QString& outputPath) {
  return isSameFile(localFilePath(bagPath), outputPath) ||
         isSameFile(localFilePath(quor::lidarAuxPathForBag(bagPath)), outputPath);
}

bool outputWouldReplaceOpenBag(const quor::BagMaps* bag, const QString& outputPath) {
  return bag != nullptr && !bag->bagPath.empty() && outputWouldReplaceBag(bag->bagPath, outputPath);
}
