#pragma once
// quor::StampTextCache: formatStamp's text ("yyyy-MM-dd hh:mm:ss.zzz", local
// time, to the nearest millisecond) for a long run of stamps, such as the
// /rosout dump's, with the local-time conversion made once per second of
// the stamps. Without TZ in its environment, as on most desktops, the C
// library reads the time zone file's status again at every conversion:
// that made most of the time of a dump of a million lines. A zone's offset
// changes on whole seconds only, so the text of a second's first
// millisecond gives that of all its others.
//
// One thread; each user holds its own.

#include <cstdint>
#include <limits>
#include <string>

namespace ros {
class Time;
}  // namespace ros

namespace quor {

class StampTextCache {
 public:
  // formatStamp(stamp), in UTF-8; valid until the next call.
  const std::string& text(const ros::Time& stamp);

 private:
  int64_t _second = std::numeric_limits<int64_t>::min();
  std::string _text;  // the latest text, its last three digits the milliseconds
};

}  // namespace quor
