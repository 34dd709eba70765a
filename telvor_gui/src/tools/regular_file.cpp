/*
 * Leaves the test to QFileInfo, so a missing path gives false.
 */
#include "tools/regular_file.h"

#include <QFileInfo>

bool isRegularFile(const QString& path) {
  return QFileInfo(path).isFile();
}
