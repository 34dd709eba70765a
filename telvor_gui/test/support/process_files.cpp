/*
 * Walks /proc/self with error codes, so a listing that fails ends the loop with the count or
 * answer reached so far.
 */
#include "support/process_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace telvor_test {

size_t threadCount() {
  std::error_code error;
  size_t count = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

bool openedByRosbag(const std::string& fileName) {
  std::error_code error;
  // The slash makes the whole file name match: "/a.bag" ends "/tmp/a.bag" but not "/tmp/data.bag".
  const std::string suffix = "/" + fileName;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // Kept apart from `error`, which would end the loop: an unreadable link only skips its own
    // entry.
    std::error_code unreadable;
    const std::string target = std::filesystem::read_symlink(it->path(), unreadable).string();
    if (unreadable || target.size() < suffix.size() ||
        target.compare(target.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const int descriptor = std::stoi(it->path().filename().string());
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
      return true;
  }
  return false;
}

}  // namespace telvor_test
