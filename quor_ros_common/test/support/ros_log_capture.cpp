/*
 * Feeds rosconsole messages into a vector through an appender that lives as long as the capture,
 * so lines(), texts() and clear() all work on that one vector.
 */
#include "support/ros_log_capture.h"

#include <ros/console.h>

namespace quor_test {

class RosLogCapture::Appender : public ros::console::LogAppender {
 public:
  void log(ros::console::Level level, const char* str, const char* file, const char* function,
           int line) override {
    // A null text is stored as an empty message, since building a std::string from null is
    // undefined.
    lines.push_back(RosLogLine{int(level), str ? str : ""});
  }
  std::vector<RosLogLine> lines;
};

RosLogCapture::RosLogCapture() : _appender(new Appender) {
  ROSCONSOLE_AUTOINIT;
  ros::console::register_appender(_appender);
}

RosLogCapture::~RosLogCapture() {
  // Deregistering comes first so that rosconsole no longer holds the pointer when it is freed.
  ros::console::deregister_appender(_appender);
  delete _appender;
}

const std::vector<RosLogLine>& RosLogCapture::lines() const {
  return _appender->lines;
}

std::vector<std::string> RosLogCapture::texts() const {
  static const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  std::vector<std::string> result;
  for (const RosLogLine& line : _appender->lines) {
    // The names are indexed by rosconsole's level numbers, Debug 0 to Fatal 4.
    const char* name = line.level >= 0 && line.level < 5 ? kNames[line.level] : "?";
    result.push_back(std::string(name) + " " + line.message);
  }
  return result;
}

void RosLogCapture::clear() {
  _appender->lines.clear();
}

}  // namespace quor_test
