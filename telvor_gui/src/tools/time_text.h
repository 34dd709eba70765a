#pragma once
// Duration and time-stamp texts shown on the pages and dialogs and written
// into the log dump, and the conversions between ROS time and Qt date-times
// used by the time search. Stamps are shown in local time (the process's
// TZ), to the millisecond.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace ros {
class Time;
class Duration;
}  // namespace ros

namespace quor {

// "%1s (%2m%3s)": the seconds with 4 decimals, whole minutes (toward zero)
// and the remaining seconds with 2 decimals in a field of 5 padded with
// "0": 125.5 s gives "125.5000s (2m05.50s)". Negative durations keep their
// sign in both parts.
QString formatDuration(const ros::Duration& duration);
// The same for a duration in seconds, for callers that subtract bag stamps
// in 64-bit nanoseconds or doubles (ros::Time arithmetic throws on overflow).
QString formatDurationSeconds(double seconds);

// "yyyy-MM-dd hh:mm:ss.zzz" in local time, rounded to the nearest
// millisecond.
QString formatStamp(const ros::Time& stamp);
// The same text for a date-time, for callers that already hold the
// stamp's date-time (a local-time conversion is not free).
QString formatDateTime(const QDateTime& dateTime);
// The local date-time of the stamp, rounded to the nearest millisecond.
QDateTime dateTimeFromStamp(const ros::Time& stamp);
// That millisecond, counted from the epoch.
int64_t stampMilliseconds(const ros::Time& stamp);
// The stamp of the date-time's millisecond. Dates before 1970 or past what
// ROS time holds (2106) give the nearest end of that range; an invalid
// date-time gives 0.
ros::Time stampFromDateTime(const QDateTime& dateTime);

}  // namespace quor
