#pragma once
// Logging of the planner library through rosconsole, under the logger
// "ros.unknown_package", without ROS headers in the callers.
//
// rosconsole's own macros register a static location of the calling code
// with rosconsole, which keeps the pointer for the life of the process. This
// library is unloaded while the process goes on, so it logs through the
// logger handle directly and leaves nothing behind in rosconsole.

namespace quor {

// The values of ros::console::levels::Level.
enum class RosLogLevel : int {
  kDebug = 0,
  kInfo = 1,
  kWarn = 2,
  kError = 3,
  kFatal = 4,
};

// Formats and prints one line when the logger is enabled for the level.
void rosLogPrint(RosLogLevel level, const char* file, int line, const char* function,
                 const char* format, ...) __attribute__((format(printf, 5, 6)));

}  // namespace quor

#define QUOR_ROS_LOG(level, ...) \
  ::quor::rosLogPrint((level), __FILE__, __LINE__, __func__, __VA_ARGS__)
#define QUOR_ROS_INFO(...) QUOR_ROS_LOG(::quor::RosLogLevel::kInfo, __VA_ARGS__)
#define QUOR_ROS_WARN(...) QUOR_ROS_LOG(::quor::RosLogLevel::kWarn, __VA_ARGS__)
