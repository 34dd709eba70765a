#pragma once
// The foundation library's levelled printf logger. A line reads
// "<file>(<line>): <level>: <message>\n" and goes to the sink, or to stdout
// and the debugger output when no sink is set. The threshold is tested at
// the call site (the KIVO_LOG macros), so a suppressed message costs nothing.
//
// Outside text (paths, exception texts, bag strings) is always passed as an
// argument of "%s", never as the format.

namespace kivo {

enum LogLevel : int {
  kLogNone = 0,
  kLogTrivial = 1,
  kLogInfo = 2,
  kLogWarning = 3,
  kLogError = 4,
  kLogFatal = 5,
};

// Messages of a level at or above this are printed; warning at start.
extern int gLogThreshold;

using LogSink = void (*)(const char* line, void* context);

void logPrintf(int level, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Replaces the output of every later line; a null sink restores the default.
void setLogSink(LogSink sink, void* context);
void defaultLogSink(const char* line);
// "none" ... "fatal"; levels outside 1..5 (0 included) read "fatal".
const char* logLevelName(int level);

}  // namespace kivo

#define KIVO_LOG(level, ...)                                                 \
  do {                                                                       \
    if (::kivo::gLogThreshold <= (level))                                    \
      ::kivo::logPrintf((level), __FILE__, __LINE__, __func__, __VA_ARGS__); \
  } while (0)

#define KIVO_LOG_ERROR(...) KIVO_LOG(::kivo::kLogError, __VA_ARGS__)
