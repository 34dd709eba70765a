/*
 * Formats a text once per second and patches its last three digits for each further stamp within
 * that second.
 */
#include "tools/stamp_text_cache.h"

#include <ros/time.h>

#include "tools/time_text.h"

namespace quor {

const std::string& StampTextCache::text(const ros::Time& stamp) {
  const int64_t milliseconds = stampMilliseconds(stamp);
  const int64_t second = milliseconds / 1000;  // never negative
  const int64_t within = milliseconds % 1000;
  if (second != _second) {
    _text = formatDateTime(QDateTime::fromMSecsSinceEpoch(second * 1000)).toUtf8().toStdString();
    _second = second;
  }
  // Forgetting the second makes the next call format afresh.
  if (_text.size() < 3) {
    // No date-time text at all: nothing of it to reuse.
    _second = std::numeric_limits<int64_t>::min();
    _text = formatStamp(stamp).toUtf8().toStdString();
    return _text;
  }
  char* digits = &_text[_text.size() - 3];
  // 47 ms gives '0', '4', '7'.
  digits[0] = char('0' + within / 100);
  digits[1] = char('0' + within / 10 % 10);
  digits[2] = char('0' + within % 10);
  return _text;
}

}  // namespace quor
