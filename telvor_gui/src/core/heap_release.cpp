#include "core/heap_release.h"

// Any C library header says which library it is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseFreeHeapMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}
