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
  const double milliseconds = (double(stamp.sec) + double(stamp.nsec) * 1e-9) * 1000.0 + 0.5;
  return QDateTime::fromMSecsSinceEpoch(int64_t(milliseconds));
}

QString formatStamp(const ros::Time& stamp) {
  return dateTimeFromStamp(stamp).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

ros::Time stampFromDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid())
    return ros::Time();
  // ros::Time holds unsigned 32-bit seconds and throws outside them.
  const double seconds = double(dateTime.toMSecsSinceEpoch()) / 1000.0;
  const double largest = double(std::numeric_limits<uint32_t>::max());
  if (!(seconds > 0.0))
    return ros::Time();
  if (seconds >= largest)
    return ros::Time(std::numeric_limits<uint32_t>::max(), 0);
  return ros::Time().fromSec(seconds);
}

}  // namespace quor
