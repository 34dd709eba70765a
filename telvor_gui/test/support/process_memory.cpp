/*
 * Turns the kernel's memory figures, kilobytes from getrusage and pages from statm, into bytes.
 */
#include "support/process_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "support/resident_peak.h"

namespace telvor_test {

uint64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
}

uint64_t residentHighWaterBytes() {
  return quor::test::residentPeakBytes();
}

uint64_t residentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file)
    return 0;
  unsigned long long pages = 0;
  unsigned long long resident = 0;
  // The second number is the resident pages, so both must parse; 2560 pages of 4096 bytes give
  // 10,485,760.
  const int read = std::fscanf(file, "%llu %llu", &pages, &resident);
  std::fclose(file);
  return read == 2 ? resident * uint64_t(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace telvor_test
