/*
 * Reads and writes the main window's place and works out where to open it. A stored placement goes
 * from loadWindowPlacement through placementOnScreen, which starts from the first-start result and
 * replaces the parts that are known. Unknown parts travel as an invalid size or a zero tool-box
 * width, and both loading and saving respect these marks.
 */
#include "core/window_placement.h"

#include <QSettings>
#include <QString>
#include <algorithm>

#include "core/settings_file.h"

namespace {

const char kGroup[] = "window";
const char kPositionKey[] = "position";
const char kSizeKey[] = "size";
const char kMaximizedKey[] = "maximized";
const char kToolBoxWidthKey[] = "toolBoxWidth";

QPoint centredIn(const QRect& area, const QSize& size) {
  return {area.x() + (area.width() - size.width()) / 2,
          area.y() + (area.height() - size.height()) / 2};
}

// The default size, or the whole available area (maximized) on a screen
// too small for it.
WindowPlacement firstStartPlacement(const QRect& available, const WindowPartWidths& parts) {
  WindowPlacement placement;
  // With a tool box of 500 and 20 beside it, the window wants 3 · 520 = 1560 pixels, more than the
  // default 1440.
  const int toolBox = std::max(kDefaultToolBoxWidth, parts.toolBox);
  // A third for the tool box and what lies beside it, two for the map view.
  const QSize wanted(std::max({kDefaultWindowWidth, parts.toolBar, 3 * (toolBox + parts.beside)}),
                     kDefaultWindowHeight);
  placement.size = wanted.boundedTo(available.size());
  // Any cut in width or height means the wanted size did not fit: 1440 x 960 on 1366 x 768 opens
  // maximized.
  placement.maximized = placement.size != wanted;
  placement.position = centredIn(available, placement.size);
  // On a width of 1024 with 20 beside, the limit is 409 - 20 = 389, so a tool box asking for 460
  // gets 389.
  placement.toolBoxWidth =
      std::min(toolBox, int(placement.size.width() * kMaxFirstStartToolBoxShare) - parts.beside);
  return placement;
}

// Moves `position` so that a window of `size` lies inside `area` as far
// as it can.
QPoint keptInside(const QPoint& position, const QSize& size, const QRect& area) {
  // QRect::right() is the last pixel inside, hence the + 1. The outer max wins when the window is
  // larger than the area, which keeps its left and top edges visible.
  const int x = std::max(area.left(), std::min(position.x(), area.right() + 1 - size.width()));
  const int y = std::max(area.top(), std::min(position.y(), area.bottom() + 1 - size.height()));
  return {x, y};
}

}  // namespace

WindowPlacement loadWindowPlacement() {
  QSettings settings(QString::fromLatin1(kSettingsFileName), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(kGroup));
  WindowPlacement placement;
  const QSize size = settings.value(QLatin1String(kSizeKey)).toSize();
  // A missing size reads as invalid (-1 x -1); the position is then left unread, since it has no
  // meaning alone.
  if (size.width() > 0 && size.height() > 0) {
    placement.size = size;
    placement.position = settings.value(QLatin1String(kPositionKey)).toPoint();
  }
  placement.maximized = settings.value(QLatin1String(kMaximizedKey), false).toBool();
  placement.toolBoxWidth = std::max(0, settings.value(QLatin1String(kToolBoxWidthKey), 0).toInt());
  settings.endGroup();
  return placement;
}

void saveWindowPlacement(const WindowPlacement& placement) {
  QSettings settings(QString::fromLatin1(kSettingsFileName), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(kGroup));
  if (!placement.maximized && placement.size.isValid()) {
    settings.setValue(QLatin1String(kPositionKey), placement.position);
    settings.setValue(QLatin1String(kSizeKey), placement.size);
  }
  settings.setValue(QLatin1String(kMaximizedKey), placement.maximized);
  // An unknown width leaves the stored one in place instead of overwriting it with 0.
  if (placement.toolBoxWidth > 0) {
    settings.setValue(QLatin1String(kToolBoxWidthKey), placement.toolBoxWidth);
  }
  settings.endGroup();
  settings.sync();
}

WindowPlacement placementOnScreen(const WindowPlacement& stored, const QRect& available,
                                  const WindowPartWidths& parts) {
  WindowPlacement placement = firstStartPlacement(available, parts);
  if (stored.size.isValid()) {
    placement.size = stored.size.boundedTo(available.size());
    placement.position = keptInside(stored.position, placement.size, available);
    placement.maximized = stored.maximized;
  } else if (stored.maximized) {
    // Only the maximized state is known, so the first-start size and position remain as the normal
    // place.
    placement.maximized = true;
  }
  if (stored.toolBoxWidth > 0) {
    placement.toolBoxWidth = stored.toolBoxWidth;
  }
  // A window 600 wide limits the tool box to 400. Below 300 a third of the window is the larger
  // value: at 240 the tool box gets 80, not 40.
  const int widest = placement.size.width() - kMinMapViewWidth;
  if (placement.toolBoxWidth > widest) {
    placement.toolBoxWidth = std::max(widest, placement.size.width() / 3);
  }
  return placement;
}
