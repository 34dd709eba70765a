/*
 * Reads and resets the process's memory figures through Linux's /proc.
 */
#include "support/resident_peak.h"

#include <cstdio>

namespace quor {
namespace test {

namespace {

// The literal start of `format` selects the line; without a match the result is 0.
uint64_t statusKilobytes(const char* format) {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file)
    return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, file)) {
    if (std::sscanf(line, format, &kilobytes) == 1)
      break;
  }
  std::fclose(file);
  return uint64_t(kilobytes) * 1024;
}

}  // namespace

bool restartResidentPeak() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (!file)
    return false;
  const bool written = std::fputs("5", file) >= 0;
  // The text is buffered, so a refused write may show only when `fclose` flushes it; the file is
  // closed either way.
  return std::fclose(file) == 0 && written;
}

uint64_t residentPeakBytes() {
  return statusKilobytes("VmHWM: %llu kB");
}

uint64_t residentNowBytes() {
  return statusKilobytes("VmRSS: %llu kB");
}

}  // namespace test
}  // namespace quor
