#pragma once
// The process's resident memory as the kernel counts it, for benches that
// report how far a step's own arrays raised it, whatever allocates them.

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench {

// Resident memory in bytes from /proc/self/status ("VmRSS" or "VmHWM").
inline int64_t residentBytes(const char* field) {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (!file)
    return 0;
  char line[256];
  long long kib = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      std::sscanf(line + length + 1, "%lld", &kib);
      break;
    }
  }
  std::fclose(file);
  return int64_t(kib) * 1024;
}

// Resets the peak resident size (VmHWM) to the current one.
inline void resetResidentPeak() {
  if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

}  // namespace bench
