#include "core/program_heap.h"

#include <sys/prctl.h>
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
// The name the program was started under, carried through the restart.
constexpr char kStartedAsVariable[] = "TELVOR_GUI_STARTED_AS";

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
  // The kernel names a process after the file it executes: started again
  // through /proc/self/exe, the program would be "exe" to ps, top, pgrep
  // and killall. Its name goes along, to be taken up again after the exec.
  char name[16] = {};
  if (::prctl(PR_GET_NAME, name) == 0)
    ::setenv(kStartedAsVariable, name, 1);
  ::execv("/proc/self/exe", argv);
  // Still here: the program runs on as it is, under its own name. The heap
  // setting stays in the environment, so no child process tries again.
  ::unsetenv(kStartedAsVariable);
}

// After the restart: the name the program was started under, which no child
// process is to inherit.
void takeUpStartedName() {
  const char* name = std::getenv(kStartedAsVariable);
  if (name == nullptr)
    return;
  ::prctl(PR_SET_NAME, name);
  ::unsetenv(kStartedAsVariable);
}

}  // namespace

void setUpProgramHeap(char** argv) {
  restartWithHugePages(argv);
  takeUpStartedName();
#if defined(__GLIBC__)
  // Before any other thread allocates: a thread keeps the arena it first
  // took.
  mallopt(M_ARENA_MAX, 1);
#endif
}
