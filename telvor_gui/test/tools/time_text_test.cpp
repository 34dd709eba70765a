// Run with TZ=UTC (the test launcher sets it), so local time is UTC.
#include "tools/time_text.h"

#include <gtest/gtest.h>
#include <ros/time.h>

namespace quor {
namespace {

// Minutes are cut toward zero and the remainder keeps the sign: -61 s splits into -1 minute and -1
// second, while the zero minute of -3.25 s shows no minus. Minutes do not roll over into hours, so
// 3600 s reads 60m.
TEST(TimeText, DurationShowsSecondsAndMinutes) {
  struct Case {
    ros::Duration duration;
    const char* text;
  };
  const Case cases[] = {
      {ros::Duration(125, 500000000), "125.5000s (2m05.50s)"},
      {ros::Duration(3, 250000000), "3.2500s (0m03.25s)"},
      {ros::Duration(0, 0), "0.0000s (0m00.00s)"},
      {ros::Duration(3600, 0), "3600.0000s (60m00.00s)"},
      {ros::Duration(-3, -250000000), "-3.2500s (0m-3.25s)"},
      {ros::Duration(-61, 0), "-61.0000s (-1m-1.00s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatDuration(c.duration).toStdString(), c.text);
  }
  // Bag stamps far apart do not overflow anything.
  EXPECT_EQ(formatDurationSeconds(-4.0e9).toStdString(), "-4000000000.0000s (-66666666m-40.00s)");
}

TEST(TimeText, StampsRoundToTheNearestMillisecondInLocalTime) {
  EXPECT_EQ(formatStamp(ros::Time(1600000000, 123400000)).toStdString(), "2020-09-13 12:26:40.123");
  // 999.6 ms rounds up to 1000, which has to carry from second 40 into second 41.
  EXPECT_EQ(formatStamp(ros::Time(1600000000, 999600000)).toStdString(), "2020-09-13 12:26:41.000");
  EXPECT_EQ(dateTimeFromStamp(ros::Time(12, 600000)).toMSecsSinceEpoch(), 12001);
}

TEST(TimeText, DateTimeConvertsBackToTheStamp) {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(1600000000250);
  const ros::Time stamp = stampFromDateTime(when);
  EXPECT_EQ(stamp, ros::Time(1600000000, 250000000));
  // A double near 1.7e9 s moves in steps of about 238 ns, so going through floating seconds would
  // miss .123; the .250 above is exact in binary and would not show it.
  EXPECT_EQ(stampFromDateTime(QDateTime::fromMSecsSinceEpoch(1700000000123)),
            ros::Time(1700000000, 123000000))
      << "whole milliseconds, exactly";

  // Outside what ROS time holds: the nearest end, never an exception.
  EXPECT_EQ(stampFromDateTime(QDateTime::fromMSecsSinceEpoch(-5000)), ros::Time(0, 0));
  // The year 2200 is about 7.26e9 s after the epoch, beyond the 32-bit seconds.
  EXPECT_EQ(stampFromDateTime(QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC)).sec, 4294967295u);
  // A default-made QDateTime is invalid; it maps to stamp zero.
  EXPECT_EQ(stampFromDateTime(QDateTime()), ros::Time(0, 0));
}

}  // namespace
}  // namespace quor
