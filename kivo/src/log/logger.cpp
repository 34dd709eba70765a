/*
 * Builds a log line in two formatting passes: the first writes file, line, level and the caller's
 * format into one new format string, the second expands that with the caller's arguments. Both
 * results live in a ScratchArena over a stack buffer, so the text handed to the sink is valid only
 * until the sink returns. One global sink serves every caller, and the default one takes over when
 * none is set.
 */
#include "log/logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "memory/scratch_arena.h"
#include "platform/debugger_output.h"

namespace kivo {

int gLogThreshold = kLogWarning;

namespace {

constexpr size_t kAreaSize = 2048;

struct Sink {
  LogSink function = nullptr;
  void* context = nullptr;
};
Sink gSink;

const char* const kLevelNames[] = {"none", "trivial", "info", "warning", "error", "fatal"};

// The file text becomes part of the line's format; a '%' in a path would be
// read as a conversion, so it is doubled.
const char* escapedFileText(const char* file, ScratchArena& arena) {
  if (!std::strchr(file, '%'))
    return file;
  const size_t length = std::strlen(file);
  // In the worst case every character is a '%', which doubles the text; the extra byte is for the
  // NUL.
  char* escaped = arena.allocate(2 * length + 1);
  char* out = escaped;
  for (const char* in = file; *in; ++in) {
    *out++ = *in;
    if (*in == '%')
      *out++ = '%';
  }
  *out = '\0';
  return escaped;
}

// Formats into the arena's area, or a heap block of the exact size when the
// text does not fit.
const char* formatInto(ScratchArena& arena, char* area, const char* format, va_list args) {
  va_list retry;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(retry, args);
  const int length = std::vsnprintf(area, kAreaSize, format, args);
  // vsnprintf returns the length without the NUL: 2047 characters fit the 2048-byte area, 2048
  // need a heap block of 2049.
  if (length >= 0 && size_t(length) >= kAreaSize) {
    char* block = arena.allocate(size_t(length) + 1);
    std::vsnprintf(block, size_t(length) + 1, format, retry);
    area = block;
  }
  va_end(retry);
  return length < 0 ? "" : area;
}

const char* lineFormat(ScratchArena& arena, char* area, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const char* result = formatInto(arena, area, format, args);
  va_end(args);
  return result;
}

}  // namespace

const char* logLevelName(int level) {
  if (level < 1 || level > 5)
    return kLevelNames[kLogFatal];
  return kLevelNames[level];
}

void setLogSink(LogSink sink, void* context) {
  gSink.function = sink;
  gSink.context = context;
}

void defaultLogSink(const char* line) {
  std::printf("%s", line);
  std::fflush(stdout);
  writeDebuggerOutput(line);
}

void logPrintf(int level, const char* file, int line, const char* function, const char* format,
               ...) {
  char buffer[2 * kAreaSize];
  ScratchArena arena(buffer, sizeof buffer);
  // These two requests use up the whole buffer, so an escaped path or a longer text goes to the
  // heap.
  char* formatArea = arena.allocate(kAreaSize);
  char* textArea = arena.allocate(kAreaSize);

  const char* fileText = escapedFileText(file ? file : "", arena);
  const char* fullFormat = lineFormat(arena, formatArea, "%s(%d): %s: %s\n", fileText, line,
                                      logLevelName(level), format ? format : "");
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const char* text = formatInto(arena, textArea, fullFormat, args);
#pragma GCC diagnostic pop
  va_end(args);

  if (gSink.function) {
    gSink.function(text, gSink.context);
  } else {
    defaultLogSink(text);
  }
}

}  // namespace kivo
