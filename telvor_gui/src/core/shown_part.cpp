/*
 * Builds the note texts for views cut to a bound, in a long and a short form; a given reason takes
 * precedence over the counts.
 */
#include "core/shown_part.h"

#include <QCoreApplication>

QString shownPartText(const ShownPart& part) {
  // Both places are filled in one call, so a "%2" inside the name stays plain text.
  if (!part.notShownBecause.isEmpty())
    return QStringLiteral("%1: %2").arg(part.name, part.notShownBecause);
  return QStringLiteral("%1: %2").arg(part.name, firstShownText(part.shown, part.total));
}

QString shownPartShortText(const ShownPart& part) {
  if (!part.notShownBecause.isEmpty())
    return QCoreApplication::translate("ShownPart", "%1 not shown").arg(part.name);
  return QCoreApplication::translate("ShownPart", "%1 %2 of %3")
      .arg(part.name)
      .arg(qulonglong(part.shown))
      .arg(qulonglong(part.total));
}

QString firstShownText(size_t shown, size_t total) {
  return QCoreApplication::translate("ShownPart", "first %1 of %2 shown")
      .arg(qulonglong(shown))
      .arg(qulonglong(total));
}
