#include "core/program_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Any C library header says which library it is.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr char kVariable[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb=1";

void restartWithHugePages(char** argv) {
  const char* current = std::getenv(kVariable);
  // Any hugetlb setting already given, the user's own included, is kept.
  if (current != nullptr && std::strstr(current, "glibc.malloc.hugetlb") != nullptr)
    return;
  std::string value = kHugePages;
  if (current != nullptr && *current != '\0')
    value = std::string(current) + ":" + kHugePages;
  if (::setenv(kVariable, value.c_str(), 1) != 0)
    return;
  ::execv("/proc/self/exe", argv);
  // Still here: the program runs on as it is. The setting stays in the
  // environment, so no child process tries again.
}

}  // namespace

void setUpProgramHeap(char** argv) {
  restartWithHugePages(argv);
#if defined(__GLIBC__)
  // Before any other thread allocates: a thread keeps the arena it first
  // took.
  mallopt(M_ARENA_MAX, 1);
#endif
}
