#include "support/process_memory.h"

#include <sys/resource.h>

namespace telvor_test {

uint64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * 1024;  // Linux reports kilobytes
}

}  // namespace telvor_test
