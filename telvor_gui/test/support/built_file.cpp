/*
 * Joins a name to the running program's folder, read from /proc/self/exe, or returns it unchanged
 * when that link cannot be read.
 */
#include "support/built_file.h"

#include <unistd.h>

#include <climits>

namespace telvor_test {

std::string builtFile(const std::string& name) {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return name;
  const std::string program(path, size_t(length));
  return program.substr(0, program.rfind('/') + 1) + name;
}

}  // namespace telvor_test
