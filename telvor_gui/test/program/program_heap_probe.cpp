// Sets up its heap as telvor_gui does, lets a second thread allocate, and
// prints how many heaps (arenas) the C library then keeps: "heaps=N".
// Built without the sanitizers, whose allocator stands in for the C
// library's and takes no heap settings.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/program_heap.h"

int main(int, char** argv) {
  setUpProgramHeap(argv);
  void* kept = nullptr;
  std::thread([&kept] { kept = std::malloc(64); }).join();

  char* report = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&report, &size);
  if (stream == nullptr || malloc_info(0, stream) != 0)
    return 1;
  std::fclose(stream);
  const std::string text(report, size);
  int heaps = 0;
  for (size_t at = text.find("<heap nr="); at != std::string::npos;
       at = text.find("<heap nr=", at + 1))
    ++heaps;
  std::printf("heaps=%d\n", heaps);
  std::free(report);
  std::free(kept);
  return 0;
}
