/*
 * Formats a printf-style message and passes it to rosconsole if the default logger has the level
 * enabled.
 */
#include "map_center/ros_log.h"

#include <ros/console.h>
#include <ros/console_impl.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace quor {

void rosLogPrint(RosLogLevel level, const char* file, int line, const char* function,
                 const char* format, ...) {
  ros::console::initialize();
  // The cast needs RosLogLevel to number its levels as rosconsole does.
  const auto rosLevel = static_cast<ros::console::Level>(level);
  void* logger = ros::console::impl::getHandle(ROSCONSOLE_DEFAULT_NAME);
  if (!logger || !ros::console::impl::isEnabledFor(logger, rosLevel))
    return;

  va_list args;
  va_start(args, format);
  // Measuring the length uses up an argument list, so it works on a copy.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) {
    va_end(args);
    return;
  }
  std::vector<char> text(size_t(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  // Passed through "%s" so that percent signs in the finished text are not read as conversions.
  ros::console::print(nullptr, logger, rosLevel, file, line, function, "%s", text.data());
}

}  // namespace quor
