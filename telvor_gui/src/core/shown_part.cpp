#include "core/shown_part.h"

#include <QCoreApplication>

QString firstShownText(size_t shown, size_t total) {
  return QCoreApplication::translate("ShownPart", "first %1 of %2 shown")
      .arg(qulonglong(shown))
      .arg(qulonglong(total));
}
