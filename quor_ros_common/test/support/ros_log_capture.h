#pragma once
// Records what rosconsole logs while an instance lives, through an appender
// registered with rosconsole itself (whatever backend the system library
// uses). Construct it before the code under test runs.

#include <string>
#include <vector>

namespace quor_test {

struct RosLogLine {
  int level;            // ros::console::levels::Level
  std::string message;  // the formatted text, without a line break
};

class RosLogCapture {
 public:
  RosLogCapture();
  ~RosLogCapture();
  RosLogCapture(const RosLogCapture&) = delete;
  RosLogCapture& operator=(const RosLogCapture&) = delete;

  const std::vector<RosLogLine>& lines() const;
  // "<LEVEL> <message>" per line, e.g. "WARN ``id`` has no value!".
  std::vector<std::string> texts() const;
  void clear();

 private:
  class Appender;
  Appender* _appender;
};

}  // namespace quor_test
