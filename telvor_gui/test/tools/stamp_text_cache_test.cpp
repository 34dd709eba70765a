#include "tools/stamp_text_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

#include <ros/time.h>

#include "tools/time_text.h"

namespace quor {
namespace {

// TZ set for the life of the object, then as it was.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ"))
      _old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (_old)
      setenv("TZ", _old->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> _old;
};

// One cache over a run of stamps gives each stamp formatStamp's own text,
// in zones with daylight saving, offsets of half hours and of seconds,
// and where rounding carries into the next second, minute or year.
TEST(StampTextCache, GivesFormatStampsTextForEveryStamp) {
  const char* zones[] = {"UTC", "Europe/Berlin", "Asia/Kolkata", "America/St_Johns",
                         "Africa/Monrovia"};
  // Around Berlin's switch to summer time (2021-03-28 01:00 UTC) and back
  // (2021-10-31 01:00 UTC), Monrovia's offset of -0:44:30 (until 1972),
  // and the ends of ROS time.
  const ros::Time stamps[] = {
      ros::Time(1616893199, 998000000),
      ros::Time(1616893199, 999400000),
      ros::Time(1616893199, 999600000),
      ros::Time(1616893200, 0),
      ros::Time(1616893200, 1000000),
      ros::Time(1635641999, 999700000),
      ros::Time(1635642000, 500000),
      ros::Time(1635642000, 500000),
      ros::Time(1635642000, 7000000),
      ros::Time(40000000, 123456789),
      ros::Time(0, 0),
      ros::Time(0, 499999),
      ros::Time(1609459199, 999999999),
      ros::Time(4294967295, 999999999),
      ros::Time(1616893200, 1000000),
  };
  for (const char* zone : zones) {
    const ScopedTimeZone inZone(zone);
    StampTextCache cache;
    for (const ros::Time& stamp : stamps) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(stamp.sec) + "." +
                   std::to_string(stamp.nsec));
      EXPECT_EQ(cache.text(stamp), formatStamp(stamp).toUtf8().toStdString());
    }
  }
}

}  // namespace
}  // namespace quor
