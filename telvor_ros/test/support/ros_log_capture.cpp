/*
 * Stores rosconsole lines as text in an appender that the capture object owns. Construction
 * registers the appender, the queries copy from its list, and destruction takes it out of
 * rosconsole again.
 */
#include "support/ros_log_capture.h"

#include <ros/console.h>

namespace quor_test {

class RosLogCapture::Appender : public ros::console::LogAppender {
 public:
  void log(ros::console::Level level, const char* str, const char* file, const char* function,
           int line) override {
    static const char* const kNames[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    const int index = int(level);
    // A level outside the table is recorded as "?" instead of reading past the array.
    const char* name = index >= 0 && index < 5 ? kNames[index] : "?";
    texts.push_back(std::string(name) + " " + (str ? str : ""));
  }
  std::vector<std::string> texts;
};

RosLogCapture::RosLogCapture() : _appender(new Appender) {
  ROSCONSOLE_AUTOINIT;
  ros::console::register_appender(_appender);
}

RosLogCapture::~RosLogCapture() {
  // Deregistering must come before the delete, or rosconsole would keep a pointer to a destroyed
  // appender.
  ros::console::deregister_appender(_appender);
  delete _appender;
}

std::vector<std::string> RosLogCapture::texts() const {
  return _appender->texts;
}

std::vector<std::string> RosLogCapture::textsStartingWith(const std::string& prefix) const {
  std::vector<std::string> result;
  for (const std::string& text : _appender->texts) {
    if (text.compare(0, prefix.size(), prefix) == 0)
      result.push_back(text);
  }
  return result;
}

void RosLogCapture::clear() {
  _appender->texts.clear();
}

}  // namespace quor_test
