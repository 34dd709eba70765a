#include "support/process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace telvor_test {

uint64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
}

uint64_t residentHighWaterBytes() {
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (!file)
    return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, file)) {
    if (std::sscanf(line, "VmHWM: %llu kB", &kilobytes) == 1)
      break;
  }
  std::fclose(file);
  return uint64_t(kilobytes) * 1024;
}

uint64_t residentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file)
    return 0;
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  const int read = std::fscanf(file, "%llu %llu", &pages, &resident);
  std::fclose(file);
  return read == 2 ? resident * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace telvor_test
