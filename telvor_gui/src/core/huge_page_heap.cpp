#include "core/huge_page_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kVariable[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb=1";

}  // namespace

bool restartWithHugePageHeap(char** argv) {
  const char* current = std::getenv(kVariable);
  // Any hugetlb setting already given, the user's own included, is kept.
  if (current != nullptr && std::strstr(current, "glibc.malloc.hugetlb") != nullptr)
    return true;
  std::string value = kHugePages;
  if (current != nullptr && *current != '\0')
    value = std::string(current) + ":" + kHugePages;
  if (::setenv(kVariable, value.c_str(), 1) != 0)
    return false;
  ::execv("/proc/self/exe", argv);
  // Still here: the program runs on as it is. The setting stays in the
  // environment, so no child process tries again.
  return false;
}
