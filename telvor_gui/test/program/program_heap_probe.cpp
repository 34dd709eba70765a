// Sets up its heap as telvor_gui does, then either lets a second thread
// allocate and prints how many heaps (arenas) the C library then keeps,
// "heaps=N", or, given "environment", starts a process of its own (env)
// that prints the environment such a process inherits. Built without the
// sanitizers, whose allocator stands in for the C library's and takes no
// heap settings.

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/program_heap.h"

extern char** environ;

namespace {

int printHeaps() {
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

int startEnv() {
  std::fflush(stdout);
  char program[] = "/usr/bin/env";
  char* const arguments[] = {program, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0)
    return 1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return 1;
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  setUpProgramHeap(argv);
  if (argc > 1 && std::strcmp(argv[1], "environment") == 0)
    return startEnv();
  return printHeaps();
}
