#pragma once
// LogCapture: the foundation logger's lines written while the object lives
// (the default output is restored by the destructor), from the logger's
// threshold or, when given, from `threshold` (kivo::kLogInfo, say) on. One
// at a time.

#include <string>
#include <vector>

#include "log/logger.h"

namespace telvor_test {

class LogCapture {
 public:
  explicit LogCapture(int threshold = kivo::gLogThreshold) : _threshold(kivo::gLogThreshold) {
    kivo::gLogThreshold = threshold;
    kivo::setLogSink(&LogCapture::sink, this);
  }
  ~LogCapture() {
    kivo::setLogSink(nullptr, nullptr);
    kivo::gLogThreshold = _threshold;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whole lines: "<file>(<line>): <level>: <message>\n".
  const std::vector<std::string>& lines() const { return _lines; }

 private:
  static void sink(const char* line, void* context) {
    static_cast<LogCapture*>(context)->_lines.push_back(line);
  }
  int _threshold;  // the logger's, given back
  std::vector<std::string> _lines;
};

}  // namespace telvor_test
