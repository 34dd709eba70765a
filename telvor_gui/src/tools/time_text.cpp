#include "tools/time_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <ros/time.h>

namespace quor {

QString formatDuration(const ros::Duration& duration) {
  return formatDurationSeconds(double(duration.sec) + double(duration.nsec) * 1e-9);
}

QString formatDurationSeconds(double seconds) {
  // Whole minutes toward zero, kept in a double so that no stamp from a bag
  // can overflow an int; adding +0.0 turns a minus zero into 0.
  const double minutes = std::trunc(seconds / 60.0) + 0.0;
  return QStringLiteral("%1s (%2m%3s)")
      .arg(QString::number(seconds, 'f', 4), QString::number(minutes, 'f', 0),
           QStringLiteral("%1").arg(seconds - 60.0 * minutes, 5, 'f', 2, QLatin1Char('0')));
}

QDateTime dateTimeFromStamp(const ros::Time& stamp) {
  return QDateTime::fromMSecsSinceEpoch(stampMilliseconds(stamp));
}

int64_t stampMilliseconds(const ros::Time& stamp) {
  const double milliseconds = (double(stamp.sec) + double(stamp.nsec) * 1e-9) * 1000.0 + 0.5;
  return int64_t(milliseconds);
}

QString formatStamp(const ros::Time& stamp) {
  return formatDateTime(dateTimeFromStamp(stamp));
}

QString formatDateTime(const QDateTime& dateTime) {
  return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

ros::Time stampFromDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid())
    return ros::Time();
  // The milliseconds split in integers: divided in a double, .123 s of a
  // present-day stamp would come back as 122999907 ns. ros::Time holds
  // unsigned 32-bit seconds and throws outside them.
  const int64_t milliseconds = dateTime.toMSecsSinceEpoch();
  if (milliseconds <= 0)
    return ros::Time();
  const int64_t seconds = milliseconds / 1000;
  if (seconds >= int64_t(std::numeric_limits<uint32_t>::max()))
    return ros::Time(std::numeric_limits<uint32_t>::max(), 0);
  return ros::Time(uint32_t(seconds), uint32_t(milliseconds % 1000) * 1000000u);
}

}  // namespace quor
