#pragma once
// Records what rosconsole logs while an instance lives, through an appender
// registered with rosconsole itself. Lines logged by the planner library,
// loaded or linked, reach it the same way.

#include <string>
#include <vector>

namespace quor_test {

class RosLogCapture {
 public:
  RosLogCapture();
  ~RosLogCapture();
  RosLogCapture(const RosLogCapture&) = delete;
  RosLogCapture& operator=(const RosLogCapture&) = delete;

  // "<LEVEL> <message>" per line, e.g. "INFO MapCenter, ctor()".
  std::vector<std::string> texts() const;
  // The texts that start with the prefix.
  std::vector<std::string> textsStartingWith(const std::string& prefix) const;
  void clear();

 private:
  class Appender;
  Appender* _appender;
};

}  // namespace quor_test
