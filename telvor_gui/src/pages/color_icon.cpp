/*
 * Fills a pixmap, which needs a running QGuiApplication, for list icons.
 */
#include "pages/color_icon.h"

#include <QPixmap>

QIcon colorIcon(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}
