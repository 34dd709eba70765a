/*
 * Tests the low 8 bits from bit 0 upwards and joins the names found, so 5 gives
 * "lidar+ultrasonic", while 256 has no low bit and gives "none".
 */
#include "graphics/obstacle_source_text.h"

#include <QStringList>

QString obstacleSourceText(int auxValue) {
  static const char* const kNames[8] = {
      "lidar", "depthCamera",           "ultrasonic",           "virtualWall",
      "robot", "occupiedExclusiveZone", "visionDetectedObject", "other",
  };
  QStringList names;
  for (int bit = 0; bit < 8; ++bit) {
    if ((auxValue & (1 << bit)) != 0) {
      names << QString::fromLatin1(kNames[bit]);
    }
  }
  return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char('+'));
}
